// The node arrays' cache without a window, driven as the frame drives it: the first frame draws
// the kept top levels and asks for their children, later frames draw those; the bytes stay
// within the limit over a long flight; and what is drawn does not depend on the builders' threads.
#include "terrain/chunk_cache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

HeightField hills(int side) {
    HeightField field;
    field.width = side;
    field.depth = side;
    uint32_t state = 4242u;
    for (int row = 0; row < side; ++row) {
        for (int column = 0; column < side; ++column) {
            state = state * 1664525u + 1013904223u;
            field.heights.push_back(float(20.0 + 15.0 * std::sin(column * 0.06) * std::cos(row * 0.045)) +
                                    0.5f * float(state >> 8) / float(1u << 24));
        }
    }
    return field;
}

ViewParameters eyeAt(double x, double y, double z, double yaw) {
    ViewParameters view;
    view.eyeX = x;
    view.eyeY = y;
    view.eyeZ = z;
    view.targetX = x + std::sin(yaw);
    view.targetY = y - 0.3;
    view.targetZ = z - std::cos(yaw);
    view.farPlane = 2000.0;
    return view;
}

// One frame as drawTerrain runs it, without the drawing: what the builders finished is taken in,
// the ready nodes selected, the rest asked for.
ChunkSelection frame(const ChunkedTerrain& terrain, ChunkCache& cache, const ViewParameters& view) {
    cache.collectFinished();
    const ChunkSelection selection =
        selectChunksForView(terrain, view, LevelOfDetailParameters(), [&cache](int node) { return cache.find(node); });
    cache.request(selection.wanted);
    cache.endFrame();
    return selection;
}

std::vector<int> nodesOf(const ChunkSelection& selection) {
    std::vector<int> nodes;
    for (const ChunkDraw& draw : selection.draws) nodes.push_back(draw.node);
    return nodes;
}

TEST(ChunkCache, FirstFrameDrawsTheKeptLevelsAndLaterFramesTheirChildren) {
    const HeightField field = hills(257);
    ChunkedTerrain terrain;
    ASSERT_EQ(buildChunkedTerrain(field, 0, 0, 0, terrain, 8), ChunkedTerrainStatus::Ok);
    ASSERT_EQ(terrain.levelCount, 6);
    ChunkCache cache(terrain);
    ASSERT_TRUE(cache.buildKeptLevels());
    EXPECT_EQ(cache.readyCount(), size_t(1 + 4 + 16));

    const ViewParameters view = eyeAt(-100, 45, 100, 0.8);
    const ChunkSelection first = frame(terrain, cache, view);
    ASSERT_FALSE(first.draws.empty());
    for (const ChunkDraw& draw : first.draws) {
        EXPECT_GE(terrain.nodes[size_t(draw.node)].level, terrain.levelCount - kKeptChunkLevels);
        EXPECT_NE(draw.vertices, nullptr);
    }
    ASSERT_FALSE(first.wanted.empty());

    // Each frame after the builds refines further, until it draws what every node ready would.
    const std::vector<int> everything = nodesOf(selectChunksForView(terrain, view, LevelOfDetailParameters()));
    ChunkSelection latest = first;
    int frames = 0;
    while (!latest.wanted.empty()) {
        ASSERT_LT(++frames, terrain.levelCount) << "each frame should bring in a level";
        cache.waitForBuilds();
        const ChunkSelection next = frame(terrain, cache, view);
        EXPECT_GT(next.draws.size(), latest.draws.size());
        latest = next;
    }
    EXPECT_EQ(nodesOf(latest), everything);
    for (const ChunkDraw& draw : latest.draws) {
        ChunkVertices expected;
        chunkVertices(terrain, draw.node, expected);
        EXPECT_EQ(draw.vertices->vertices, expected.vertices) << "node " << draw.node;
    }
}

// Low along a winding path across the map and back.
ViewParameters flightStep(int step, int steps) {
    const double t = double(step) / double(steps);
    return eyeAt(-230 + 460 * t, 40 + 10 * std::sin(9 * t), 180 * std::sin(5 * t), 1.3 + 3 * t);
}

// A long flight over the map at a limit of twice what its busiest frame draws (a frame can also
// hold the children of a node it draws in their stead): the kept bytes never pass it, the least
// recently used go, and the frames drawn are the same whatever the number of builders.
TEST(ChunkCache, StaysWithinItsBytesOverALongFlightWhateverTheThreads) {
    const HeightField field = hills(513);
    ChunkedTerrain terrain;
    ASSERT_EQ(buildChunkedTerrain(field, 0, 0, 0, terrain, 16), ChunkedTerrainStatus::Ok);
    constexpr int kSteps = 240;
    size_t busiest = 0;
    for (int step = 0; step < kSteps; ++step) {
        size_t bytes = 0;
        for (const ChunkDraw& draw : selectChunksForView(terrain, flightStep(step, kSteps), LevelOfDetailParameters()).draws) {
            ChunkVertices vertices;
            chunkVertices(terrain, draw.node, vertices);
            bytes += vertices.bytes();
        }
        busiest = std::max(busiest, bytes);
    }
    size_t keptLevels = 0;
    {
        ChunkCache cache(terrain, 0, 0);
        ASSERT_TRUE(cache.buildKeptLevels());
        keptLevels = cache.bytes();
    }
    const size_t limit = keptLevels + 2 * busiest;
    std::vector<std::vector<int>> drawn[2];
    uint64_t built = 0;
    const unsigned threads[2] = {1, 5};
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(testing::Message() << threads[run] << " builder threads");
        ChunkCache cache(terrain, limit, threads[run]);
        ASSERT_TRUE(cache.buildKeptLevels());
        for (int step = 0; step < kSteps; ++step) {
            drawn[run].push_back(nodesOf(frame(terrain, cache, flightStep(step, kSteps))));
            ASSERT_LE(cache.bytes(), limit) << "step " << step;
            cache.waitForBuilds();
        }
        built = cache.builtCount();
    }
    EXPECT_EQ(drawn[0], drawn[1]);
    // More was built than the limit holds: the flight did drop arrays.
    ChunkVertices full;
    chunkVertices(terrain, 0, full);
    EXPECT_GT(double(built) * double(full.bytes()), double(limit));
}

}  // namespace
