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
};

// What the layer rules read of eight neighbouring texels (see FourTexelGeometry).
struct Avx2TexelGeometry {
    EightLanes height, nx, ny, nz;
    EightLanes shifted;   // lane mask
    EightLanes inverse;   // meaningful where shifted
    EightLanes lightFactor;
};

// One texel row's inputs. The five height rows hold the sampled heights of the row's texels
// (up, down: the rows one step before and after; left, right: the neighbours one step along the
// row), already offset to texel 0; all null means every height is 0. A layer's colour rows are
// its tile's pixels for this row expanded to one float per texel column, or null for its flat
// colour.
struct Avx2TexelRow {
    const float* centre = nullptr;
    const float* up = nullptr;
    const float* down = nullptr;
    const float* left = nullptr;
    const float* right = nullptr;
    const LayerRowColour* colours = nullptr;   // per layer
    float rowRun = 0.5f;      // 2 x stepY, the row tangent's run
    float columnRun = 0.5f;   // 2 x stepX, the column tangent's run
    float orientationThreshold = 0.0f;   // orientationThresholdFloat()
};

// True when this build compiled the kernel (an x86 build with AVX2 code enabled for its file).
bool avx2KernelBuilt();

// Broadcasts the prepared layer's constants.
void prepareAvx2LayerLanes(const PreparedLayer& layer, Avx2LayerLanes& lanes);

// Shades texels 0 .. texelCount - 1 (a multiple of 8) of one row into out, R, G, B per texel.
// geometry has room for texelCount / 8 entries, applies and weights for layerCount. light is the
// normalised light direction.
void shadeTexelRowAvx2(const Avx2LayerLanes* layers, size_t layerCount, const Avx2TexelRow& row, const Vec3& light,
                       size_t texelCount, Avx2TexelGeometry* geometry, EightLanes* applies, EightLanes* weights,
                       uint8_t* out);

// One sample row of the plan (see RowWorker::fillSampleRow): values[k] = blendQuarter(h00[k],
// h10[k], h01[k], h11[k], fraction[k], complement[k], rowFraction, rowComplement), the four
// heights already divided by 40. count is a multiple of 8.
void fillSampleRowAvx2(const float* h00, const float* h10, const float* h01, const float* h11, const float* fraction,
                       const float* complement, float rowFraction, float rowComplement, size_t count, float* values);
