// The virtual texture's pages: the default scene's texture at level 0 of a 256 x 256 map, every
// texel of pages at the edges and corners against the literal rule for any thread count, the
// coarse levels against their rule, shared borders, the layout and the refusals.
#include "texgen/synthesis.h"
#include "texgen/texture_pages.h"
#include "support/fixtures.h"
#include "support/literal_reference.h"
#include "support/synthesized.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using test_support::mountainField;

std::vector<uint8_t> page(const TerrainTextureGenerator& generator, const HeightField& field, const TexturePageKey& key,
                          unsigned threads = 0, RowKernel kernel = RowKernel::Fastest) {
    std::vector<uint8_t> bytes(kTexturePageBytes);
    TexturePageOptions options;
    options.threadCount = threads;
    options.kernel = kernel;
    EXPECT_TRUE(synthesizeTexturePage(bytes.data(), generator, field, key, options));
    return bytes;
}

uint32_t texelOf(const uint8_t* bytes, int rowTexels, int row, int column) {
    const uint8_t* texel = bytes + (size_t(row) * rowTexels + column) * 3;
    return texel[0] + 256u * texel[1] + 65536u * texel[2];
}

// The tiles of a map lie in the world where the default 256 x 256 map's lie: a map drawn centred
// has column c at x = c - width / 2, the default map's at c - 128.
int tileShift(int side) { return 128 - side / 2; }

// Level-0 texel (j, i) of the field: the literal rule with the field's tile shift.
uint32_t levelZeroTexel(const TerrainTextureGenerator& generator, const HeightField& field, int i, int j) {
    return literal::texel(generator.layers(), field, 0, 0, i, j, kTextureLightDirection, tileShift(field.width),
                          tileShift(field.depth));
}

// The level's texel (j, i) written out: the rule at the level's step, at the centre of the level-0
// texels it stands for, the tiles read at the same position (wrapped, as the pages past the near
// edges read them) and shifted as level 0's.
uint32_t levelTexel(const TerrainTextureGenerator& generator, const HeightField& field, int level, int i, int j) {
    const float scale = float(1 << level);
    const float step = scale / 4;
    const float centre = (scale - 1) / 8;
    const float x = j * step + centre;
    const float y = i * step + centre;
    const float h = literal::sampleHeight(field, x, y);
    const float hU = literal::sampleHeight(field, x, y - step);
    const float hD = literal::sampleHeight(field, x, y + step);
    const float hL = literal::sampleHeight(field, x - step, y);
    const float hR = literal::sampleHeight(field, x + step, y);
    Vec3 n = cross(Vec3(0, hU - hD, 2 * step), Vec3(2 * step, hL - hR, 0));
    n.normalizeByReciprocal();
    // Tile reads truncate; a negative column is taken round the tile here so the literal read
    // stays inside it (the tile sizes divide 64).
    const auto tileCoordinate = [](float value) {
        const int truncated = static_cast<int>(value);
        return float(truncated < 0 ? truncated + 64 * 1024 : truncated);
    };
    return literal::shade(generator.layers(), h, n, tileCoordinate(x), tileCoordinate(y), kTextureLightDirection,
                          tileShift(field.width), tileShift(field.depth));
}

// Page texels that differ from the level's rule, and the first of them.
struct Mismatches {
    long count = 0;
    int row = -1, column = -1;
};

template <typename Rule>
Mismatches compareToRule(const std::vector<uint8_t>& bytes, const TexturePageKey& key, Rule rule) {
    Mismatches result;
    for (int r = 0; r < kTexturePageSide; ++r)
        for (int c = 0; c < kTexturePageSide; ++c) {
            const int i = key.y * kTexturePageTexels - 1 + r;
            const int j = key.x * kTexturePageTexels - 1 + c;
            if (texelOf(bytes.data(), kTexturePageSide, r, c) == rule(i, j)) continue;
            if (result.count++ == 0) {
                result.row = r;
                result.column = c;
            }
        }
    return result;
}

TEST(TexturePages, LevelZeroOfTheDefaultSizeIsTheDefaultTexture) {
    TerrainTextureGenerator generator;
    test_support::addViewerLikeLayers(generator, 64, 64);
    const HeightField field = mountainField(256, 256);
    const TextureBytes whole = test_support::synthesized(generator, field);

    std::vector<uint8_t> region(kTerrainTextureBytes);
    ASSERT_TRUE(synthesizeFullDensityRegion(region.data(), generator, field, 0, 0, kTerrainTextureSize,
                                            kTerrainTextureSize));
    EXPECT_EQ(std::memcmp(region.data(), whole.data(), kTerrainTextureBytes), 0);

    // Each of the 4 x 4 pages: its interior is its block of the texture, and its border the
    // neighbouring texels (wrapped round past the texture's edges, where the rule wraps).
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            const std::vector<uint8_t> bytes = page(generator, field, {0, x, y});
            long differences = 0;
            for (int r = 0; r < kTexturePageSide; ++r)
                for (int c = 0; c < kTexturePageSide; ++c) {
                    const int i = y * 256 - 1 + r;
                    const int j = x * 256 - 1 + c;
                    if (i < 0 || j < 0 || i >= kTerrainTextureSize || j >= kTerrainTextureSize) continue;
                    differences += texelOf(bytes.data(), kTexturePageSide, r, c) !=
                                   texelOf(whole.data(), kTerrainTextureSize, i, j);
                }
            EXPECT_EQ(differences, 0) << "page " << x << ", " << y;
        }
}

// A bigger map holding the default-sized field in its middle, the field's copies around it, shows
// that field as the default texture does, tiles included: its tiles start where the default map's
// start in the world, here half a 64-pixel tile from the map's first sample.
TEST(TexturePages, MiddleOfABiggerMapIsTheDefaultTexture) {
    TerrainTextureGenerator generator;
    test_support::addViewerLikeLayers(generator, 64, 64);
    const HeightField middle = mountainField(256, 256);
    const TextureBytes whole = test_support::synthesized(generator, middle);

    const int side = 320, first = side / 2 - 128;   // the middle copy starts at sample 32
    HeightField field;
    field.width = side;
    field.depth = side;
    field.heights.resize(size_t(side) * side);
    for (int r = 0; r < side; ++r)
        for (int c = 0; c < side; ++c)
            field.heights[size_t(r) * side + c] =
                middle.heights[size_t((r - first + 256) % 256) * 256 + size_t((c - first + 256) % 256)];
    std::vector<uint8_t> region(kTerrainTextureBytes);
    ASSERT_TRUE(synthesizeFullDensityRegion(region.data(), generator, field, first * kTexelsPerSample,
                                            first * kTexelsPerSample, kTerrainTextureSize, kTerrainTextureSize));
    EXPECT_EQ(std::memcmp(region.data(), whole.data(), kTerrainTextureBytes), 0);
}

// A map whose sides are no multiple of a page: pages at the near corner, along each edge, inside
// and at the far corner (which reaches past the map), every texel border included, against the
// literal rule, made on one thread and on many, with the fastest and the scalar kernel.
TEST(TexturePages, LevelZeroTexelsAreTheLiteralRuleAtEveryPageForAnyThreadCount) {
    TerrainTextureGenerator generator;
    test_support::addViewerLikeLayers(generator, 32, 64);
    const HeightField field = mountainField(150, 90);   // 600 x 360 texels: 3 x 2 pages
    const TexturePageKey keys[] = {{0, 0, 0}, {0, 1, 0}, {0, 2, 0}, {0, 0, 1}, {0, 2, 1}, {0, 1, 1}};
    const auto rule = [&](int i, int j) { return levelZeroTexel(generator, field, i, j); };
    for (const TexturePageKey& key : keys) {
        const std::vector<uint8_t> single = page(generator, field, key, 1);
        const Mismatches mismatches = compareToRule(single, key, rule);
        EXPECT_EQ(mismatches.count, 0) << "page " << key.x << ", " << key.y << ": first at row " << mismatches.row
                                       << ", column " << mismatches.column;
        EXPECT_EQ(page(generator, field, key, 15), single) << "page " << key.x << ", " << key.y;
        EXPECT_EQ(page(generator, field, key, 0, RowKernel::Scalar), single) << "page " << key.x << ", " << key.y;
    }
}

// Every coarse level of a map up to its top page against the level's rule, and the pages of a
// level agree on their shared borders.
TEST(TexturePages, CoarseLevelsFollowTheirRuleAndNeighboursAgree) {
    TerrainTextureGenerator generator;
    test_support::addViewerLikeLayers(generator, 32, 64);
    const HeightField field = mountainField(200, 130);
    const TexturePageLayout layout = texturePageLayout(field.width, field.depth);
    ASSERT_EQ(layout.topLevel, 2);
    for (int level = 1; level <= layout.topLevel; ++level) {
        const TexturePageKey key{level, 0, 0};
        const Mismatches mismatches = compareToRule(
            page(generator, field, key), key, [&](int i, int j) { return levelTexel(generator, field, level, i, j); });
        EXPECT_EQ(mismatches.count, 0) << "level " << level << ": first at row " << mismatches.row << ", column "
                                       << mismatches.column;
    }
    for (int level = 0; level <= 1; ++level) {
        const std::vector<uint8_t> left = page(generator, field, {level, 0, 0});
        const std::vector<uint8_t> right = page(generator, field, {level, 1, 0}, 3);
        const std::vector<uint8_t> below = page(generator, field, {level, 0, 1}, 7);
        long differences = 0;
        for (int k = 0; k < kTexturePageSide; ++k) {
            // The right page's first two columns are the left page's last two, and so down.
            for (int shared = 0; shared < 2; ++shared) {
                differences += texelOf(left.data(), kTexturePageSide, k, kTexturePageSide - 2 + shared) !=
                               texelOf(right.data(), kTexturePageSide, k, shared);
                differences += texelOf(left.data(), kTexturePageSide, kTexturePageSide - 2 + shared, k) !=
                               texelOf(below.data(), kTexturePageSide, shared, k);
            }
        }
        EXPECT_EQ(differences, 0) << "level " << level;
    }
}

TEST(TexturePages, LayoutCountsPagesUpToTheOneThatCoversTheMap) {
    struct Case {
        int width, depth;
        int topLevel;
        int pageColumns0, pageRows0;
    };
    const Case cases[] = {
        {256, 256, 2, 4, 4},       // the default size: 1024 texels, 4 pages a side
        {64, 64, 0, 1, 1},         // one chunk, one page
        {65, 64, 1, 2, 1},         // one texel column over a page
        {150, 90, 2, 3, 2},
        {4096, 1024, 6, 64, 16},
        {1, 1, 0, 1, 1},
    };
    for (const Case& c : cases) {
        const TexturePageLayout layout = texturePageLayout(c.width, c.depth);
        EXPECT_EQ(layout.topLevel, c.topLevel) << c.width << " x " << c.depth;
        EXPECT_EQ(layout.pageColumns(0), c.pageColumns0) << c.width << " x " << c.depth;
        EXPECT_EQ(layout.pageRows(0), c.pageRows0) << c.width << " x " << c.depth;
        EXPECT_EQ(layout.pageColumns(layout.topLevel), 1);
        EXPECT_EQ(layout.pageRows(layout.topLevel), 1);
        EXPECT_TRUE(layout.contains({layout.topLevel, 0, 0}));
        EXPECT_FALSE(layout.contains({layout.topLevel + 1, 0, 0}));
        EXPECT_FALSE(layout.contains({0, c.pageColumns0, 0}));
        EXPECT_FALSE(layout.contains({0, 0, -1}));
    }
    EXPECT_FALSE(texturePageLayout(0, 5).contains({0, 0, 0}));
    EXPECT_FALSE(texturePageLayout(kLargestPagedMapSide + 1, 5).contains({0, 0, 0}));
}

TEST(TexturePages, RefusesWhatItCannotMakeExactly) {
    TerrainTextureGenerator generator;
    test_support::addViewerLikeLayers(generator, 8, 8);
    const HeightField field = mountainField(64, 64);
    std::vector<uint8_t> bytes(kTexturePageBytes, 7);
    const TexturePageKey refused[] = {{-1, 0, 0}, {21, 0, 0}, {0, -2, 0}, {0, 0, 3}};
    for (const TexturePageKey& key : refused)
        EXPECT_FALSE(synthesizeTexturePage(bytes.data(), generator, field, key)) << key.level << " " << key.x;
    HeightField wide = test_support::constantField(kLargestPagedMapSide + 1, 1, 1.0f);
    EXPECT_FALSE(synthesizeTexturePage(bytes.data(), generator, wide, {0, 0, 0}));
    EXPECT_FALSE(synthesizeFullDensityRegion(bytes.data(), generator, field, 0, 0, 0, 4));
    EXPECT_FALSE(synthesizeFullDensityRegion(bytes.data(), generator, field, 450, 0, 100, 4));
    EXPECT_EQ(bytes, std::vector<uint8_t>(kTexturePageBytes, 7));
}

// Where sample positions land on a page's texture, in texels of the texture: the interior's first
// edge one texel in, four texels a sample at level 0, half as many a level up.
TEST(TexturePages, TransformPlacesSamplesOnThePagesTexels) {
    struct Case {
        TexturePageKey page;
        int side;
        float x, y;
        float s, t;   // in texels
    };
    const Case cases[] = {
        {{0, 0, 0}, 258, 0.0f, 0.0f, 1.0f, 1.0f},
        {{0, 0, 0}, 258, 64.0f, 0.25f, 257.0f, 2.0f},
        {{0, 3, 1}, 258, 192.0f, 64.0f, 1.0f, 1.0f},
        {{1, 1, 0}, 258, 128.0f, 8.0f, 1.0f, 17.0f},
        {{1, 1, 0}, 258, 192.0f, 0.0f, 129.0f, 1.0f},   // a level-0 node's place in its parent
        {{2, 0, 0}, 512, 256.0f, 128.0f, 257.0f, 129.0f},
        {{6, 0, 0}, 512, 4096.0f, 2048.0f, 257.0f, 129.0f},
    };
    for (const Case& c : cases) {
        const PageTextureTransform transform = pageTextureTransform(c.page, c.side);
        EXPECT_NEAR((transform.scaleS * c.x + transform.offsetS) * c.side, c.s, 1e-3) << c.page.level << " " << c.x;
        EXPECT_NEAR((transform.scaleT * c.y + transform.offsetT) * c.side, c.t, 1e-3) << c.page.level << " " << c.y;
    }
}

TEST(TexturePages, HalvingAveragesTwoByTwoTexels) {
    struct Case {
        int width, height;
        std::vector<uint8_t> texels;   // one channel, copied to all three
        std::vector<uint8_t> halved;
    };
    const Case cases[] = {
        {2, 2, {0, 1, 2, 2}, {1}},                        // 5 / 4 rounds to 1
        {2, 2, {10, 20, 30, 41}, {25}},                   // 101 / 4 = 25.25
        {3, 2, {0, 4, 255, 8, 12, 255}, {6}},             // the odd last column left out
        {4, 1, {0, 10, 200, 255}, {5, 228}},              // a side of 1: pairs along the other
        {1, 1, {77}, {77}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> rgb, out(c.halved.size() * 3);
        for (uint8_t value : c.texels) rgb.insert(rgb.end(), {value, value, value});
        halveTexels(rgb.data(), c.width, c.height, out.data());
        for (size_t k = 0; k < c.halved.size(); ++k)
            for (int channel = 0; channel < 3; ++channel)
                EXPECT_EQ(out[k * 3 + size_t(channel)], c.halved[k]) << c.width << " x " << c.height << " at " << k;
    }
}

}  // namespace
