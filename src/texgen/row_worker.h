// The row worker of the synthesis: it shades one texel row at a time from the generation's plan,
// eight texels at a time in AVX2 lanes or four in SSE2 lanes where the processor has them, else
// one at a time.
#pragma once

#include "texgen/generation_plan.h"
#include "texgen/height_sampling.h"
#include "texgen/row_cache.h"
#include "texgen/synthesis.h"
#include "texgen/texel_shading.h"
#include "texgen/texel_shading_avx2.h"
#include "texgen/texel_shading_sse2.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// One worker's scratch: sample rows kept by the row coordinate they were computed for, so a
// row's centre samples serve as the next row's upper neighbours and so on. Throws std::bad_alloc
// when its scratch cannot be had.
class RowWorker {
public:
    // kernel is one resolveRowKernel returned.
    RowWorker(const GenerationPlan& plan, RowKernel kernel);

    // Shades texel row i with the normalised light direction into out (3 x plan.columns bytes).
    void shadeRow(int i, const Vec3& light, uint8_t* out);

private:
    void shadeRowOneAtATime(const float* centre, const float* up, const float* down, const Vec3& light,
                            uint8_t* out);
    struct FieldRow {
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
    // Sample rows by the row coordinate they were computed for, and field rows by their offset in
    // the heights.
    RowCache<AxisSample, std::vector<float>> sampleRows;
    RowCache<size_t, FieldRow> fieldRows;
    std::vector<LayerSample> samples;
    std::vector<size_t> rowOffsets;
    std::vector<const uint8_t*> tileData;
};
