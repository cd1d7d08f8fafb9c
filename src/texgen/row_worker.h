// The synthesis kernel and its row worker: what one generation works out once, before the rows
// are shared out (the plan), and the worker that shades one texel row at a time from it, eight
// texels at a time in AVX2 lanes or four in SSE2 lanes where the processor has them, else one
// at a time.
#pragma once

#include "texgen/height_sampling.h"
#include "texgen/synthesis.h"
#include "texgen/texel_shading.h"
#include "texgen/texel_shading_avx2.h"
#include "texgen/texel_shading_sse2.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The prepared layers, where each sample x falls on the field, and where each texel column
// reads each tile. What depends on the row is worked out by the worker that shades the row.
struct GenerationPlan {
    std::vector<PreparedLayer> layers;
    bool usable = false;
    const float* heights = nullptr;
    int32_t width = 0, depth = 0;
    TextureSampling sampling;
    float rowRun = 0.5f;      // 2 x stepY: the run of the texel normal's row tangent
    float columnRun = 0.5f;   // 2 x stepX: the run of its column tangent

    // The sample x coordinates a texel row reads: each texel's own x, x - step and x + step.
    // When x +- step is the neighbouring texel's x (always so for the viewer's origin), the three
    // share one list of 1026 entries; otherwise the list holds the three groups one after another.
    // Stored by component, padded with copies of the last entry to a multiple of 8.
    std::vector<uint32_t> columnOffset0, columnOffset1;
    std::vector<float> columnFraction, columnComplement;
    size_t centreStart = 0, leftStart = 0, rightStart = 0;

    // Per layer with a tile: byte offset of each texel column's pixel within a tile row. Empty
    // for layers without a tile.
    std::vector<std::vector<uint32_t>> tileColumnOffset;
    // Per layer with a tile, for the AVX2 kernel: when each group of eight texel columns reads
    // tile pixels at most seven apart (so always for the quarter step), the pixel of its first
    // column (tileGroupBase, 1024 / 8 entries) and each column's pixel counted from there
    // (tileGroupLanes, 1024 entries, 0..7). Empty when some group does not fit.
    std::vector<std::vector<uint32_t>> tileGroupBase;
    std::vector<std::vector<int32_t>> tileGroupLanes;

    float orientationThreshold = orientationThresholdFloat();   // for the vector kernels' float lanes
};

// The plan of the generation over field with the given sampling; the field's heights must
// outlive it.
GenerationPlan makePlan(const TerrainTextureGenerator& generator, const HeightField& field,
                        const TextureSampling& sampling);

// One worker's scratch: sample rows kept by the row coordinate they were computed for, so a
// row's centre samples serve as the next row's upper neighbours and so on. Throws std::bad_alloc
// when its scratch cannot be had.
class RowWorker {
public:
    // kernel is one resolveRowKernel returned.
    RowWorker(const GenerationPlan& plan, RowKernel kernel);

    // Shades texel row i with the normalised light direction into out (3 x 1024 bytes).
    void shadeRow(int i, const Vec3& light, uint8_t* out);

private:
    struct Slot {
        bool filled = false;
        AxisSample row;
        uint64_t lastUse = 0;
        std::vector<float> values;
    };

    void shadeRowOneAtATime(const float* centre, const float* up, const float* down, const Vec3& light,
                            uint8_t* out);
    struct FieldRow {
        bool filled = false;
        size_t offset = 0;   // of the field row in the heights
        uint64_t lastUse = 0;
        std::vector<float> first, second;   // per column coordinate: H at its first, second grid column
    };

    const float* sampleRow(const AxisSample& row);
    void fillSampleRow(const AxisSample& row, float* values);
    const FieldRow& fieldRow(size_t rowOffset);
    void expandTileRows(const uint8_t* used);
    void shadeRowEightAtATime(const float* centre, const float* up, const float* down, const Vec3& light,
                              uint8_t* out);
#if defined(__SSE2__)
    void shadeRowFourAtATime(const float* centre, const float* up, const float* down, const Vec3& light,
                             uint8_t* out);
#endif

    const GenerationPlan& plan;
    const RowKernel kernel;
    // The vector kernels: per tiled layer, its tile's pixels for the current tile row expanded to
    // one float per texel column (red, green, blue rows), and the tile row they are of. The AVX2
    // kernel expands only the layers whose tile pixels it cannot pick by lane (see the plan).
    std::vector<LayerRowColour> colours;
    std::vector<std::vector<float>> tileRowColours;
    std::vector<size_t> colourRowOffset;
    // The AVX2 kernel.
    std::vector<Avx2LayerLanes> layerLanes;
    std::vector<Avx2TileColour> tileColours;             // per layer
    std::vector<std::vector<float>> tilePixelRows;       // per layer read by pixel: red, green, blue rows
    std::vector<Avx2TexelGeometry> eightGeometry;        // one per eight texels of the row
    std::vector<EightLanes> eightTotals;                 // one per eight texels
    std::vector<EightLanes> eightApplies, eightWeights;  // per eight texels and layer
    std::vector<uint8_t> layerUsed;                      // per layer: applies somewhere in the row
#if defined(__SSE2__)
    std::vector<FourTexelGeometry> rowGeometry;   // one per four texels of the row
    std::vector<FourLanes> applies, weights;
#endif
    Slot slots[4];
    uint64_t useCount = 0;
    FieldRow fieldRows[4];
    uint64_t fieldRowUses = 0;
    std::vector<LayerSample> samples;
    std::vector<size_t> rowOffsets;
    std::vector<const uint8_t*> tileData;
};
