// The terrain's height field: filling it from a TGA heightmap, rescaling its heights and
// releasing it. Heights are 32-bit floats in 0..1 after loading, in the requested range after scaling.
#include "terrain/height_field.h"

#include "image/tga.h"
#include "terrain/array_allocation.h"
#include "terrain/normals.h"
#include "timing/startup_times.h"

#include <array>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <new>
#include <stdexcept>
#include <utility>

namespace {

// float(b / 255.0) for every byte b, the division in double.
const std::array<float, 256>& byteQuotients() {
    static const std::array<float, 256> table = [] {
        std::array<float, 256> quotients {};
        for (int b = 0; b < 256; ++b) quotients[size_t(b)] = static_cast<float>(b / 255.0);
        return quotients;
    }();
    return table;
}

}  // namespace

HeightFieldStatus heightFieldFromTgaImage(HeightField& field, TgaImage& image, int withNormals, size_t maxSamples,
                                          bool computeNormals) {
    if (field.loaded()) freeHeightField(field);
    if (image.status != TgaStatus::Ok || image.pixels.empty()) return HeightFieldStatus::Unreadable;

    int bytes = image.bitsPerPixel / 8;
    // Depths below 8 bits have no byte to take a height from.
    if (bytes == 0) return HeightFieldStatus::Unreadable;
    if (bytes == 3) {
        // The conversion leaves the image as it was when it cannot get its grey buffer (one byte
        // per sample, so a map beyond the sample limit is refused here already); reading 3-byte
        // pixels as 1-byte ones would then give garbage, so that is an allocation failure.
        if (!convertTgaToGreyscale(image, maxSamples) || image.bitsPerPixel != 8) return HeightFieldStatus::OutOfMemory;
        bytes = 1;
    }

    field.width = image.width;
    field.depth = image.height;
    // A map with no samples cannot be drawn or scaled; it counts as unreadable.
    if (field.width <= 0 || field.depth <= 0) return HeightFieldStatus::Unreadable;
    const size_t count = size_t(field.width) * size_t(field.depth);
    if (count > maxSamples) return HeightFieldStatus::OutOfMemory;

    if (!allocateArray(field.heights, count)) return HeightFieldStatus::OutOfMemory;
    if (withNormals != 0 && !allocateArray(field.normals, count)) return HeightFieldStatus::OutOfMemory;
    if (bytes == 4 && !allocateArray(field.colours, count * 3)) return HeightFieldStatus::OutOfMemory;

    // Pixel i occupies bytes bytes * i .. bytes * i + bytes - 1 of the buffer; the height is its last
    // byte (the alpha of a 32-bit map, the second byte of a 16-bit one).
    // Every byte b becomes b / 255, divided in double and stored as a float: read from the table
    // of the 256 quotients, the same bits without a division per sample.
    const std::array<float, 256>& quotient = byteQuotients();
    const uint8_t* pixels = image.pixels.data();
    const size_t stride = size_t(bytes);
    float* const heights = field.heights.data();
    for (size_t i = 0; i < count; ++i) heights[i] = quotient[pixels[stride * i + stride - 1]];
    if (bytes == 4) {
        float* const colours = field.colours.data();
        for (size_t i = 0; i < count; ++i) {
            for (size_t n = 0; n < 3; ++n) colours[3 * i + n] = quotient[pixels[4 * i + n]];
        }
    }

    if (withNormals != 0 && computeNormals) computeVertexNormals(field);
    return HeightFieldStatus::Ok;
}

namespace {

// loadHeightField, with the normals' computation left out when computeNormals is false (the
// array is still allocated; a rescale fills it).
HeightFieldStatus loadHeights(HeightField& field, const char* path, int withNormals, size_t maxSamples,
                              bool computeNormals) {
    if (field.loaded()) freeHeightField(field);

    // The image record is released on every path, the failures included.
    const std::unique_ptr<TgaImage> image = loadTga(path);
    if (!image) return HeightFieldStatus::Unreadable;
    return heightFieldFromTgaImage(field, *image, withNormals, maxSamples, computeNormals);
}

}  // namespace

HeightFieldStatus loadHeightField(HeightField& field, const char* path, int withNormals, size_t maxSamples) {
    return loadHeights(field, path, withNormals, maxSamples, true);
}

HeightFieldStatus loadAndScaleHeightField(HeightField& field, const char* path, int withNormals, float minimum,
                                          float maximum, size_t maxSamples) {
    const HeightFieldStatus status = loadHeights(field, path, withNormals, maxSamples, false);
    if (status != HeightFieldStatus::Ok) return status;
    markStartupPhase("load");
    return scaleHeightField(field, minimum, maximum);
}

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

    if (field.hasNormals()) computeVertexNormals(field);
    return HeightFieldStatus::Ok;
}

void freeHeightField(HeightField& field) {
    // swap with empty vectors so the memory is really returned, not only the sizes cleared.
    std::vector<float>().swap(field.heights);
    std::vector<float>().swap(field.colours);
    std::vector<Vec3>().swap(field.normals);
}
