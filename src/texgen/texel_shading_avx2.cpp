// The AVX2 texel kernel, the one file compiled with -mavx2 (never -mfma: a fused multiply-add
// would round once where the rule rounds twice). Every function has internal linkage or is
// declared in texel_shading_avx2.h, and none of the shared headers' inline functions is called
// here, so no AVX2 code can stand in for plain code elsewhere.
#include "texgen/texel_shading_avx2.h"

#if defined(__AVX2__)

#include <immintrin.h>

namespace {

inline __m256 load(const EightLanes& lanes) { return _mm256_load_ps(lanes.lane); }
inline void store(EightLanes& lanes, __m256 value) { _mm256_store_ps(lanes.lane, value); }

// whenSet where the mask lane is set (all ones), otherwise elsewhere (masks are all ones or zeros).
inline __m256 select(__m256 mask, __m256 whenSet, __m256 otherwise) {
    return _mm256_blendv_ps(otherwise, whenSet, mask);
}

inline __m256 lessThan(__m256 a, __m256 b) { return _mm256_cmp_ps(a, b, _CMP_LT_OQ); }
inline __m256 greaterThan(__m256 a, __m256 b) { return _mm256_cmp_ps(a, b, _CMP_GT_OQ); }

inline bool none(__m256 mask) { return _mm256_movemask_ps(mask) == 0; }
inline bool all(__m256 mask) { return _mm256_movemask_ps(mask) == 0xFF; }

// (float)(1.0 / sqrt((double)v)) in each lane.
inline __m256 reciprocalRootInDouble(__m256 v) {
    const __m256d one = _mm256_set1_pd(1.0);
    const __m256d low = _mm256_div_pd(one, _mm256_sqrt_pd(_mm256_cvtps_pd(_mm256_castps256_ps128(v))));
    const __m256d high = _mm256_div_pd(one, _mm256_sqrt_pd(_mm256_cvtps_pd(_mm256_extractf128_ps(v, 1))));
    return _mm256_set_m128(_mm256_cvtpd_ps(high), _mm256_cvtpd_ps(low));
}

// Truncated channel value, limited to 255; 0 for values not above 0 (and NaN).
inline __m256i channelBytes(__m256 value) {
    const __m256 scaled = _mm256_mul_ps(value, _mm256_set1_ps(kColourScale));
    const __m256i truncated = _mm256_cvttps_epi32(scaled);
    const __m256i saturated = _mm256_castps_si256(_mm256_cmp_ps(scaled, _mm256_set1_ps(255.0f), _CMP_GE_OQ));
    const __m256i limited = _mm256_or_si256(_mm256_and_si256(saturated, _mm256_set1_epi32(255)),
                                            _mm256_andnot_si256(saturated, truncated));
    const __m256i positive = _mm256_castps_si256(greaterThan(scaled, _mm256_setzero_ps()));
    return _mm256_and_si256(positive, limited);
}

// Eight texels' bytes as 24 bytes R, G, B, R, G, B, ...: each lane's 0x00BBGGRR loses its top
// byte within its half, then the two halves' 12 bytes are brought together.
inline void storeTexels(__m256i red, __m256i green, __m256i blue, uint8_t* out) {
    const __m256i colour =
        _mm256_or_si256(_mm256_or_si256(red, _mm256_slli_epi32(green, 8)), _mm256_slli_epi32(blue, 16));
    const __m256i dropTop = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1,   //
                                             0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    const __m256i packed = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(colour, dropTop),
                                                       _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(packed));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 16), _mm256_extracti128_si256(packed, 1));
}

// The geometry of eight texels; the pointers at the first of them, all null for heights of 0.
inline void texelGeometryEight(const float* centre, const float* up, const float* down, const float* left,
                               const float* right, const Avx2TexelRow& row, const Vec3& light,
                               Avx2TexelGeometry& geometry) {
    const __m256 zero = _mm256_setzero_ps();
    const __m256 rowRun = _mm256_set1_ps(row.rowRun);
    const __m256 columnRun = _mm256_set1_ps(row.columnRun);

    __m256 height = zero, hUp = zero, hDown = zero, hLeft = zero, hRight = zero;
    if (centre != nullptr) {
        height = _mm256_loadu_ps(centre);
        hUp = _mm256_loadu_ps(up);
        hDown = _mm256_loadu_ps(down);
        hLeft = _mm256_loadu_ps(left);
        hRight = _mm256_loadu_ps(right);
    }

    // The cross product of (0, hU - hD, rowRun) and (columnRun, hL - hR, 0), zero products included.
    const __m256 rowRise = _mm256_sub_ps(hUp, hDown);
    const __m256 columnRise = _mm256_sub_ps(hLeft, hRight);
    __m256 nx = _mm256_sub_ps(_mm256_mul_ps(rowRise, zero), _mm256_mul_ps(rowRun, columnRise));
    __m256 ny = _mm256_sub_ps(_mm256_mul_ps(rowRun, columnRun), _mm256_mul_ps(zero, zero));
    __m256 nz = _mm256_sub_ps(_mm256_mul_ps(zero, columnRise), _mm256_mul_ps(rowRise, columnRun));
    const __m256 sumOfSquares =
        _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(nx, nx), _mm256_mul_ps(ny, ny)), _mm256_mul_ps(nz, nz));
    const __m256 reciprocal = reciprocalRootInDouble(sumOfSquares);
    nx = _mm256_mul_ps(nx, reciprocal);
    ny = _mm256_mul_ps(ny, reciprocal);
    nz = _mm256_mul_ps(nz, reciprocal);

    const __m256 horizontal = _mm256_add_ps(_mm256_mul_ps(nx, nx), _mm256_mul_ps(nz, nz));
    store(geometry.shifted, _mm256_cmp_ps(horizontal, _mm256_set1_ps(row.orientationThreshold), _CMP_GE_OQ));
    store(geometry.inverse, reciprocalRootInDouble(horizontal));

    __m256 lightFactor =
        _mm256_add_ps(_mm256_mul_ps(nx, _mm256_set1_ps(light.x)), _mm256_mul_ps(ny, _mm256_set1_ps(light.y)));
    lightFactor = _mm256_add_ps(lightFactor, _mm256_mul_ps(nz, _mm256_set1_ps(light.z)));
    lightFactor = _mm256_xor_ps(lightFactor, _mm256_set1_ps(-0.0f));   // negation
    lightFactor = _mm256_andnot_ps(lessThan(lightFactor, zero), lightFactor);
    store(geometry.lightFactor, _mm256_add_ps(lightFactor, _mm256_set1_ps(kAmbientLight)));
    store(geometry.height, height);
    store(geometry.nx, nx);
    store(geometry.ny, ny);
    store(geometry.nz, nz);
}

// The weight of every layer at eight texels, and where each applies (lane masks); returns their
// total, the sum over the applicable layers in layer order. used[index] is set for a layer that
// applies to any of the texels.
inline __m256 weighEightTexels(const Avx2LayerLanes* layers, size_t layerCount, const Avx2TexelGeometry& geometry,
                               EightLanes* applies, EightLanes* weights, uint8_t* used) {
    const __m256 zero = _mm256_setzero_ps();
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256 height = load(geometry.height);
    const __m256 nx = load(geometry.nx);
    const __m256 ny = load(geometry.ny);
    const __m256 shifted = load(geometry.shifted);
    const __m256 inverse = load(geometry.inverse);

    __m256 total = zero;
    for (size_t index = 0; index < layerCount; ++index) {
        const Avx2LayerLanes& layer = layers[index];
        __m256 low = load(layer.heightLow);
        __m256 high = load(layer.heightHigh);
        // A strength of 0 moves the band by factor x 0, a zero (the factor is finite wherever the
        // shift is on), which leaves both edges as they are but for the sign of a zero edge; and
        // an edge's zero sign reaches no comparison or difference that the weight depends on.
        if (layer.orientationShiftMoves) {
            const __m256 strength = load(layer.orientationStrength);
            const __m256 factor = _mm256_mul_ps(_mm256_add_ps(_mm256_mul_ps(nx, load(layer.orientationCosine)),
                                                              _mm256_mul_ps(ny, load(layer.orientationSine))),
                                                inverse);
            low = select(shifted, _mm256_add_ps(low, _mm256_mul_ps(factor, strength)), low);
            high = select(shifted, _mm256_add_ps(high, _mm256_mul_ps(factor, strength)), high);
        }
        const __m256 fade = load(layer.heightFade);
        const __m256 outsideHeight =
            _mm256_or_ps(lessThan(_mm256_add_ps(high, fade), height), greaterThan(_mm256_sub_ps(low, fade), height));
        // Neighbouring texels mostly agree, so work no lane needs is skipped as a whole.
        const __m256 slopeMin = load(layer.slopeCosineMin);
        const __m256 slopeMax = load(layer.slopeCosineMax);
        const __m256 outsideSlope = _mm256_or_ps(greaterThan(load(layer.slopeCosineMinLessFade), ny),
                                                 lessThan(load(layer.slopeCosineMaxPlusFade), ny));
        const __m256 applied = _mm256_andnot_ps(_mm256_or_ps(outsideHeight, outsideSlope), _mm256_cmp_ps(zero, zero, _CMP_EQ_OQ));
        store(applies[index], applied);
        used[index] |= uint8_t(!none(applied));

        // Lanes outside the band may divide by a zero fade here; they are masked off. A fade that
        // is a power of two divides as its exact reciprocal multiplies (both round the same
        // real number), which saves the division in the layer table's fades of 1.
        __m256 weight = one;
        const __m256 aboveBand = lessThan(high, height);
        const __m256 belowBand = greaterThan(low, height);
        if (layer.heightFadeIsPowerOfTwo) {
            const __m256 reciprocal = load(layer.heightFadeReciprocal);
            weight = select(aboveBand, _mm256_sub_ps(one, _mm256_mul_ps(_mm256_sub_ps(height, high), reciprocal)), weight);
            weight = select(belowBand, _mm256_sub_ps(one, _mm256_mul_ps(_mm256_sub_ps(low, height), reciprocal)), weight);
        } else {
            if (!none(aboveBand))
                weight = select(aboveBand, _mm256_sub_ps(one, _mm256_div_ps(_mm256_sub_ps(height, high), fade)), weight);
            if (!none(belowBand))
                weight = select(belowBand, _mm256_sub_ps(one, _mm256_div_ps(_mm256_sub_ps(low, height), fade)), weight);
        }
        const __m256 slopeFade = load(layer.slopeFadeWidth);
        const __m256 flatter = greaterThan(ny, slopeMax);
        if (!none(flatter)) {
            const __m256 fadeFactor = _mm256_sub_ps(one, _mm256_div_ps(_mm256_sub_ps(ny, slopeMax), slopeFade));
            weight = select(flatter, _mm256_mul_ps(weight, fadeFactor), weight);
        }
        const __m256 steeper = lessThan(ny, slopeMin);
        if (!none(steeper)) {
            const __m256 fadeFactor = _mm256_sub_ps(one, _mm256_div_ps(_mm256_sub_ps(slopeMin, ny), slopeFade));
            weight = select(steeper, _mm256_mul_ps(weight, fadeFactor), weight);
        }
        store(weights[index], weight);
        total = select(applied, _mm256_add_ps(total, weight), total);
    }
    return total;
}

// The blend of eight texels from their weights, lit, as 24 bytes at out. j is the first texel.
inline void blendEightTexels(const Avx2LayerLanes* layers, size_t layerCount, const Avx2TexelRow& row, size_t j,
                             const Avx2TexelGeometry& geometry, const EightLanes* applies, const EightLanes* weights,
                             __m256 total, uint8_t* out) {
    const __m256 zero = _mm256_setzero_ps();
    // From the last applicable layer back to the first, as the sample list is walked.
    __m256 red = zero, green = zero, blue = zero;
    for (size_t index = layerCount; index-- > 0;) {
        const __m256 applied = load(applies[index]);
        const __m256 share = _mm256_div_ps(load(weights[index]), total);
        __m256 layerRed, layerGreen, layerBlue;
        const Avx2TileColour& colour = row.colours[index];
        if (colour.groupBase != nullptr) {
            const size_t base = colour.groupBase[j / 8];
            const __m256i lanes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(colour.groupLanes + j));
            layerRed = _mm256_permutevar8x32_ps(_mm256_loadu_ps(colour.red + base), lanes);
            layerGreen = _mm256_permutevar8x32_ps(_mm256_loadu_ps(colour.green + base), lanes);
            layerBlue = _mm256_permutevar8x32_ps(_mm256_loadu_ps(colour.blue + base), lanes);
        } else if (colour.red != nullptr) {
            layerRed = _mm256_loadu_ps(colour.red + j);
            layerGreen = _mm256_loadu_ps(colour.green + j);
            layerBlue = _mm256_loadu_ps(colour.blue + j);
        } else {
            layerRed = load(layers[index].red);
            layerGreen = load(layers[index].green);
            layerBlue = load(layers[index].blue);
        }
        red = select(applied, _mm256_add_ps(red, _mm256_mul_ps(share, layerRed)), red);
        green = select(applied, _mm256_add_ps(green, _mm256_mul_ps(share, layerGreen)), green);
        blue = select(applied, _mm256_add_ps(blue, _mm256_mul_ps(share, layerBlue)), blue);
    }
    const __m256 blended = greaterThan(total, zero);   // no weight: black
    const __m256 lightFactor = load(geometry.lightFactor);
    red = _mm256_and_ps(blended, red);
    green = _mm256_and_ps(blended, green);
    blue = _mm256_and_ps(blended, blue);
    storeTexels(channelBytes(_mm256_mul_ps(red, lightFactor)), channelBytes(_mm256_mul_ps(green, lightFactor)),
                channelBytes(_mm256_mul_ps(blue, lightFactor)), out);
}

void broadcast(float value, EightLanes& lanes) { _mm256_store_ps(lanes.lane, _mm256_set1_ps(value)); }

}  // namespace

bool avx2KernelBuilt() { return true; }

void prepareAvx2LayerLanes(const PreparedLayer& layer, Avx2LayerLanes& lanes) {
    broadcast(layer.orientationStrength, lanes.orientationStrength);
    broadcast(layer.orientationCosine, lanes.orientationCosine);
    broadcast(layer.orientationSine, lanes.orientationSine);
    broadcast(layer.heightLow, lanes.heightLow);
    broadcast(layer.heightHigh, lanes.heightHigh);
    broadcast(layer.heightFade, lanes.heightFade);
    lanes.orientationShiftMoves = layer.orientationStrength != 0.0f;
    // A power of two (either sign) from 2^-126 to 2^126, whose reciprocal is a normal float too:
    // no mantissa bits, a biased exponent of 1 to 253. Read from the bits with builtins only.
    uint32_t bits = 0;
    __builtin_memcpy(&bits, &layer.heightFade, sizeof bits);
    const uint32_t biasedExponent = (bits >> 23) & 0xFFu;
    lanes.heightFadeIsPowerOfTwo = (bits & 0x7FFFFFu) == 0 && biasedExponent >= 1 && biasedExponent <= 253;
    broadcast(lanes.heightFadeIsPowerOfTwo ? 1.0f / layer.heightFade : 0.0f, lanes.heightFadeReciprocal);
    broadcast(layer.slopeCosineMin, lanes.slopeCosineMin);
    broadcast(layer.slopeCosineMax, lanes.slopeCosineMax);
    broadcast(layer.slopeCosineMinLessFade, lanes.slopeCosineMinLessFade);
    broadcast(layer.slopeCosineMaxPlusFade, lanes.slopeCosineMaxPlusFade);
    broadcast(layer.slopeFadeWidth, lanes.slopeFadeWidth);
    broadcast(layer.red, lanes.red);
    broadcast(layer.green, lanes.green);
    broadcast(layer.blue, lanes.blue);
}

void weighTexelRowAvx2(const Avx2LayerLanes* layers, size_t layerCount, const Avx2TexelRow& row, const Vec3& light,
                       size_t texelCount, const Avx2RowScratch& scratch, uint8_t* used) {
    for (size_t index = 0; index < layerCount; ++index) used[index] = 0;
    // The geometry in a pass of its own over the row, without branches, so the long square root
    // and division chains of neighbouring groups overlap.
    for (size_t j = 0; j < texelCount; j += 8) {
        if (row.centre != nullptr) {
            texelGeometryEight(row.centre + j, row.up + j, row.down + j, row.left + j, row.right + j, row, light,
                               scratch.geometry[j / 8]);
        } else {
            texelGeometryEight(nullptr, nullptr, nullptr, nullptr, nullptr, row, light, scratch.geometry[j / 8]);
        }
    }
    for (size_t group = 0; group < texelCount / 8; ++group) {
        const size_t first = group * layerCount;
        store(scratch.totals[group], weighEightTexels(layers, layerCount, scratch.geometry[group], scratch.applies + first,
                                                      scratch.weights + first, used));
    }
}

void blendTexelRowAvx2(const Avx2LayerLanes* layers, size_t layerCount, const Avx2TexelRow& row, size_t texelCount,
                       const Avx2RowScratch& scratch, uint8_t* out) {
    for (size_t group = 0; group < texelCount / 8; ++group) {
        const size_t first = group * layerCount;
        blendEightTexels(layers, layerCount, row, group * 8, scratch.geometry[group], scratch.applies + first,
                         scratch.weights + first, load(scratch.totals[group]), out + group * 24);
    }
}

void fillSampleRowAvx2(const float* h00, const float* h10, const float* h01, const float* h11, const float* fraction,
                       const float* complement, float rowFraction, float rowComplement, size_t count, float* values) {
    const __m256 fy = _mm256_set1_ps(rowFraction);
    const __m256 fyComplement = _mm256_set1_ps(rowComplement);
    const __m256 quarterScale = _mm256_set1_ps(0.25f);
    const __m256 limit = _mm256_set1_ps(1.0f);
    const __m256 top = _mm256_set1_ps(40.0f);
    for (size_t k = 0; k < count; k += 8) {
        const __m256 fx = _mm256_loadu_ps(fraction + k);
        const __m256 fxComplement = _mm256_loadu_ps(complement + k);
        __m256 sum = _mm256_mul_ps(_mm256_mul_ps(_mm256_loadu_ps(h00 + k), fxComplement), fyComplement);
        sum = _mm256_add_ps(sum, _mm256_mul_ps(_mm256_mul_ps(_mm256_loadu_ps(h10 + k), fx), fyComplement));
        sum = _mm256_add_ps(sum, _mm256_mul_ps(_mm256_mul_ps(_mm256_loadu_ps(h01 + k), fxComplement), fy));
        sum = _mm256_add_ps(sum, _mm256_mul_ps(_mm256_mul_ps(_mm256_loadu_ps(h11 + k), fx), fy));
        const __m256 quarter = _mm256_mul_ps(sum, quarterScale);
        _mm256_storeu_ps(values + k, select(greaterThan(quarter, limit), top, _mm256_mul_ps(quarter, top)));
    }
}

#else  // no AVX2 code in this build: the row worker never calls the kernel

bool avx2KernelBuilt() { return false; }
void prepareAvx2LayerLanes(const PreparedLayer&, Avx2LayerLanes&) {}
void weighTexelRowAvx2(const Avx2LayerLanes*, size_t, const Avx2TexelRow&, const Vec3&, size_t, const Avx2RowScratch&,
                       uint8_t*) {}
void blendTexelRowAvx2(const Avx2LayerLanes*, size_t, const Avx2TexelRow&, size_t, const Avx2RowScratch&, uint8_t*) {}
void fillSampleRowAvx2(const float*, const float*, const float*, const float*, const float*, const float*, float, float,
                       size_t, float*) {}

#endif
