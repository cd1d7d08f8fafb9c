// Four texels of one row shaded at once with SSE2: the same float and double operations as
// shadePreparedTexel, lane by lane, with the branches turned into lane masks. Each lane rounds
// exactly as the scalar code does (SSE arithmetic is IEEE single or double per lane, and the
// scalar code on x86-64 uses the same instructions), so the bytes are identical.
// Internal to the texture synthesis; only built where SSE2 is available.
#pragma once

#if defined(__SSE2__)

#include "texgen/texel_shading.h"

#include <emmintrin.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

// One value per lane of four texels, for keeping in containers.
struct FourLanes {
    __m128 value;
};

namespace sse2 {

inline __m128 select(__m128 mask, __m128 whenSet, __m128 otherwise) {
    return _mm_or_ps(_mm_and_ps(mask, whenSet), _mm_andnot_ps(mask, otherwise));
}

// (float)(1.0 / sqrt((double)v)) in each lane.
inline __m128 reciprocalRootInDouble(__m128 v) {
    const __m128d one = _mm_set1_pd(1.0);
    const __m128d low = _mm_div_pd(one, _mm_sqrt_pd(_mm_cvtps_pd(v)));
    const __m128d high = _mm_div_pd(one, _mm_sqrt_pd(_mm_cvtps_pd(_mm_movehl_ps(v, v))));
    return _mm_movelh_ps(_mm_cvtpd_ps(low), _mm_cvtpd_ps(high));
}

// Truncated channel value, limited to 255; 0 for values not above 0 (and NaN).
inline __m128i channelBytes(__m128 value) {
    const __m128 scaled = _mm_mul_ps(value, _mm_set1_ps(kColourScale));
    __m128i bytes = _mm_cvttps_epi32(scaled);
    const __m128i saturated = _mm_castps_si128(_mm_cmpge_ps(scaled, _mm_set1_ps(255.0f)));
    bytes = _mm_or_si128(_mm_and_si128(saturated, _mm_set1_epi32(255)), _mm_andnot_si128(saturated, bytes));
    const __m128i positive = _mm_castps_si128(_mm_cmpgt_ps(scaled, _mm_setzero_ps()));
    return _mm_and_si128(positive, bytes);
}

}  // namespace sse2

// What the layer rules read of four neighbouring texels: the sampled height, the unit normal,
// whether the normal shifts the height bands and by what inverse length, and the light factor.
struct FourTexelGeometry {
    __m128 height, nx, ny, nz;
    __m128 shifted;   // lane mask
    __m128 inverse;   // meaningful where shifted
    __m128 lightFactor;
};

// The geometry of texels j .. j + 3 of a row. The five height pointers already point at texel j
// (all null: every height 0). A pass of its own over the row, without branches, so the long
// square root and division chains of neighbouring groups overlap.
// rowRun and columnRun are the tangents' runs, 2 x stepY and 2 x stepX.
inline void texelGeometryFour(const float* centre, const float* up, const float* down, const float* left,
                              const float* right, const Vec3& light, float threshold, float rowRun, float columnRun,
                              FourTexelGeometry& geometry) {
    const __m128 zero = _mm_setzero_ps();
    const __m128 rowRunLanes = _mm_set1_ps(rowRun);
    const __m128 columnRunLanes = _mm_set1_ps(columnRun);

    __m128 height = zero, hUp = zero, hDown = zero, hLeft = zero, hRight = zero;
    if (centre != nullptr) {
        height = _mm_loadu_ps(centre);
        hUp = _mm_loadu_ps(up);
        hDown = _mm_loadu_ps(down);
        hLeft = _mm_loadu_ps(left);
        hRight = _mm_loadu_ps(right);
    }

    // The cross product of (0, hU - hD, rowRun) and (columnRun, hL - hR, 0), zero products included.
    const __m128 rowRise = _mm_sub_ps(hUp, hDown);
    const __m128 columnRise = _mm_sub_ps(hLeft, hRight);
    __m128 nx = _mm_sub_ps(_mm_mul_ps(rowRise, zero), _mm_mul_ps(rowRunLanes, columnRise));
    __m128 ny = _mm_sub_ps(_mm_mul_ps(rowRunLanes, columnRunLanes), _mm_mul_ps(zero, zero));
    __m128 nz = _mm_sub_ps(_mm_mul_ps(zero, columnRise), _mm_mul_ps(rowRise, columnRunLanes));
    const __m128 sumOfSquares = _mm_add_ps(_mm_add_ps(_mm_mul_ps(nx, nx), _mm_mul_ps(ny, ny)), _mm_mul_ps(nz, nz));
    const __m128 reciprocal = sse2::reciprocalRootInDouble(sumOfSquares);
    nx = _mm_mul_ps(nx, reciprocal);
    ny = _mm_mul_ps(ny, reciprocal);
    nz = _mm_mul_ps(nz, reciprocal);

    const __m128 horizontal = _mm_add_ps(_mm_mul_ps(nx, nx), _mm_mul_ps(nz, nz));
    geometry.shifted = _mm_cmpge_ps(horizontal, _mm_set1_ps(threshold));
    geometry.inverse = sse2::reciprocalRootInDouble(horizontal);

    __m128 lightFactor = _mm_add_ps(_mm_mul_ps(nx, _mm_set1_ps(light.x)), _mm_mul_ps(ny, _mm_set1_ps(light.y)));
    lightFactor = _mm_add_ps(lightFactor, _mm_mul_ps(nz, _mm_set1_ps(light.z)));
    lightFactor = _mm_xor_ps(lightFactor, _mm_set1_ps(-0.0f));   // negation
    lightFactor = _mm_andnot_ps(_mm_cmplt_ps(lightFactor, zero), lightFactor);
    geometry.lightFactor = _mm_add_ps(lightFactor, _mm_set1_ps(kAmbientLight));
    geometry.height = height;
    geometry.nx = nx;
    geometry.ny = ny;
    geometry.nz = nz;
}

// Shades texels j .. j + 3 of a row from their geometry. applies and weights are scratch with
// room for layerCount entries. Writes 12 bytes, R, G, B per texel, at out.
inline void shadeFourTexels(const PreparedLayer* layers, size_t layerCount, const LayerRowColour* colours, size_t j,
                            const FourTexelGeometry& geometry, FourLanes* applies, FourLanes* weights, uint8_t* out) {
    using sse2::select;
    const __m128 zero = _mm_setzero_ps();
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 height = geometry.height;
    const __m128 nx = geometry.nx;
    const __m128 ny = geometry.ny;
    const __m128 shifted = geometry.shifted;
    const __m128 inverse = geometry.inverse;

    __m128 total = zero;
    for (size_t index = 0; index < layerCount; ++index) {
        const PreparedLayer& layer = layers[index];
        const __m128 strength = _mm_set1_ps(layer.orientationStrength);
        const __m128 factor = _mm_mul_ps(_mm_add_ps(_mm_mul_ps(nx, _mm_set1_ps(layer.orientationCosine)),
                                                    _mm_mul_ps(ny, _mm_set1_ps(layer.orientationSine))),
                                         inverse);
        const __m128 low0 = _mm_set1_ps(layer.heightLow);
        const __m128 high0 = _mm_set1_ps(layer.heightHigh);
        const __m128 low = select(shifted, _mm_add_ps(low0, _mm_mul_ps(factor, strength)), low0);
        const __m128 high = select(shifted, _mm_add_ps(high0, _mm_mul_ps(factor, strength)), high0);
        const __m128 fade = _mm_set1_ps(layer.heightFade);
        const __m128 outsideHeight = _mm_or_ps(_mm_cmplt_ps(_mm_add_ps(high, fade), height),
                                               _mm_cmpgt_ps(_mm_sub_ps(low, fade), height));
        // Neighbouring texels mostly agree, so work no lane needs is skipped as a whole.
        if (_mm_movemask_ps(outsideHeight) == 0xF) {
            applies[index].value = zero;
            continue;
        }
        const __m128 slopeMin = _mm_set1_ps(layer.slopeCosineMin);
        const __m128 slopeMax = _mm_set1_ps(layer.slopeCosineMax);
        const __m128 outsideSlope = _mm_or_ps(_mm_cmpgt_ps(_mm_set1_ps(layer.slopeCosineMinLessFade), ny),
                                              _mm_cmplt_ps(_mm_set1_ps(layer.slopeCosineMaxPlusFade), ny));
        const __m128 applied = _mm_andnot_ps(_mm_or_ps(outsideHeight, outsideSlope), _mm_cmpeq_ps(zero, zero));
        applies[index].value = applied;
        if (_mm_movemask_ps(applied) == 0) continue;

        // Lanes outside the band may divide by a zero fade here; they are masked off.
        __m128 weight = one;
        const __m128 aboveBand = _mm_cmplt_ps(high, height);
        if (_mm_movemask_ps(aboveBand) != 0)
            weight = select(aboveBand, _mm_sub_ps(one, _mm_div_ps(_mm_sub_ps(height, high), fade)), weight);
        const __m128 belowBand = _mm_cmpgt_ps(low, height);
        if (_mm_movemask_ps(belowBand) != 0)
            weight = select(belowBand, _mm_sub_ps(one, _mm_div_ps(_mm_sub_ps(low, height), fade)), weight);
        const __m128 slopeFade = _mm_set1_ps(layer.slopeFadeWidth);
        const __m128 flatter = _mm_cmpgt_ps(ny, slopeMax);
        if (_mm_movemask_ps(flatter) != 0) {
            const __m128 fadeFactor = _mm_sub_ps(one, _mm_div_ps(_mm_sub_ps(ny, slopeMax), slopeFade));
            weight = select(flatter, _mm_mul_ps(weight, fadeFactor), weight);
        }
        const __m128 steeper = _mm_cmplt_ps(ny, slopeMin);
        if (_mm_movemask_ps(steeper) != 0) {
            const __m128 fadeFactor = _mm_sub_ps(one, _mm_div_ps(_mm_sub_ps(slopeMin, ny), slopeFade));
            weight = select(steeper, _mm_mul_ps(weight, fadeFactor), weight);
        }
        weights[index].value = weight;
        total = select(applied, _mm_add_ps(total, weight), total);
    }

    // From the last applicable layer back to the first, as the sample list is walked.
    __m128 red = zero, green = zero, blue = zero;
    for (size_t index = layerCount; index-- > 0;) {
        const __m128 applied = applies[index].value;
        if (_mm_movemask_ps(applied) == 0) continue;
        const __m128 share = _mm_div_ps(weights[index].value, total);
        __m128 layerRed, layerGreen, layerBlue;
        if (colours[index].red != nullptr) {
            layerRed = _mm_loadu_ps(colours[index].red + j);
            layerGreen = _mm_loadu_ps(colours[index].green + j);
            layerBlue = _mm_loadu_ps(colours[index].blue + j);
        } else {
            layerRed = _mm_set1_ps(layers[index].red);
            layerGreen = _mm_set1_ps(layers[index].green);
            layerBlue = _mm_set1_ps(layers[index].blue);
        }
        red = select(applied, _mm_add_ps(red, _mm_mul_ps(share, layerRed)), red);
        green = select(applied, _mm_add_ps(green, _mm_mul_ps(share, layerGreen)), green);
        blue = select(applied, _mm_add_ps(blue, _mm_mul_ps(share, layerBlue)), blue);
    }
    const __m128 blended = _mm_cmpgt_ps(total, zero);   // no weight: black
    const __m128 lightFactor = geometry.lightFactor;
    red = _mm_and_ps(blended, red);
    green = _mm_and_ps(blended, green);
    blue = _mm_and_ps(blended, blue);

    alignas(16) int32_t r[4], g[4], b[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(r), sse2::channelBytes(_mm_mul_ps(red, lightFactor)));
    _mm_store_si128(reinterpret_cast<__m128i*>(g), sse2::channelBytes(_mm_mul_ps(green, lightFactor)));
    _mm_store_si128(reinterpret_cast<__m128i*>(b), sse2::channelBytes(_mm_mul_ps(blue, lightFactor)));
    for (int lane = 0; lane < 4; ++lane) {
        out[lane * 3 + 0] = uint8_t(r[lane]);
        out[lane * 3 + 1] = uint8_t(g[lane]);
        out[lane * 3 + 2] = uint8_t(b[lane]);
    }
}

// One sample row of the plan (see RowWorker::fillSampleRow), four columns at a time:
// values[k] = blendQuarter(h00[k], h10[k], h01[k], h11[k], fraction[k], complement[k],
// rowFraction, rowComplement), the four heights already divided by 40. count is a multiple of 4.
void fillSampleRowSse2(const float* h00, const float* h10, const float* h01, const float* h11, const float* fraction,
                       const float* complement, float rowFraction, float rowComplement, size_t count, float* values);

// Divides the first count values of first and second by kHeightNormaliser, four at a time, up to
// the last multiple of 4; returns how many of them it divided.
size_t normaliseHeightsSse2(float* first, float* second, size_t count);

#endif  // __SSE2__
