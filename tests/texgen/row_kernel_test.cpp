// The row kernels and the fitted sampling: the AVX2, SSE2 and one-texel kernels give the same
// whole images, and the fitted sampling gives the literal rule's texture on maps of any size,
// 16-bit heights included.
#include "texgen/synthesis.h"
#include "texgen/texture_layers.h"
#include "support/fixtures.h"
#include "support/literal_reference.h"
#include "support/synthesized.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using test_support::mountainField;

// Index of the first texel where two images differ, or -1.
long firstDifference(const TextureBytes& a, const TextureBytes& b) {
    if (a.size() != b.size()) return 0;
    for (size_t k = 0; k < a.size(); ++k)
        if (a[k] != b[k]) return long(k / 3);
    return -1;
}

uint32_t texelAt(const TextureBytes& image, int i, int j) {
    const size_t offset = (size_t(i) * kTerrainTextureSize + j) * 3;
    return image[offset] + 256u * image[offset + 1] + 65536u * image[offset + 2];
}

// The mountains with heights on a 16-bit scale: each k / 65535 of the 0..40 range, so that most
// lie between two 8-bit steps.
HeightField sixteenBitField(int width, int depth) {
    HeightField field = mountainField(width, depth);
    for (float& height : field.heights)
        height = static_cast<float>(std::round(double(height) / 40.0 * 65535.0) / 65535.0 * 40.0);
    return field;
}

// The same heights truncated to 8 bits.
HeightField eightBitTruncation(const HeightField& field) {
    HeightField truncated = field;
    for (float& height : truncated.heights)
        height = static_cast<float>(std::floor(double(height) / 40.0 * 255.0) / 255.0 * 40.0);
    return truncated;
}

// Odd rules: a reversed slope band, fades of 0, 0.5 and 1.5, other orientations and strengths,
// tiles whose sizes do not divide the texture.
void addOddLayers(TerrainTextureGenerator& generator) {
    generator.addLayer({nullptr, 10, 20, 30, 2, 6, 0.5f, 50, 5, 25, 2, 30}, test_support::patternTile(37, 23, 4));
    generator.addLayer(nullptr, 200, 100, 50, 0, 3, 0, 0, 45, 3, -0.5f, 200);
    generator.addLayer({nullptr, 0, 0, 0, 4, 9, 1.5f, 20, 80, 15, 1, -45}, test_support::patternTile(5, 300, 5));
    generator.addLayer(nullptr, 90, 250, 10, 7, 2, 1, 0, 90, 10, 0, 0);
}

struct Scene {
    std::string name;
    HeightField field;
    TextureSampling sampling;
    bool oddLayers;
};

std::vector<Scene> scenes() {
    std::vector<Scene> list;
    list.push_back({"viewer sampling, 256 x 256", mountainField(256, 256), TextureSampling(), false});
    list.push_back({"fitted, odd size 200 x 120", mountainField(200, 120), fittedTextureSampling(200, 120), false});
    list.push_back({"fitted, 16-bit 300 x 170, odd rules", sixteenBitField(300, 170), fittedTextureSampling(300, 170), true});
    // 20001 / 1024 has 15 significant bits, so j x stepX - stepX is not always (j - 1) x stepX and
    // the plan keeps three lists of column samples instead of one shared list.
    list.push_back({"fitted, wide 20001 x 3", mountainField(20001, 3), fittedTextureSampling(20001, 3), false});
    TextureSampling offGrid;
    offGrid.originX = 3.3f;
    offGrid.originY = 1000.125f;
    offGrid.stepX = 0.3f;
    offGrid.stepY = 1.7f;
    list.push_back({"origin off the grid, steps 0.3 and 1.7, odd rules", mountainField(61, 45), offGrid, true});
    return list;
}

TEST(FittedTextureSampling, StepsAreTheMapSizeOver1024) {
    const TextureSampling viewer = fittedTextureSampling(256, 256);
    EXPECT_EQ(viewer.stepX, 0.25f);
    EXPECT_EQ(viewer.stepY, 0.25f);
    EXPECT_EQ(viewer.originX, 0.0f);
    EXPECT_EQ(viewer.originY, 0.0f);
    const TextureSampling odd = fittedTextureSampling(200, 120);
    EXPECT_EQ(odd.stepX, 0.1953125f);
    EXPECT_EQ(odd.stepY, 0.1171875f);
}

TEST(RowKernels, FastestIsTheBestAvailable) {
    EXPECT_TRUE(rowKernelAvailable(RowKernel::Scalar));
    EXPECT_EQ(resolveRowKernel(RowKernel::Scalar), RowKernel::Scalar);
    const RowKernel best = rowKernelAvailable(RowKernel::Avx2)   ? RowKernel::Avx2
                           : rowKernelAvailable(RowKernel::Sse2) ? RowKernel::Sse2
                                                                 : RowKernel::Scalar;
    EXPECT_EQ(resolveRowKernel(RowKernel::Fastest), best);
    // An unavailable kernel falls back to the best one below it.
    if (!rowKernelAvailable(RowKernel::Avx2)) {
        EXPECT_NE(resolveRowKernel(RowKernel::Avx2), RowKernel::Avx2);
    }
#if defined(__x86_64__)
    EXPECT_TRUE(rowKernelAvailable(RowKernel::Sse2));
#endif
}

// Every kernel this machine runs gives the one-texel kernel's bytes over the whole image.
TEST(RowKernels, GiveTheSameWholeImages) {
    for (const Scene& scene : scenes()) {
        SCOPED_TRACE(scene.name);
        TerrainTextureGenerator generator;
        if (scene.oddLayers) addOddLayers(generator);
        else test_support::addViewerLikeLayers(generator, 256, 256);
        const TextureBytes scalar = test_support::synthesized(
            generator, scene.field, test_support::synthesisOptions(scene.sampling, 0, RowKernel::Scalar));
        for (RowKernel kernel : {RowKernel::Sse2, RowKernel::Avx2}) {
            if (!rowKernelAvailable(kernel)) continue;
            SCOPED_TRACE(kernel == RowKernel::Avx2 ? "AVX2" : "SSE2");
            const TextureBytes image = test_support::synthesized(
                generator, scene.field, test_support::synthesisOptions(scene.sampling, 0, kernel));
            EXPECT_EQ(firstDifference(image, scalar), -1);
        }
    }
}

// The fitted texture is the literal rule's, texel for texel: on the odd-size map over the whole
// image, on the others over its first and last rows and every thirteenth between.
TEST(FittedTextureSampling, GivesTheLiteralRulesTexture) {
    for (const Scene& scene : scenes()) {
        SCOPED_TRACE(scene.name);
        TerrainTextureGenerator generator;
        if (scene.oddLayers) addOddLayers(generator);
        else test_support::addViewerLikeLayers(generator, 256, 256);
        const TextureBytes image = test_support::synthesized(generator, scene.field, test_support::synthesisOptions(scene.sampling));
        const bool everyRow = scene.field.width == 200;
        const TextureSampling& s = scene.sampling;
        long mismatches = 0, first = -1;
        for (int i = 0; i < kTerrainTextureSize; i += (everyRow || i < 4 || i > 1019) ? 1 : 13) {
            for (int j = 0; j < kTerrainTextureSize; ++j) {
                const uint32_t expected = literal::texel(generator.layers(), scene.field, s.originX, s.originY, s.stepX,
                                                         s.stepY, i, j, kTextureLightDirection);
                if (texelAt(image, i, j) != expected) {
                    if (first < 0) first = long(i) * kTerrainTextureSize + j;
                    ++mismatches;
                }
            }
        }
        EXPECT_EQ(mismatches, 0) << "first at texel " << first;
    }
}

// A 256 x 256 map's fitted texture is the viewer's; 16-bit detail shows in the texture.
TEST(FittedTextureSampling, KeepsTheViewersTextureAndSixteenBitDetail) {
    TerrainTextureGenerator generator;
    test_support::addViewerLikeLayers(generator, 256, 256);
    const HeightField field = mountainField(256, 256);
    EXPECT_EQ(firstDifference(test_support::synthesized(generator, field),
                              test_support::synthesized(generator, field, test_support::synthesisOptions(
                                                                              fittedTextureSampling(256, 256)))),
              -1);

    const HeightField fine = sixteenBitField(300, 170);
    const TextureSampling fitted = fittedTextureSampling(300, 170);
    EXPECT_NE(firstDifference(test_support::synthesized(generator, fine, test_support::synthesisOptions(fitted)),
                              test_support::synthesized(generator, eightBitTruncation(fine),
                                                        test_support::synthesisOptions(fitted))),
              -1);
}

// One buffer serves one generation after another: the same bytes as a fresh one each time.
TEST(SynthesizeTerrainTexture, ReusesTheBuffer) {
    TerrainTextureGenerator generator;
    test_support::addViewerLikeLayers(generator, 64, 96);
    const HeightField first = mountainField(256, 256), second = mountainField(200, 120);
    TextureBytes image;
    synthesizeTerrainTexture(image, generator, first);
    const uint8_t* buffer = image.data();
    const SynthesisOptions fitted = test_support::synthesisOptions(fittedTextureSampling(200, 120));
    synthesizeTerrainTexture(image, generator, second, fitted);
    EXPECT_EQ(image.data(), buffer);
    EXPECT_EQ(firstDifference(image, test_support::synthesized(generator, second, fitted)),
              -1);
}

}  // namespace
