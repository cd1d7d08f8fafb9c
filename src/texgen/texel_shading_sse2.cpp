// The SSE2 halves of the row worker's sample rows: the heights divided by 40 and the bilinear
// blend with its quartering, four columns at a time, each lane rounded as the scalar code rounds.
#include "texgen/texel_shading_sse2.h"

#if defined(__SSE2__)

#include "texgen/height_sampling.h"

// Turns raw heights into sampled ones, four lanes at a time. normaliseHeightsSse2 divides two rows
// in place, and fillSampleRowSse2 blends four rows of already divided heights, since its limit of
// 1 and its final scale of 40 assume them. The blend needs a count that is a multiple of 4, or it
// reads and writes past the end.
void fillSampleRowSse2(const float* h00, const float* h10, const float* h01, const float* h11, const float* fraction,
                       const float* complement, float rowFraction, float rowComplement, size_t count, float* values) {
    const __m128 fy = _mm_set1_ps(rowFraction);
    const __m128 fyComplement = _mm_set1_ps(rowComplement);
    const __m128 quarterScale = _mm_set1_ps(0.25f);
    const __m128 limit = _mm_set1_ps(1.0f);
    const __m128 top = _mm_set1_ps(40.0f);
    for (size_t k = 0; k < count; k += 4) {
        const __m128 fx = _mm_loadu_ps(fraction + k);
        const __m128 fxComplement = _mm_loadu_ps(complement + k);
        __m128 sum = _mm_mul_ps(_mm_mul_ps(_mm_loadu_ps(h00 + k), fxComplement), fyComplement);
        sum = _mm_add_ps(sum, _mm_mul_ps(_mm_mul_ps(_mm_loadu_ps(h10 + k), fx), fyComplement));
        sum = _mm_add_ps(sum, _mm_mul_ps(_mm_mul_ps(_mm_loadu_ps(h01 + k), fxComplement), fy));
        sum = _mm_add_ps(sum, _mm_mul_ps(_mm_mul_ps(_mm_loadu_ps(h11 + k), fx), fy));
        const __m128 quarter = _mm_mul_ps(sum, quarterScale);
        // Four heights of 1 with weights summing to 1 give a quarter of 0.25, stored as 10. Only
        // the upper end is limited; negative values pass through.
        _mm_storeu_ps(values + k, sse2::select(_mm_cmpgt_ps(quarter, limit), top, _mm_mul_ps(quarter, top)));
    }
}

size_t normaliseHeightsSse2(float* first, float* second, size_t count) {
    const __m128 normaliser = _mm_set1_ps(kHeightNormaliser);
    size_t k = 0;
    for (; k + 4 <= count; k += 4) {
        _mm_storeu_ps(first + k, _mm_div_ps(_mm_loadu_ps(first + k), normaliser));
        _mm_storeu_ps(second + k, _mm_div_ps(_mm_loadu_ps(second + k), normaliser));
    }
    // For a count of 10 this is 8, so entries 8 and 9 are still undivided.
    return k;
}

#endif
