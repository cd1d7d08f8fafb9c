// The plan of one generation: what the synthesis works out once, before the rows are shared out
// over the workers (the prepared layers, where each texel column reads the field and each tile).
// Internal to the texture synthesis.
#pragma once

#include "terrain/height_field.h"
#include "texgen/synthesis.h"
#include "texgen/texel_shading.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Widest tile the AVX2 kernel reads by pixel (see tileGroupBase); wider ones are read by column.
constexpr int32_t kMaxTileWidthReadByPixel = 8192;

// The prepared layers, where each sample x falls on the field, and where each texel column
// reads each tile. What depends on the row is worked out by the worker that shades the row.
struct GenerationPlan {
    std::vector<PreparedLayer> layers;
    bool usable = false;
    const float* heights = nullptr;
    int32_t width = 0, depth = 0;
    TextureSampling sampling;
    int columns = kTerrainTextureSize;   // texels per row, a multiple of 8
    float rowRun = 0.5f;      // 2 x stepY: the run of the texel normal's row tangent
    float columnRun = 0.5f;   // 2 x stepX: the run of its column tangent

    // The sample x coordinates a texel row reads: each texel's own x, x - step and x + step.
    // When x +- step is the neighbouring texel's x (always so for the viewer's origin), the three
    // share one list of columns + 2 entries; otherwise the list holds the three groups one after another.
    // Stored by component, padded with copies of the last entry to a multiple of 8.
    std::vector<uint32_t> columnOffset0, columnOffset1;
    std::vector<float> columnFraction, columnComplement;
    size_t centreStart = 0, leftStart = 0, rightStart = 0;

    // Per layer with a tile: byte offset of each texel column's pixel within a tile row. Empty
    // for layers without a tile.
    std::vector<std::vector<uint32_t>> tileColumnOffset;
    // Per layer with a tile, for the AVX2 kernel: when each group of eight texel columns reads
    // tile pixels at most seven apart (so always for the quarter step), the pixel of its first
    // column (tileGroupBase, columns / 8 entries) and each column's pixel counted from there
    // (tileGroupLanes, columns entries, 0..7). Empty when some group does not fit, or the tile is
    // wider than kMaxTileWidthReadByPixel.
    std::vector<std::vector<uint32_t>> tileGroupBase;
    std::vector<std::vector<int32_t>> tileGroupLanes;

    float orientationThreshold = orientationThresholdFloat();   // for the vector kernels' float lanes
};

// The plan of the generation over field with the given sampling, texel columns 0 to columns - 1
// (a positive multiple of 8); the field's heights must outlive it.
GenerationPlan makePlan(const TerrainTextureGenerator& generator, const HeightField& field,
                        const TextureSampling& sampling, int columns = kTerrainTextureSize);
