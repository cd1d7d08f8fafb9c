// A named heightmap's chunks take over only once they are built. Links the viewer's GL side,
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

}  // namespace
