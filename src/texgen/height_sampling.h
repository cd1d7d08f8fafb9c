// Where a sample position falls: on the height field's grid (wrapped at its edges, bilinear, a
// quarter of the interpolated height) and on a tile image (truncated, wrapped). Shared by the
// height sampler, the generation plan, the row worker and the tile reads.
#pragma once

#include "terrain/height_field.h"

#include <cstddef>
#include <cstdint>

constexpr float kHeightNormaliser = 40.0f;  // stored heights are divided by this before blending

// A field the sampler can read: at least one sample and all width x depth heights present.
bool fieldUsable(const HeightField& field);

// index mod count in 0..count-1 (count > 0). Generation reads indices from -1 to count + 1, which
// one conditional add or subtract handles; the remainder is only taken for indices further out.
int32_t wrapIndex(int32_t index, int32_t count);

// floor(x) as a float, the value the integer floor converts back to (so -0 gives +0); values of
// 2^23 and more are integral already, and NaN stays NaN.
float floorOf(float x);

// An integral float wrapped into 0..count-1. One no int holds is wrapped in double (exact for
// integral values); NaN and infinities read index 0.
int32_t wrapFloor(float lower, int32_t count);

// The interpolation and quartering of the sampler, from the four normalised heights
// H(ix, iy), H(ix + 1, iy), H(ix, iy + 1), H(ix + 1, iy + 1). All float, terms summed in order.
inline float blendQuarter(float h00, float h10, float h01, float h11, float fx, float fxComplement, float fy,
                          float fyComplement) {
    const float sum = h00 * fxComplement * fyComplement + h10 * fx * fyComplement + h01 * fxComplement * fy +
                      h11 * fx * fy;
    const float quarter = sum * 0.25f;
    return quarter > 1.0f ? 40.0f : quarter * 40.0f;
}

// Where one sample coordinate falls on one axis of the field: the two grid lines around it
// (already wrapped, and multiplied by the stride: 1 for columns, width for rows) and the
// fraction towards the second, x - ix.
struct AxisSample {
    size_t offset0 = 0;
    size_t offset1 = 0;
    float fraction = 0.0f;
    float complement = 1.0f;   // 1 - fraction
};

// Same grid lines and bit-identical fractions.
bool sameAxisSample(const AxisSample& a, const AxisSample& b);

AxisSample axisSample(float coordinate, int32_t count, size_t stride);

// The integer part of a sample coordinate, for the tile reads. Coordinates are small and
// non-negative in generation; values no int can hold (and NaN) give 0 rather than an undefined
// conversion.
int truncateCoordinate(float value);

// value mod count in 0..count-1, count > 0: a tile column or row.
int wrapTileIndex(int value, int count);

// The tile column (or row) that a read at coordinate takes: its truncation plus shift, wrapped
// round count > 0, without overflow for any coordinate and shift.
int tileIndexAt(float coordinate, int shift, int count);

// Height of the field at sample position (x, y) in grid units (x along columns, y along rows),
// wrapped at the edges for any index, bilinear, a quarter of the interpolated height (0..10 for
// heights of 0..40). 0 for a field without samples.
float sampleHeightWrapped(const HeightField& field, float x, float y);
