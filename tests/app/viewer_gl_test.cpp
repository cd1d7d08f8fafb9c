// A named heightmap's chunks take over only once they are built; a flight starts above the map and
// its clip planes follow the eye. Links the viewer's GL side,
// where the record lives, but needs no context.
#include "app/viewer.h"

#include "app/frame.h"
#include "terrain/normals.h"

#include <gtest/gtest.h>

namespace {

TEST(Viewer, ChunksTakeOverOnlyOnceBuilt) {
    Viewer viewer;
    EXPECT_FALSE(viewer.chunked.active);
    EXPECT_EQ(clipPlanes(viewer).farPlane, 1000.0);   // the default scene's
    // Nothing to build from: the viewer stays on the single list.
    EXPECT_EQ(useChunkedTerrain(viewer, true), ChunkedTerrainStatus::NoField);
    EXPECT_FALSE(viewer.chunked.active);
    EXPECT_FALSE(viewer.chunked.tintLevels);
    EXPECT_EQ(clipPlanes(viewer).farPlane, 1000.0);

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
    EXPECT_EQ(clipPlanes(viewer).farPlane, farPlaneForTerrain(viewer.chunked.terrain));
    EXPECT_GT(clipPlanes(viewer).farPlane, 1500.0);
}

TEST(Viewer, AFlightStartsAboveTheMapAndItsPlanesFollowTheEye) {
    Viewer viewer;
    viewer.heightField.width = 300;
    viewer.heightField.depth = 200;
    for (int sample = 0; sample < 300 * 200; ++sample) viewer.heightField.heights.push_back(float(sample % 97));
    viewer.heightField.normals.resize(300 * 200);
    computeVertexNormals(viewer.heightField);
    viewer.settings.water = true;
    viewer.waterPlacement.level = 150.0f;   // above every sample
    viewer.settings.flySpeed = 42.0f;
    ASSERT_EQ(useChunkedTerrain(viewer, false), ChunkedTerrainStatus::Ok);
    const double diagonalFar = clipPlanes(viewer).farPlane;

    startFlying(viewer);
    EXPECT_TRUE(viewer.camera.timed);
    EXPECT_EQ(viewer.camera.flySpeed, 42.0f);
    EXPECT_GT(viewer.camera.eyeY, 150.0f + kEyeHeight);
    EXPECT_EQ(viewer.camera.eyeZ, 100.0f);   // over the +z edge
    EXPECT_GT(viewer.camera.dirY, -1.0f);
    EXPECT_LT(viewer.camera.dirY, 0.0f);     // looking down across it

    // From 20000 units up the whole map is still within the far plane, and the near plane is out.
    viewer.camera.eyeY = 20000.0f;
    const ClipPlanes high = clipPlanes(viewer);
    EXPECT_GT(high.farPlane, 20000.0);
    EXPECT_GT(high.farPlane, diagonalFar);
    EXPECT_GT(high.nearPlane, 1000.0);
}

}  // namespace
