// The terrain's height field: rescaling its heights and releasing it. Heights are 32-bit floats in
// 0..1 after loading, in the requested range after scaling.
#include "terrain/height_field.h"

#include <cstddef>
#include <cstdio>
#include <utility>

HeightFieldStatus scaleHeightField(HeightField& field, float minimum, float maximum) {
    if (!field.loaded()) return HeightFieldStatus::NoHeights;

    if (minimum > maximum) std::swap(minimum, maximum);
    const float range = maximum - minimum;

    std::vector<float>& heights = field.heights;
    const size_t count = heights.size();
    float lowest = heights[0];
    float highest = heights[0];
    for (size_t i = 1; i < count; ++i) {
        if (heights[i] > highest) highest = heights[i];
        if (heights[i] < lowest) lowest = heights[i];
    }

    // t and the new height in double, stored as float. A field of equal samples would divide
    // zero by zero: every sample becomes minimum instead, and t counts as 0.
    float lastT = 0.0f;
    if (highest == lowest) {
        for (size_t i = 0; i < count; ++i) heights[i] = minimum;
    } else {
        const double span = double(highest) - double(lowest);
        for (size_t i = 0; i < count; ++i) {
            const double t = (double(heights[i]) - double(lowest)) / span;
            heights[i] = static_cast<float>(double(minimum) + t * double(range));
            if (i == count - 1) lastT = static_cast<float>(t);
        }
    }

    std::printf("terrainScale:: %f %f %f %f %f %f\n", minimum, maximum, lowest, highest, range, lastT);
    std::fflush(stdout);   // a progress line: seen at once when the output is a pipe or a file
    return HeightFieldStatus::Ok;
}

void freeHeightField(HeightField& field) {
    // swap with empty vectors so the memory is really returned, not only the sizes cleared.
    std::vector<float>().swap(field.heights);
    std::vector<float>().swap(field.colours);
    std::vector<Vec3>().swap(field.normals);
}
