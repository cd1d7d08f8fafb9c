// The viewer record starts in the state the run begins with; a named heightmap's chunks take
// over only once they are built.
#include "app/viewer.h"

#include "app/frame.h"
#include "terrain/normals.h"

#include <gtest/gtest.h>

namespace {

TEST(Viewer, StartsWithNoFieldNoScenesNoQueuedKeysEmptyTextsAndTheFirstGameModeString) {
    const Viewer viewer;
    EXPECT_FALSE(viewer.heightField.loaded());
    EXPECT_EQ(viewer.windowWidth, 0);
    EXPECT_EQ(viewer.windowHeight, 0);
    EXPECT_EQ(viewer.aspectRatio, 0.0f);
    EXPECT_EQ(viewer.frameCount, 0);
    EXPECT_EQ(viewer.lastFpsTime, 0);
    EXPECT_STREQ(viewer.fpsText, "");
    EXPECT_STREQ(viewer.statusText, "");
    EXPECT_STREQ(viewer.gameModeString, "640x480");
    EXPECT_EQ(viewer.startupWindow, 0);
    EXPECT_EQ(viewer.displayedWindow, 0);
    EXPECT_FALSE(viewer.startupGeometry.saved);
    EXPECT_FALSE(viewer.focusBeforeGameMode.known);
    EXPECT_TRUE(viewer.queuedKeys.empty());
    EXPECT_FALSE(viewer.keyRepeatsArePresses);
    EXPECT_EQ(viewer.screenshotCount, 0);
    EXPECT_EQ(viewer.scenes.find(0), nullptr);
}

TEST(Viewer, ChunksTakeOverOnlyOnceBuilt) {
    Viewer viewer;
    EXPECT_FALSE(viewer.chunked.active);
    EXPECT_EQ(farPlane(viewer), 1000.0);   // the default scene's
    // Nothing to build from: the viewer stays on the single list.
    EXPECT_EQ(useChunkedTerrain(viewer, true), ChunkedTerrainStatus::NoField);
    EXPECT_FALSE(viewer.chunked.active);
    EXPECT_FALSE(viewer.chunked.tintLevels);
    EXPECT_EQ(farPlane(viewer), 1000.0);

    // A long map: 1500 samples along x, so the far plane has to reach beyond 1000.
    viewer.heightField.width = 1500;
    viewer.heightField.depth = 3;
    viewer.heightField.heights.assign(4500, 1.0f);
    viewer.heightField.normals.resize(4500);
    computeVertexNormals(viewer.heightField);
    ASSERT_EQ(useChunkedTerrain(viewer, true), ChunkedTerrainStatus::Ok);
    EXPECT_TRUE(viewer.chunked.active);
    EXPECT_TRUE(viewer.chunked.tintLevels);
    EXPECT_EQ(viewer.chunked.terrain.singleListTriangleCounter, 2 * 3 + 4 + 2 * 1500 * 2);
    EXPECT_EQ(farPlane(viewer), farPlaneForTerrain(viewer.chunked.terrain));
    EXPECT_GT(farPlane(viewer), 1500.0);
}

}  // namespace
