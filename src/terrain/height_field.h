// The terrain's height field: a grid of samples read from a TGA heightmap and rescaled. The
// operations work on a field the caller owns (the viewer keeps one).
#pragma once

#include "math/vec3.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct TgaImage;

struct HeightField {
    int32_t width = 0;   // samples per row: the image width
    int32_t depth = 0;   // number of rows: the image height
    // width x depth samples, sample of (column, row) at row * width + column. Empty means
    // no field is loaded (a loaded field always has at least one sample).
    std::vector<float> heights;
    // width x depth x 3 colour components in 0..1; only for 32-bit heightmaps, else empty.
    std::vector<float> colours;
    // width x depth world-space vertex normals; only when asked for at load, else empty.
    std::vector<Vec3> normals;

    bool loaded() const { return !heights.empty(); }
    bool hasColours() const { return !colours.empty(); }
    bool hasNormals() const { return !normals.empty(); }
};

// Results of loadHeightField and scaleHeightField, with the integer codes callers rely on.
enum class HeightFieldStatus : int32_t {
    Ok = 0,
    NoHeights = -1,     // scaleHeightField: no field loaded
    OutOfMemory = -3,   // an array or the greyscale buffer cannot be allocated, or the map has more
                        // samples than the limit
    Unreadable = -4,    // the image cannot be read, has no samples or < 8 bits per pixel
};

// Largest field loadHeightField accepts by default (8192 x 8192 samples): with normals and
// colours that is already 1.75 GiB of arrays; larger maps are refused with OutOfMemory.
constexpr size_t kMaxHeightFieldSamples = size_t(1) << 26;

// Fills the field from the TGA file at path: the last byte of each pixel / 255 as the height
// (24-bit maps converted to grey first), R, G, B / 255 as colours for 32-bit maps, and the vertex
// normals when withNormals is non-zero. Releases an earlier field first. A map of more than
// maxSamples samples is refused with OutOfMemory, a 24-bit one before its grey buffer is made.
HeightFieldStatus loadHeightField(HeightField& field, const char* path, int withNormals,
                                  size_t maxSamples = kMaxHeightFieldSamples);

// loadHeightField(field, path, withNormals, maxSamples) followed, when it succeeds, by
// scaleHeightField(field, minimum, maximum), with the same field, result and printed line as the
// two calls, but with the normals computed once, from the rescaled heights (the load's own pass
// would be thrown away by the rescale's). Returns the load's status when it fails, else the
// rescale's.
HeightFieldStatus loadAndScaleHeightField(HeightField& field, const char* path, int withNormals, float minimum,
                                          float maximum, size_t maxSamples = kMaxHeightFieldSamples);

// The height field part of loadHeightField for an image already read (its status Ok): the same
// rules and results, with image converted to grey in place when it has 24 bits per pixel. The
// normals are allocated when withNormals is non-zero, and computed too when computeNormals is true
// (a rescale that follows computes them anyway).
HeightFieldStatus heightFieldFromTgaImage(HeightField& field, TgaImage& image, int withNormals, size_t maxSamples,
                                          bool computeNormals);

// Rescales the heights linearly so the lowest becomes minimum and the highest maximum (the
// two in either order), prints "terrainScale:: %f %f %f %f %f %f\n" to standard output and
// recomputes the normals if present. A field whose samples are all equal gets minimum everywhere.
HeightFieldStatus scaleHeightField(HeightField& field, float minimum, float maximum);

// Releases the arrays; width and depth keep their values.
void freeHeightField(HeightField& field);
