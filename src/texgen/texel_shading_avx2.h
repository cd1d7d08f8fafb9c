// Eight texels of one row shaded at once with AVX2: the same float and double operations as
// shadePreparedTexel and the SSE2 kernel, lane by lane, with the branches turned into lane masks
// and no fused multiply-add, so the bytes are those of the scalar rule. The kernel lives in its
// own file, the only one compiled for AVX2, and runs only where the processor has it (the row
// worker asks avx2KernelBuilt() and the processor at run time). Internal to the texture synthesis.
//
// Nothing here needs AVX types: the per-layer constants and the scratch are plain floats in
// 32-byte aligned groups of eight, which the kernel loads as vectors. The declarations are all
// the other files see of the kernel, so no inline function or template is compiled for AVX2 in
// one file and for plain x86-64 in another.
#pragma once

#include "math/vec3.h"
#include "texgen/texel_shading.h"

#include <cstddef>
#include <cstdint>

// Eight lanes of one value.
struct alignas(32) EightLanes {
    float lane[8];
};

// One layer's constants, each broadcast to eight lanes once per generation.
struct Avx2LayerLanes {
    EightLanes orientationStrength, orientationCosine, orientationSine;
    EightLanes heightLow, heightHigh, heightFade;
    EightLanes slopeCosineMin, slopeCosineMax, slopeCosineMinLessFade, slopeCosineMaxPlusFade, slopeFadeWidth;
    EightLanes red, green, blue;   // the flat colour
    EightLanes heightFadeReciprocal;   // 1 / heightFade, when that is a power of two
    bool heightFadeIsPowerOfTwo;
    bool orientationShiftMoves;   // a strength other than 0
};

// What the layer rules read of eight neighbouring texels (see FourTexelGeometry).
struct Avx2TexelGeometry {
    EightLanes height, nx, ny, nz;
    EightLanes shifted;   // lane mask
    EightLanes inverse;   // meaningful where shifted
    EightLanes lightFactor;
};

// Where a layer's colour comes from in a texel row: its flat colour (red null); its tile's pixels
// expanded to one float per texel column (groupBase null); or its tile row as one float per tile
// pixel, padded with the row's first eight pixels again, from which texel group g (texels
// 8g .. 8g + 7) takes the eight floats from groupBase[g] on, lane k picking number
// groupLanes[8g + k] (0..7) of them.
struct Avx2TileColour {
    const float* red = nullptr;
    const float* green = nullptr;
    const float* blue = nullptr;
    const uint32_t* groupBase = nullptr;
    const int32_t* groupLanes = nullptr;
};

// One texel row's inputs. The five height rows hold the sampled heights of the row's texels
// (up, down: the rows one step before and after; left, right: the neighbours one step along the
// row), already offset to texel 0; all null means every height is 0.
struct Avx2TexelRow {
    const float* centre = nullptr;
    const float* up = nullptr;
    const float* down = nullptr;
    const float* left = nullptr;
    const float* right = nullptr;
    const Avx2TileColour* colours = nullptr;   // per layer
    float rowRun = 0.5f;      // 2 x stepY, the row tangent's run
    float columnRun = 0.5f;   // 2 x stepX, the column tangent's run
    float orientationThreshold = 0.0f;   // orientationThresholdFloat()
};

// True when this build compiled the kernel (an x86 build with AVX2 code enabled for its file).
bool avx2KernelBuilt();

// Broadcasts the prepared layer's constants.
void prepareAvx2LayerLanes(const PreparedLayer& layer, Avx2LayerLanes& lanes);

// A row's scratch: per group of eight texels its geometry and total weight, and per group and
// layer (group-major) where the layer applies and with what weight.
struct Avx2RowScratch {
    Avx2TexelGeometry* geometry = nullptr;   // texelCount / 8
    EightLanes* totals = nullptr;            // texelCount / 8
    EightLanes* applies = nullptr;           // texelCount / 8 x layerCount
    EightLanes* weights = nullptr;           // texelCount / 8 x layerCount
};

// The first half of shading texels 0 .. texelCount - 1 (a multiple of 8) of one row: their
// geometry and layer weights, into scratch. used[index] (layerCount entries) becomes 1 for a
// layer that applies to some texel of the row, else 0, so the caller expands only those
// layers' tile colours. light is the normalised light direction.
void weighTexelRowAvx2(const Avx2LayerLanes* layers, size_t layerCount, const Avx2TexelRow& row, const Vec3& light,
                       size_t texelCount, const Avx2RowScratch& scratch, uint8_t* used);

// The second half: the blend from scratch with the row's colours, lit, into out, R, G, B per
// texel. The colours of layers used reported unused are not read.
void blendTexelRowAvx2(const Avx2LayerLanes* layers, size_t layerCount, const Avx2TexelRow& row, size_t texelCount,
                       const Avx2RowScratch& scratch, uint8_t* out);

// One sample row of the plan (see RowWorker::fillSampleRow): values[k] = blendQuarter(h00[k],
// h10[k], h01[k], h11[k], fraction[k], complement[k], rowFraction, rowComplement), the four
// heights already divided by 40. count is a multiple of 8.
void fillSampleRowAvx2(const float* h00, const float* h10, const float* h01, const float* h11, const float* fraction,
                       const float* complement, float rowFraction, float rowComplement, size_t count, float* values);
