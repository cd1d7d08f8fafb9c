// The wrapped height sampler and the synthesis of the whole texture: fixed images, wrap-around,
// thread count independence and agreement with the direct per-texel rendering.
#include "image/raw_texture.h"
#include "texgen/height_sampling.h"
#include "texgen/synthesis.h"
#include "texgen/texture_layers.h"
#include "support/literal_reference.h"
#include "support/bmp_builder.h"
#include "support/fixtures.h"
#include "support/scratch_directory.h"
#include "support/synthesized.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

namespace {

using test_support::constantField;
using test_support::mountainField;
using test_support::originSampling;
using test_support::synthesisOptions;

uint32_t texelAt(const TextureBytes& image, int i, int j) {
    const size_t offset = (size_t(i) * kTerrainTextureSize + j) * 3;
    return image[offset] + 256u * image[offset + 1] + 65536u * image[offset + 2];
}

// Index of the first texel where two images differ, or -1.
long firstDifference(const TextureBytes& a, const TextureBytes& b) {
    if (a.size() != b.size()) return 0;
    for (size_t k = 0; k < a.size(); ++k)
        if (a[k] != b[k]) return long(k / 3);
    return -1;
}

TEST(SampleHeightWrapped, InterpolatesAQuarterAndWrapsAtTheEdges) {
    HeightField field = constantField(5, 3, 0.0f);
    field.heights[2] = 8.0f;   // column 2, row 0
    field.heights[3] = 16.0f;  // column 3, row 0
    field.heights[4] = 20.0f;  // column 4 (the last), row 0
    field.heights[0] = 4.0f;   // column 0, row 0
    EXPECT_FLOAT_EQ(sampleHeightWrapped(field, 2.5f, 0.0f), 3.0f);
    // x = -0.25: column 4 with weight 0.25, column 0 with weight 0.75, then a quarter.
    EXPECT_FLOAT_EQ(sampleHeightWrapped(field, -0.25f, 0.0f), (0.25f * 20.0f + 0.75f * 4.0f) / 4.0f);
    // Row -1 is the last row (all 0 here), row 3 is row 0.
    EXPECT_FLOAT_EQ(sampleHeightWrapped(field, 2.0f, -0.5f), 1.0f);
    EXPECT_FLOAT_EQ(sampleHeightWrapped(field, 2.0f, 2.5f), 1.0f);
    // Indices from -width upward, and far out, wrap like any other.
    EXPECT_EQ(sampleHeightWrapped(field, -5.0f + 2.5f, -3.0f), sampleHeightWrapped(field, 2.5f, 0.0f));
    EXPECT_EQ(sampleHeightWrapped(field, 500002.5f, 3000.0f), sampleHeightWrapped(field, 2.5f, 0.0f));
    EXPECT_EQ(sampleHeightWrapped(field, -49997.5f, -3000.0f), sampleHeightWrapped(field, 2.5f, 0.0f));

    const HeightField empty;
    EXPECT_EQ(sampleHeightWrapped(empty, 1.0f, 1.0f), 0.0f);
}

TEST(SampleHeightWrapped, EqualsTheDirectFormulaOnAField) {
    const HeightField field = mountainField(37, 29);
    for (float y = -1.0f; y < 31.0f; y += 0.25f)
        for (float x = -1.0f; x < 39.0f; x += 0.25f)
            ASSERT_EQ(sampleHeightWrapped(field, x, y), literal::sampleHeight(field, x, y)) << x << "," << y;
}

TEST(Synthesis, ConstantFieldsWithoutTilesGiveOneColour) {
    test_support::ScratchDirectory scratch;   // no "textures/" here
    TerrainTextureGenerator generator;
    addViewerLayers(generator);
    const struct {
        float height;
        uint32_t colour;
    } cases[] = {{0.0f, 62u + 256u * 62u + 65536u * 130u}, {40.0f, 97u + 256u * 40u + 65536u * 16u}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.height);
        const TextureBytes image =
            test_support::synthesized(generator, constantField(256, 256, c.height));
        ASSERT_EQ(image.size(), kTerrainTextureBytes);
        long mismatches = 0;
        for (int i = 0; i < kTerrainTextureSize; ++i)
            for (int j = 0; j < kTerrainTextureSize; ++j) mismatches += texelAt(image, i, j) != c.colour;
        EXPECT_EQ(mismatches, 0);
    }
}

TEST(Synthesis, MatchesTheDirectRenderingOverTheWholeImage) {
    TerrainTextureGenerator generator;
    test_support::addViewerLikeLayers(generator, 256, 256);
    const HeightField field = mountainField(256, 256);
    const TextureBytes image = test_support::synthesized(generator, field);
    const Vec3 light = kTextureLightDirection;
    long mismatches = 0, first = -1;
    for (int i = 0; i < kTerrainTextureSize; ++i) {
        for (int j = 0; j < kTerrainTextureSize; ++j) {
            if (texelAt(image, i, j) != literal::texel(generator.layers(), field, 0, 0, i, j, light)) {
                if (first < 0) first = long(i) * kTerrainTextureSize + j;
                ++mismatches;
            }
        }
    }
    EXPECT_EQ(mismatches, 0) << "first at texel " << first;
}

// Odd rules (reversed slope band, fade 0, other orientations and fades), tiles whose sizes do not
// divide the texture, a field smaller than the texture and origins off the quarter grid.
TEST(Synthesis, MatchesTheDirectRenderingForOddRulesAndOrigins) {
    TerrainTextureGenerator generator;
    generator.addLayer({nullptr, 10, 20, 30, 2, 6, 0.5f, 50, 5, 25, 2, 30}, test_support::patternTile(37, 23, 4));
    generator.addLayer(nullptr, 200, 100, 50, 0, 3, 0, 0, 45, 3, -0.5f, 200);
    generator.addLayer({nullptr, 0, 0, 0, 4, 9, 2, 20, 80, 15, 1, -45}, test_support::patternTile(5, 300, 5));
    generator.addLayer(nullptr, 90, 250, 10, 7, 2, 1, 0, 90, 10, 0, 0);
    const HeightField field = mountainField(61, 45);
    const float origins[][2] = {{0.0f, 0.0f}, {0.1f, 17.7f}, {3.3f, 0.05f}, {1000.125f, 0.3f}};
    for (const auto& origin : origins) {
        SCOPED_TRACE(testing::Message() << origin[0] << "," << origin[1]);
        const TextureBytes image =
            test_support::synthesized(generator, field, synthesisOptions(originSampling(origin[0], origin[1])));
        const Vec3 light = kTextureLightDirection;
        long mismatches = 0;
        for (int i = 0; i < kTerrainTextureSize; i += (i < 8 || i > 1015) ? 1 : 13)
            for (int j = 0; j < kTerrainTextureSize; ++j)
                mismatches += texelAt(image, i, j) !=
                              literal::texel(generator.layers(), field, origin[0], origin[1], i, j, light);
        EXPECT_EQ(mismatches, 0);
        // The one-texel-at-a-time kernel, over the whole image.
        const TextureBytes scalar =
            test_support::synthesized(generator, field,
                                      synthesisOptions(originSampling(origin[0], origin[1]), 0, RowKernel::Scalar));
        EXPECT_EQ(firstDifference(image, scalar), -1);
    }
}

// A tile wider than the AVX2 kernel reads by pixel, read from its file as the viewer reads it: the
// layers that use it take their colour from it (not their flat colour), every kernel gives the
// same bytes, and those are the literal rule's.
TEST(Synthesis, AWideTileFromItsFileShadesItsLayers) {
    test_support::ScratchDirectory scratch;
    std::filesystem::create_directory("textures");
    test_support::BmpFixture rock;
    rock.width = 8200;
    rock.height = 4;
    for (int k = 0; k < 8200 * 4 * 3; ++k) rock.pixels.push_back(uint8_t(k * 37 + k / 24600 * 11));
    const std::vector<uint8_t> bytes = rock.bytes();
    std::ofstream("textures/rock.bmp", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));

    TerrainTextureGenerator generator;
    addViewerLayers(generator);
    int tiled = 0;
    for (const TextureLayer& layer : generator.layers()) {
        if (layer.tile == nullptr) continue;
        EXPECT_EQ(layer.tile->sizeX, 8200);
        EXPECT_EQ(layer.tile->sizeY, 4);
        ++tiled;
    }
    EXPECT_GT(tiled, 0) << "the rock tile was refused";

    const HeightField field = mountainField(256, 256);
    const TextureBytes image = test_support::synthesized(generator, field);
    for (RowKernel kernel : {RowKernel::Scalar, RowKernel::Sse2, RowKernel::Avx2}) {
        if (!rowKernelAvailable(kernel)) continue;
        EXPECT_EQ(firstDifference(image, test_support::synthesized(generator, field,
                                                                   synthesisOptions(TextureSampling(), 0, kernel))),
                  -1);
    }
    long mismatches = 0;
    for (int i = 0; i < kTerrainTextureSize; i += 17)
        for (int j = 0; j < kTerrainTextureSize; ++j)
            mismatches += texelAt(image, i, j) != literal::texel(generator.layers(), field, 0, 0, i, j, kTextureLightDirection);
    EXPECT_EQ(mismatches, 0);
}

TEST(Synthesis, SameBytesForAnyThreadCount) {
    TerrainTextureGenerator generator;
    test_support::addViewerLikeLayers(generator, 64, 96);
    const HeightField field = mountainField(256, 256);
    const TextureBytes single = test_support::synthesized(generator, field, synthesisOptions(TextureSampling(), 1));
    const unsigned counts[] = {2, 7, 15, 64, 5000, 0};
    for (unsigned count : counts)
        EXPECT_EQ(firstDifference(single, test_support::synthesized(generator, field, synthesisOptions(TextureSampling(), count))), -1) << count;
}

// The light is (-1, -1, -1) normalised by the rule of the synthesis, and normalising it again
// changes neither it nor the texture.
TEST(Synthesis, TheLightIsTheNormalisedDiagonalAndStaysSo) {
    Vec3 normalised(-1, -1, -1);
    normalised.normalizeByReciprocal();
    for (const float component : {normalised.x, normalised.y, normalised.z}) EXPECT_EQ(component, -0.57735026f);
    EXPECT_EQ(std::memcmp(&normalised, &kTextureLightDirection, sizeof(Vec3)), 0);
    Vec3 again = kTextureLightDirection;
    again.normalizeByReciprocal();
    EXPECT_EQ(std::memcmp(&again, &kTextureLightDirection, sizeof(Vec3)), 0);

    TerrainTextureGenerator generator;
    test_support::addViewerLikeLayers(generator, 256, 256);
    const HeightField field = mountainField(64, 64);
    const TextureBytes first = test_support::synthesized(generator, field);
    SynthesisOptions againOptions;
    againOptions.light = again;
    const TextureBytes second = test_support::synthesized(generator, field, againOptions);
    EXPECT_EQ(firstDifference(first, second), -1);
}

TEST(Synthesis, EdgeTexelsReadTheOppositeEdge) {
    TerrainTextureGenerator generator;
    generator.addLayer(nullptr, 255, 255, 255, 0, 10, 1, 0, 90, 10, 0, 90);
    HeightField lastRow = constantField(256, 256, 0.0f);
    HeightField lastColumn = lastRow;
    for (int k = 0; k < 256; ++k) {
        lastRow.heights[255 * 256 + k] = 20.0f;
        lastColumn.heights[k * 256 + 255] = 20.0f;
    }
    const uint32_t level = 172u * 65793u;
    const TextureBytes rowImage = test_support::synthesized(generator, lastRow);
    const TextureBytes columnImage = test_support::synthesized(generator, lastColumn);
    // Row 0 takes hU from the last row, column 0 takes hL from the last column: the slope there
    // faces the light less than level ground does.
    EXPECT_NE(texelAt(rowImage, 0, 100), level);
    EXPECT_NE(texelAt(columnImage, 100, 0), level);
    // A texel whose neighbours all lie on rows 0 and 1 sees level ground.
    EXPECT_EQ(texelAt(rowImage, 4, 100), level);
    EXPECT_EQ(texelAt(columnImage, 100, 4), level);
}

TEST(Synthesis, ASmallerFieldRepeatsAcrossTheTexture) {
    TerrainTextureGenerator generator;
    test_support::addViewerLikeLayers(generator, 128, 128);   // tiles repeat with the field
    const TextureBytes half = test_support::synthesized(generator, mountainField(128, 128));
    long mismatches = 0;
    for (int i = 0; i < 512; ++i)
        for (int j = 0; j < 512; ++j) {
            const uint32_t texel = texelAt(half, i, j);
            mismatches += texelAt(half, i + 512, j) != texel;
            mismatches += texelAt(half, i, j + 512) != texel;
            mismatches += texelAt(half, i + 512, j + 512) != texel;
        }
    EXPECT_EQ(mismatches, 0);

    const TextureBytes full = test_support::synthesized(generator, mountainField(256, 256));
    long repeats = 0;
    for (int i = 0; i < 512; ++i)
        for (int j = 0; j < 512; ++j) repeats += texelAt(full, i, j + 512) == texelAt(full, i, j);
    EXPECT_LT(repeats, 512 * 512 / 2);
}

TEST(Synthesis, RawFileHoldsTheImageWithItsFirstAndLastTexel) {
    test_support::ScratchDirectory scratch;
    TerrainTextureGenerator generator;
    test_support::addViewerLikeLayers(generator, 256, 256);
    const HeightField field = mountainField(256, 256);
    const TextureBytes image = test_support::synthesized(generator, field);
    ASSERT_TRUE(writeRawTexture("img.raw", image.data(), image.size()).ok());
    ASSERT_EQ(std::filesystem::file_size("img.raw"), 3145728u);

    std::vector<uint8_t> bytes(3145728);
    std::FILE* file = std::fopen("img.raw", "rb");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(std::fread(bytes.data(), 1, bytes.size(), file), bytes.size());
    std::fclose(file);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), image.begin(), image.end()));

    // First texel: sample position (0, 0); last: (255.75, 255.75).
    const auto shadeAt = [&](float x, float y) {
        const float h = sampleHeightWrapped(field, x, y);
        const float up = sampleHeightWrapped(field, x, y - 0.25f), down = sampleHeightWrapped(field, x, y + 0.25f);
        const float left = sampleHeightWrapped(field, x - 0.25f, y), right = sampleHeightWrapped(field, x + 0.25f, y);
        Vec3 normal = cross(Vec3(0, up - down, 0.5f), Vec3(0.5f, left - right, 0));
        normal.normalizeByReciprocal();
        return generator.shadeTexel(h, normal, x, y, kTextureLightDirection);
    };
    EXPECT_EQ(bytes[0] + 256u * bytes[1] + 65536u * bytes[2], shadeAt(0.0f, 0.0f));
    const size_t last = bytes.size() - 3;
    EXPECT_EQ(bytes[last] + 256u * bytes[last + 1] + 65536u * bytes[last + 2], shadeAt(255.75f, 255.75f));
}

}  // namespace

// The layer rules on a field drawn over another range: a field raised by 12 units whose bands are
// moved onto 12..52 gets the texture of the field itself (heights differ by float rounding only,
// the slopes not at all), while the same raised field with the bands left alone does not.
TEST(Synthesis, LayerHeightBandsFollowTheDrawnRange) {
    TerrainTextureGenerator generator;
    test_support::addViewerLikeLayers(generator, 256, 256);
    const HeightField field = mountainField(256, 256);
    HeightField raised = field;
    for (float& height : raised.heights) height += 12.0f;
    TextureSampling moved;
    moved.layerHeightLow = 12.0f;
    moved.layerHeightHigh = 52.0f;
    const TextureBytes original = test_support::synthesized(generator, field);
    const TextureBytes mapped = test_support::synthesized(generator, raised, test_support::synthesisOptions(moved));
    const TextureBytes unmapped = test_support::synthesized(generator, raised);
    auto differingTexels = [](const TextureBytes& a, const TextureBytes& b) {
        long count = 0;
        for (size_t k = 0; k < a.size(); k += 3)
            if (std::abs(int(a[k]) - int(b[k])) + std::abs(int(a[k + 1]) - int(b[k + 1])) +
                    std::abs(int(a[k + 2]) - int(b[k + 2])) > 6)
                ++count;
        return count;
    };
    EXPECT_LT(differingTexels(original, mapped), 1024);
    EXPECT_GT(differingTexels(original, unmapped), 100000);
}
