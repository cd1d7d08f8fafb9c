// Scene set-up (GL state, texture, terrain list, eye height, light, water) and the normal keys.
#include "app/viewer.h"

#include "app/out_of_memory.h"
#include "app/test_hooks.h"
#include "terrain/terrain_list.h"
#include "terrain/terrain_mesh.h"
#include "texgen/texture_generation.h"
#include "timing/startup_times.h"
#include "water/water_gl.h"

#include <GL/freeglut.h>

#include <cstdio>
#include <cstdlib>
#include <new>
#include <optional>
#include <string>
#include <utility>

namespace {

constexpr unsigned char kEscapeKey = 27;

// Light 0. The position is given under an identity model-view matrix and never again, so the
// light is fixed in eye coordinates, 100 units along the viewer's up axis (w = 1: positional).
constexpr GLfloat kLightAmbient[4] = {0.3f, 0.3f, 0.3f, 1.0f};
constexpr GLfloat kLightDiffuse[4] = {1.0f, 1.0f, 1.0f, 1.0f};
constexpr GLfloat kLightSpecular[4] = {1.0f, 1.0f, 1.0f, 1.0f};
constexpr GLfloat kLightPosition[4] = {0.0f, 100.0f, 0.0f, 1.0f};

}  // namespace

void initScene(Viewer& viewer) {
    // What the set-up is making at each moment, for the line when its memory runs out.
    const char* making = "the scene";
    try {
        // Back faces culled; front faces counter-clockwise (the initial setting).
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_TEXTURE_2D);
        glEnable(GL_CULL_FACE);

        Scene& scene = viewer.scenes.startScene(glutGetWindow());
        // The texture's tiles, image and "img.raw" are made on a thread of their own while this
        // one compiles the terrain list, which binds the texture by name; the upload follows. The
        // list's line is printed last, so the console reads as if one came after the other.
        making = "the terrain texture";
        TerrainTextureJob texture(viewer.heightField, viewer.textureSampling, viewer.textureImage,
                                  viewer.settings.texturesFolder);
        scene.terrainTexture = texture.name();
        int triangleCounter = 0;
        if (viewer.chunked.active) {
            // The chunks were built once, outside any context; this context only needs its
            // texture. The line reports the figure the single list would have printed.
            triangleCounter = viewer.chunked.terrain.singleListTriangleCounter;
        } else {
            making = "the terrain display list";
            const CompiledTerrainList terrain =
                compileTerrainList(viewer.heightField, scene.terrainTexture, 0.0f, 0.0f, 0.0f);
            markStartupPhase("list");
            scene.terrainList = terrain.list;
            triangleCounter = terrain.triangleCounter;
        }
        making = "the terrain texture";
        texture.finish();
        printTrianglesCreated(triangleCounter);
        viewer.camera.eyeY = terrainHeightAt(viewer.heightField, 0, 0) + kEyeHeight;

        glLightfv(GL_LIGHT0, GL_AMBIENT, kLightAmbient);
        glLightfv(GL_LIGHT0, GL_DIFFUSE, kLightDiffuse);
        glLightfv(GL_LIGHT0, GL_SPECULAR, kLightSpecular);
        glLightfv(GL_LIGHT0, GL_POSITION, kLightPosition);
        glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, 1);
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);

        making = "the water";
        initWater(viewer.water, viewer.settings.texturesFolder);
        scene.waterTexture = viewer.water.texture;
        markStartupPhase("water");

        // Only under the end-to-end tests' hook; otherwise the initial black stays.
        if (const std::optional<ClearColour> clear = testClearColour()) {
            glClearColor(clear->red, clear->green, clear->blue, 1.0f);
        }
    } catch (const std::bad_alloc&) {
        exitOutOfMemory(viewer, making);
    }
}

void exitOutOfMemory(Viewer& viewer, const char* what) {
    // As for Esc, a full-screen mode is left first so the display gets its video mode back.
    leaveGameModeToQuit(viewer);
    const std::string line = outOfMemoryLine(what, viewer.heightField.width, viewer.heightField.depth);
    std::fprintf(stderr, "%s\n", line.c_str());
    std::exit(kExitFailure);
}

void markFirstFrameDrawn() {
    static bool marked = false;
    if (marked || !startupTimesEnabled()) return;
    marked = true;
    // The swap only queues the frame: wait until it is drawn.
    glFinish();
    markStartupPhase("first-frame");
}

ChunkedTerrainStatus useChunkedTerrain(Viewer& viewer, bool tintLevels) {
    ChunkedTerrain terrain;
    const ChunkedTerrainStatus status = buildChunkedTerrain(viewer.heightField, 0.0f, 0.0f, 0.0f, terrain);
    if (status != ChunkedTerrainStatus::Ok) return status;
    viewer.chunked.terrain = std::move(terrain);
    viewer.chunked.farPlane = farPlaneForTerrain(viewer.chunked.terrain);
    viewer.chunked.tintLevels = tintLevels;
    viewer.chunked.active = true;
    return status;
}

void keyboard(Viewer& viewer, unsigned char key) {
    if (key != kEscapeKey) return;
    // Function keys pressed before it are acted on first: Esc then waits its turn.
    if (!viewer.queuedKeys.empty()) {
        viewer.queuedKeys.push_back({false, key});
        return;
    }
    quitViewer(viewer);
}

void quitViewer(Viewer& viewer) {
    // No GL object is released and no further frame is drawn. A full-screen mode is left first
    // so the display gets its own video mode back (the process ending does not restore it).
    leaveGameModeToQuit(viewer);
    freeHeightField(viewer.heightField);
    std::exit(0);
}
