// The terrain's height field: a grid of samples, filled by the heightmap loader
// (terrain/heightmap_file.h), rescaled here, with normals derived by terrain/normals.h. The
// operations work on a field the caller owns (the viewer keeps one).
#pragma once

#include "math/vec3.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct HeightField {
    int32_t width = 0;   // samples per row: the image width
    int32_t depth = 0;   // number of rows: the image height
    // width x depth samples, sample of (column, row) at row * width + column. Empty means
    // no field is loaded (a loaded field always has at least one sample).
    std::vector<float> heights;
    // width x depth x 3 colour components in 0..1; only for 32-bit heightmaps, else empty.
    std::vector<float> colours;
    // width x depth world-space vertex normals; only once the caller has made them, else empty.
    std::vector<Vec3> normals;

    bool loaded() const { return !heights.empty(); }
    bool hasColours() const { return !colours.empty(); }
    bool hasNormals() const { return !normals.empty(); }
};

// Where a field of width x depth samples lies in world space: column c at x = c + left, row r at
// z = top - r, with left = width / 2 - width and top = depth / 2, halves in float (128.5 for 257),
// so the grid is centred on the origin with rows running along -z. The terrain's list and chunks
// and the fitted water all place themselves by it.
struct GridPlacement {
    float left = 0.0f;   // world x of column 0
    float top = 0.0f;    // world z of row 0
};
inline GridPlacement gridPlacement(int32_t width, int32_t depth) {
    GridPlacement placement;
    placement.left = static_cast<float>(width) / 2.0f - static_cast<float>(width);
    placement.top = static_cast<float>(depth) / 2.0f;
    return placement;
}

// Result of scaleHeightField, with the integer code callers rely on.
enum class HeightFieldStatus : int32_t {
    Ok = 0,
    NoHeights = -1,   // no field loaded
};

// Largest field the loaders accept by default, and the default scene's (8192 x 8192 samples): with
// normals and colours that is already 1.75 GiB of arrays; larger maps are refused from their header.
constexpr size_t kMaxHeightFieldSamples = size_t(1) << 26;
// Largest named map (16384 x 16384 samples, or any other shape of as many): 1 GiB of heights. Its
// samples are counted and indexed in size_t throughout; a side stays below 2^31 with room to spare.
constexpr size_t kMaxNamedMapSamples = size_t(1) << 28;

// Rescales the heights linearly so the lowest becomes minimum and the highest maximum (the
// two in either order) and prints "terrainScale:: %f %f %f %f %f %f\n" to standard output. A
// field whose samples are all equal gets minimum everywhere. Normals are the caller's to
// compute afterwards (terrain/normals.h): the rescale only moves heights.
HeightFieldStatus scaleHeightField(HeightField& field, float minimum, float maximum);

// Releases the arrays; width and depth keep their values.
void freeHeightField(HeightField& field);
