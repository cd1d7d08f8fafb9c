// The synthesis kernel and its row worker: what one generation works out once, before the rows
// are shared out (the plan), and the worker that shades one texel row at a time from it, four
// texels at a time in SSE2 lanes where the processor has them, else one at a time.
#pragma once

#include "texgen/height_sampling.h"
#include "texgen/synthesis.h"
#include "texgen/texel_shading.h"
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
    float originY = 0.0f;

    // The sample x coordinates a texel row reads: each texel's own x, x - step and x + step.
    // When x +- step is the neighbouring texel's x (always so for the viewer's origin), the three
    // share one list of 1026 entries; otherwise the list holds the three groups one after another.
    // Stored by component, padded with copies of the last entry to a multiple of 4.
    std::vector<uint32_t> columnOffset0, columnOffset1;
    std::vector<float> columnFraction, columnComplement;
    size_t centreStart = 0, leftStart = 0, rightStart = 0;

    // Per layer with a tile: byte offset of each texel column's pixel within a tile row. Empty
    // for layers without a tile.
    std::vector<std::vector<uint32_t>> tileColumnOffset;

#if defined(__SSE2__)
    float orientationThreshold = orientationThresholdFloat();
#endif
};

// The plan of the generation over field from origin (originX, originY); the field's heights must
// outlive it.
GenerationPlan makePlan(const TerrainTextureGenerator& generator, const HeightField& field, float originX,
                        float originY);

// One worker's scratch: sample rows kept by the row coordinate they were computed for, so a
// row's centre samples serve as the next row's upper neighbours and so on. Throws std::bad_alloc
// when its scratch cannot be had.
class RowWorker {
public:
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
    const float* sampleRow(const AxisSample& row);
    void fillSampleRow(const AxisSample& row, float* values) const;
#if defined(__SSE2__)
    void shadeRowFourAtATime(const float* centre, const float* up, const float* down, const Vec3& light,
                             uint8_t* out);
    void fillSampleRowFourAtATime(const AxisSample& row, float* values) const;
#endif

    const GenerationPlan& plan;
    const RowKernel kernel;
#if defined(__SSE2__)
    std::vector<FourTexelGeometry> rowGeometry;   // one per four texels of the row
    std::vector<FourLanes> applies, weights;
    std::vector<LayerRowColour> colours;
    std::vector<std::vector<float>> tileRowColours;   // per tiled layer: red, green, blue rows
    std::vector<size_t> colourRowOffset;              // tile row the expanded colours are of
#endif
    Slot slots[4];
    uint64_t useCount = 0;
    std::vector<LayerSample> samples;
    std::vector<size_t> rowOffsets;
    std::vector<const uint8_t*> tileData;
};
