// The wrapped bilinear height sampler and the coordinate helpers behind it and the tile reads.
#include "texgen/height_sampling.h"

#include <cmath>
#include <cstdint>
#include <cstring>

// A position becomes grid indices in two steps: floorOf finds the grid line below it, then
// wrapFloor brings that line into range before its neighbour is derived. axisSample keeps the
// result for one axis with stride-scaled offsets, while sampleHeightWrapped takes the same steps
// inline for both axes and blends four heights. Tile reads truncate instead of flooring.
bool fieldUsable(const HeightField& field) {
    return field.width > 0 && field.depth > 0 &&
           field.heights.size() >= size_t(field.width) * size_t(field.depth);
}

int32_t wrapIndex(int32_t index, int32_t count) {
    if (index < 0) index += count;
    else if (index >= count) index -= count;
    // Still out of range when more than one count away: with count 8, -20 becomes -12, its
    // remainder is -4, and the last add gives 4.
    if (index < 0 || index >= count) {
        index %= count;
        if (index < 0) index += count;
    }
    return index;
}

float floorOf(float x) {
    // Negated so that NaN also returns here, before the integer cast.
    if (!(std::fabs(x) < 8388608.0f)) return x;
    const float truncated = static_cast<float>(static_cast<int32_t>(x));
    // The cast rounds towards zero: -2.5 gives -2, which is above x, so it steps down to -3.
    return truncated > x ? truncated - 1.0f : truncated;
}

int32_t wrapFloor(float lower, int32_t count) {
    if (lower >= -2147483648.0f && lower < 2147483648.0f) return wrapIndex(static_cast<int32_t>(lower), count);
    if (!std::isfinite(lower)) return 0;
    double wrapped = std::fmod(static_cast<double>(lower), static_cast<double>(count));
    if (wrapped < 0.0) wrapped += count;
    return static_cast<int32_t>(wrapped);
}

bool sameAxisSample(const AxisSample& a, const AxisSample& b) {
    return a.offset0 == b.offset0 && a.offset1 == b.offset1 &&
           std::memcmp(&a.fraction, &b.fraction, sizeof(float)) == 0 &&
           std::memcmp(&a.complement, &b.complement, sizeof(float)) == 0;
}

AxisSample axisSample(float coordinate, int32_t count, size_t stride) {
    const float lower = floorOf(coordinate);
    const int32_t index0 = wrapFloor(lower, count);
    const int32_t index1 = index0 + 1 == count ? 0 : index0 + 1;
    AxisSample sample;
    sample.offset0 = size_t(index0) * stride;
    sample.offset1 = size_t(index1) * stride;
    // Taken from the unwrapped floor: -0.25 with count 8 gives index 7 and fraction 0.75.
    sample.fraction = coordinate - lower;
    sample.complement = 1.0f - sample.fraction;
    return sample;
}

int truncateCoordinate(float value) {
    if (value >= -2147483648.0f && value < 2147483648.0f) return static_cast<int>(value);
    return 0;
}

int wrapTileIndex(int value, int count) {
    int wrapped = value % count;
    if (wrapped < 0) wrapped += count;
    return wrapped;
}

int tileIndexAt(float coordinate, int shift, int count) {
    // Summed in 64 bits, since an int sum could overflow before the remainder.
    int64_t wrapped = (int64_t(truncateCoordinate(coordinate)) + shift) % count;
    if (wrapped < 0) wrapped += count;
    return int(wrapped);
}

float sampleHeightWrapped(const HeightField& field, float x, float y) {
    if (!fieldUsable(field)) return 0.0f;
    const float lowerX = floorOf(x);
    const float lowerY = floorOf(y);
    const int32_t column0 = wrapFloor(lowerX, field.width);
    const int32_t row0 = wrapFloor(lowerY, field.depth);
    const int32_t column1 = column0 + 1 == field.width ? 0 : column0 + 1;
    const int32_t row1 = row0 + 1 == field.depth ? 0 : row0 + 1;
    const float fx = x - lowerX;
    const float fy = y - lowerY;
    const auto normalised = [&](int32_t column, int32_t row) {
        return field.heights[size_t(row) * size_t(field.width) + size_t(column)] / kHeightNormaliser;
    };
    return blendQuarter(normalised(column0, row0), normalised(column1, row0), normalised(column0, row1),
                        normalised(column1, row1), fx, 1.0f - fx, fy, 1.0f - fy);
}
