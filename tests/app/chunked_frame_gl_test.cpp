// The viewer's frame with a named heightmap's chunks, in an offscreen 640 x 480 context: the
// perspective reshape sets reaches the whole map, and drawTerrain, culling with the frustum of
// that perspective and the frame's own look-at, covers the screen as the single list does from the
// same views while drawing only part of the map; with texture pages, every chunk ends up on its own
// page without a frame waiting, and a second context draws the pages the cache kept at once.
#include "app/frame.h"
#include "app/viewer.h"

#include "support/offscreen_framebuffer.h"
#include "support/offscreen_gl.h"
#include "terrain/normals.h"
#include "terrain/terrain_list.h"
#include "terrain/terrain_mesh.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

// Rolling hills with a little noise on top, 0..40 like a rescaled map, with normals.
HeightField hills(int side) {
    HeightField field;
    field.width = side;
    field.depth = side;
    uint32_t state = 12345u;
    for (int row = 0; row < side; ++row) {
        for (int column = 0; column < side; ++column) {
            state = state * 1664525u + 1013904223u;
            const double noise = double(state >> 8) / double(1u << 24);
            const double h = 20.0 + 12.0 * std::sin(column * 0.021) * std::cos(row * 0.017) +
                             6.0 * std::sin(column * 0.09 + row * 0.05) + 0.2 * noise;
            field.heights.push_back(float(h));
        }
    }
    field.normals.resize(size_t(side) * size_t(side));
    computeVertexNormals(field);
    return field;
}

// Pixels still at the clear colour (black).
int backgroundPixels() {
    std::vector<uint8_t> pixels(size_t(kWidth) * kHeight * 4);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    int count = 0;
    for (size_t k = 0; k < pixels.size(); k += 4) count += pixels[k] == 0 && pixels[k + 1] == 0 && pixels[k + 2] == 0;
    return count;
}

struct Eye {
    const char* name;
    float x, y, z;      // y above the ground at (x, z) when aboveGround
    bool aboveGround;
    float yaw, pitch;   // radians, as a drag sets them
};

class ChunkedFrameGl : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_OFFSCREEN_GL(gl_);
        ASSERT_TRUE(bindOffscreenFramebuffer(kWidth, kHeight));
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_CULL_FACE);
    }

    static void place(Camera& camera, const HeightField& field, const Eye& eye) {
        camera.eyeX = eye.x;
        camera.eyeZ = eye.z;
        camera.eyeY = eye.y + (eye.aboveGround ? terrainHeightAt(field, int(eye.x), int(eye.z)) : 0.0f);
        camera.dirX = float(std::sin(double(eye.yaw)) * std::cos(double(eye.pitch)));
        camera.dirY = float(-std::sin(double(eye.pitch)));
        camera.dirZ = float(-std::cos(double(eye.yaw)) * std::cos(double(eye.pitch)));
    }

    // One frame's terrain, as display draws it.
    static int drawnBackground(Viewer& viewer, const Scene& scene) {
        const ViewParameters view = frameView(viewer.camera, viewer.windowSize.aspectRatio, clipPlanes(viewer).farPlane);
        loadFrameView(view);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glColor3f(1, 1, 1);
        drawTerrain(viewer, scene, view);
        return backgroundPixels();
    }

    // The frame drawn again as the builders finish what it asked for, until it asks for nothing
    // more: the picture the view settles on.
    static int settledBackground(Viewer& viewer, const Scene& scene) {
        int background = drawnBackground(viewer, scene);
        for (uint64_t built = 0; built != viewer.chunked.cache->builtCount();) {
            built = viewer.chunked.cache->builtCount();
            viewer.chunked.cache->waitForBuilds();
            background = drawnBackground(viewer, scene);
        }
        return background;
    }

    test_support::OffscreenGl gl_;
};

TEST_F(ChunkedFrameGl, ChunksCoverWhatTheSingleListCoversAndCullTheRest) {
    Viewer viewer;
    viewer.heightField = hills(801);
    Scene scene;
    scene.terrainList = compileTerrainList(viewer.heightField, 0, 0.0f, 0.0f, 0.0f).list;

    // All within 1000 units of the eye, so the default scene's far plane shows the same map.
    const Eye eyes[] = {
        {"start-up eye, along -z", 0.0f, kEyeHeight, 5.0f, true, 0.0f, 0.0f},
        {"above, looking down across the map", 120.0f, 150.0f, 300.0f, false, -0.5f, 0.6f},
        {"low, turned and looking up a little", -200.0f, 3.0f, 150.0f, true, 2.2f, -0.1f},
    };
    std::vector<int> singleListBackground;
    reshape(viewer, kWidth, kHeight);
    for (const Eye& eye : eyes) {
        place(viewer.camera, viewer.heightField, eye);
        singleListBackground.push_back(drawnBackground(viewer, scene));
    }

    ASSERT_EQ(useChunkedTerrain(viewer, false), ChunkedTerrainStatus::Ok);
    const ChunkedTerrain& terrain = viewer.chunked.terrain;
    reshape(viewer, kWidth, kHeight);
    // The projection's far plane is the one that reaches the map's far corner from its near one.
    GLdouble projection[16];
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    const double far = projection[14] / (projection[10] + 1.0);
    EXPECT_NEAR(far, farPlaneForTerrain(terrain), 1e-3 * far);   // from a float matrix
    EXPECT_GT(far, std::sqrt(2.0) * 800.0);
    EXPECT_EQ(clipPlanes(viewer).farPlane, viewer.chunked.farPlane);

    const int64_t wholeMap = int64_t(800) * 800 * 2;
    for (size_t k = 0; k < std::size(eyes); ++k) {
        place(viewer.camera, viewer.heightField, eyes[k]);
        const int background = settledBackground(viewer, Scene{scene.window, 0, 0, 0});
        // Within a pixel's error the silhouettes match: a sliver at most.
        EXPECT_NEAR(background, singleListBackground[size_t(k)], kWidth * kHeight / 200) << eyes[k].name;
        EXPECT_GT(viewer.chunked.lastFrame.chunks, 0) << eyes[k].name;
        EXPECT_LT(viewer.chunked.lastFrame.chunks, int(terrain.nodes.size())) << eyes[k].name;
        EXPECT_LT(viewer.chunked.lastFrame.triangles, wholeMap / 4) << eyes[k].name;
    }
    // The start-up view has sky above the hills (so the comparison measured something).
    EXPECT_GT(singleListBackground[0], kWidth * kHeight / 10);

    // Looking up from above the highest hill, or away from the map from beyond its edge: nothing is drawn.
    const Eye empty[] = {
        {"above every hill, straight up", 0.0f, 45.0f, 5.0f, false, 0.0f, -1.57f},
        {"beyond the south edge, looking south", 0.0f, 60.0f, 700.0f, false, 3.14159f, 0.2f},
    };
    for (const Eye& eye : empty) {
        place(viewer.camera, viewer.heightField, eye);
        EXPECT_EQ(settledBackground(viewer, scene), kWidth * kHeight) << eye.name;
        EXPECT_EQ(viewer.chunked.lastFrame.chunks, 0) << eye.name;
        EXPECT_EQ(viewer.chunked.lastFrame.triangles, 0) << eye.name;
    }
}

// The frame's pixels, RGBA.
std::vector<uint8_t> framePixels() {
    std::vector<uint8_t> pixels(size_t(kWidth) * kHeight * 4);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

bool textureMatrixIsIdentity() {
    GLfloat matrix[16];
    glGetFloatv(GL_TEXTURE_MATRIX, matrix);
    for (int k = 0; k < 16; ++k)
        if (matrix[k] != (k % 5 == 0 ? 1.0f : 0.0f)) return false;
    return true;
}

TEST_F(ChunkedFrameGl, ChunksMoveOntoTheirOwnPagesWithoutWaitingAndANewContextReusesThem) {
    glEnable(GL_TEXTURE_2D);
    Viewer viewer;
    viewer.heightField = hills(801);
    ASSERT_EQ(useChunkedTerrain(viewer, false), ChunkedTerrainStatus::Ok);
    startTexturePages(viewer, 1);
    reshape(viewer, kWidth, kHeight);
    place(viewer.camera, viewer.heightField, {"start-up eye", 0.0f, kEyeHeight, 5.0f, true, 0.0f, 0.0f});
    const Scene first{1, 0, 0, 0};

    // The first frame has no page yet: every chunk on the whole-map texture.
    drawnBackground(viewer, first);
    const PageDrawCounts start = viewer.chunked.lastFramePages;
    EXPECT_EQ(start.wholeMap, viewer.chunked.lastFrame.chunks);
    EXPECT_GT(start.wholeMap, 0);
    EXPECT_TRUE(textureMatrixIsIdentity());
    const std::vector<uint8_t> untextured = framePixels();

    // Frames go on while the makers work; once nothing more is asked for, all are exact.
    bool settled = false;
    for (int frame = 0; frame < 200 && !settled; ++frame) {
        settledBackground(viewer, first);
        viewer.chunked.pageMaker->waitUntilIdle();
        const PageDrawCounts counts = viewer.chunked.lastFramePages;
        settled = counts.exact == viewer.chunked.lastFrame.chunks && counts.ancestor == 0 && counts.wholeMap == 0;
    }
    ASSERT_TRUE(settled) << "exact " << viewer.chunked.lastFramePages.exact << " ancestor "
                         << viewer.chunked.lastFramePages.ancestor << " whole map "
                         << viewer.chunked.lastFramePages.wholeMap << " of " << viewer.chunked.lastFrame.chunks;
    EXPECT_TRUE(textureMatrixIsIdentity());
    const std::vector<uint8_t> paged = framePixels();
    int changed = 0;
    for (size_t k = 0; k < paged.size(); k += 4) changed += paged[k] != untextured[k] || paged[k + 1] != untextured[k + 1];
    EXPECT_GT(changed, kWidth * kHeight / 4) << "the pages did not texture the terrain";

    // A second window's scene set-up (a full-screen mode): textures of its own, the same pages,
    // nothing made again, the same picture at its first frame.
    const size_t held = viewer.chunked.pageCache->bytesHeld();
    startTexturePages(viewer, 2);
    drawnBackground(viewer, Scene{2, 0, 0, 0});
    EXPECT_EQ(viewer.chunked.lastFramePages.exact, viewer.chunked.lastFrame.chunks);
    EXPECT_EQ(viewer.chunked.pageCache->bytesHeld(), held);
    EXPECT_EQ(framePixels(), paged);
}

}  // namespace
