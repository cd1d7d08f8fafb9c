// Which page each quadtree node draws with, for node sizes 32, 64 and 128, and the page cache's
// byte bound over a long flight across a map whose pages are really made, frame by frame as the
// viewer asks for them.
#include "app/terrain_pages.h"
#include "support/fixtures.h"
#include "terrain/chunked_terrain.h"
#include "texgen/texture_page_cache.h"
#include "texgen/texture_page_maker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <set>
#include <string>

namespace {

std::string describe(const ChunkNode& node, int chunkQuads) {
    return "quads " + std::to_string(chunkQuads) + " node L" + std::to_string(node.level) + " (" +
           std::to_string(node.column) + ", " + std::to_string(node.row) + ")";
}

}  // namespace

TEST(TerrainPages, EachNodesPageHoldsItsWholeAreaAtTheFinestLevelThatCan) {
    // 1000 x 700: the last nodes of each level are clipped, and the two sides have different
    // numbers of levels of nodes.
    const HeightField field = test_support::mountainField(1000, 700);
    const TexturePageLayout layout = texturePageLayout(field.width, field.depth);
    for (const int quads : {32, 64, 128}) {
        ChunkedTerrain terrain;
        ASSERT_EQ(buildChunkedTerrain(field, 0, 0, 0, terrain, quads), ChunkedTerrainStatus::Ok);
        for (const ChunkNode& node : terrain.nodes) {
            const TexturePageKey page = pageForNode(node, quads, layout);
            const std::string what = describe(node, quads);
            ASSERT_TRUE(layout.contains(page)) << what;
            // The page's interior spans 64 samples at level 0, twice that each level up.
            const int64_t samples = int64_t(kTexturePageTexels / kTexelsPerSample) << page.level;
            EXPECT_LE(int64_t(page.x) * samples, node.firstColumn) << what;
            EXPECT_LE(int64_t(node.lastColumn), int64_t(page.x + 1) * samples) << what;
            EXPECT_LE(int64_t(page.y) * samples, node.firstRow) << what;
            EXPECT_LE(int64_t(node.lastRow), int64_t(page.y + 1) * samples) << what;
            // No finer level would do: the node's vertex step in texels stays 4 (quads up to
            // 64) or the page is the one level up that holds a 128-quad node.
            const int expected = std::min(node.level + (quads > 64 ? 1 : 0), layout.topLevel);
            EXPECT_EQ(page.level, expected) << what;
        }
    }
}

TEST(TerrainPages, NodeKeysForEachNodeSize) {
    struct Case {
        int quads, level, column, row;
        TexturePageKey page;
    };
    const Case cases[] = {
        {64, 0, 0, 0, {0, 0, 0}},   {64, 0, 5, 3, {0, 5, 3}},   {64, 2, 3, 1, {2, 3, 1}},
        {32, 0, 5, 3, {0, 2, 1}},   {32, 1, 4, 7, {1, 2, 3}},   {32, 3, 1, 0, {3, 0, 0}},
        {128, 0, 5, 3, {1, 5, 3}},  {128, 2, 1, 2, {3, 1, 2}},
    };
    for (const Case& c : cases) {
        ChunkNode node;
        node.level = c.level;
        node.column = c.column;
        node.row = c.row;
        node.firstColumn = (c.column * c.quads) << c.level;
        node.firstRow = (c.row * c.quads) << c.level;
        node.lastColumn = node.firstColumn + (c.quads << c.level);
        node.lastRow = node.firstRow + (c.quads << c.level);
        const TexturePageKey page = nodePageKey(node, nodePageLevel(c.level, c.quads));
        EXPECT_EQ(page, c.page) << describe(node, c.quads) << " got L" << page.level << " (" << page.x << ", "
                                << page.y << ")";
    }
}

TEST(TerrainPages, TexelPixelsFollowTheLevelAndTheDistance) {
    // A level-0 texel is a quarter of a unit: a quarter of pixelsPerUnit at distance 1.
    EXPECT_DOUBLE_EQ(texelPixels(0, 1.0, 800.0), 200.0);
    EXPECT_DOUBLE_EQ(texelPixels(3, 100.0, 800.0), 16.0);
    EXPECT_DOUBLE_EQ(texelPixels(3, 200.0, 800.0), 8.0);
    EXPECT_TRUE(std::isinf(texelPixels(0, 0.0, 800.0)));
}

TEST(TerrainPages, TheCacheBoundHoldsOverALongFlightWithPagesReallyMade) {
    // A 1024-sample map flown across and back low over the ground, looking ahead and a little
    // down, with the viewer's own per-frame calls: lookups of every drawn node's page, then the
    // exchange with the maker. A bound of 24 pages is far less than the flight sees.
    const HeightField field = test_support::mountainField(1024, 1024);
    ChunkedTerrain terrain;
    ASSERT_EQ(buildChunkedTerrain(field, 0, 0, 0, terrain), ChunkedTerrainStatus::Ok);
    const TexturePageLayout layout = texturePageLayout(field.width, field.depth);
    TerrainTextureGenerator generator;
    test_support::addViewerLikeLayers(generator, 16, 16);
    const size_t bound = 24 * kTexturePageBytes;
    TexturePageCache cache(bound, layout.topLevel);
    TexturePageMaker maker(generator, field, TexturePageOptions(), 2);

    std::set<TexturePageKey> asked;
    int exact = 0, frames = 0;
    size_t most = 0;
    for (int pass = 0; pass < 2; ++pass) {
        for (int step = 0; step <= 200; ++step, ++frames) {
            const double along = -480.0 + 960.0 * step / 200.0;
            const double x = pass == 0 ? along : -along, z = pass == 0 ? along * 0.5 : -along * 0.5;
            const double towards = pass == 0 ? 1.0 : -1.0;
            ViewParameters view;
            view.eyeX = x;
            view.eyeY = 30.0;
            view.eyeZ = z;
            view.targetX = x + towards;
            view.targetY = 29.8;
            view.targetZ = z + towards * 0.5;
            view.farPlane = 2000.0;
            const ChunkSelection selection = selectChunksForView(terrain, view, LevelOfDetailParameters());
            ASSERT_FALSE(selection.draws.empty());
            cache.beginFrame();
            for (const ChunkDraw& draw : selection.draws) {
                const TexturePageKey key = pageForNode(terrain.nodes[size_t(draw.node)], terrain.chunkQuads, layout);
                asked.insert(key);
                if (cache.lookup(key).exact()) ++exact;
            }
            maker.exchange(cache);
            // Every fourth frame the makers catch up, as a slower frame rate would let them.
            if (step % 4 == 0) maker.waitUntilIdle();
            ASSERT_LE(cache.bytesHeld(), bound) << "frame " << frames;
            most = std::max(most, cache.bytesHeld());
        }
    }
    // The flight needed more pages than the bound holds, filled it, and drew with its own pages.
    EXPECT_GT(asked.size() * kTexturePageBytes, 2 * bound);
    EXPECT_GT(most, bound - 2 * kTexturePageBytes);
    EXPECT_GT(exact, frames);
}
