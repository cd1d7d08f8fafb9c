// Scene set-up (GL state, texture, terrain list, eye height, light, water) and the normal keys.
#include "app/viewer.h"

#include "app/out_of_memory.h"
#include "terrain/terrain_list.h"
#include "terrain/terrain_mesh.h"
#include "texgen/texture_generation.h"
#include "timing/startup_times.h"
#include "water/water_gl.h"

#include <GL/freeglut.h>

#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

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
        making = "the terrain display list";
        const CompiledTerrainList terrain =
            compileTerrainList(viewer.heightField, scene.terrainTexture, 0.0f, 0.0f, 0.0f);
        markStartupPhase("list");
        making = "the terrain texture";
        texture.finish();
        printTrianglesCreated(terrain.triangleCounter);
        scene.terrainList = terrain.list;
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
    } catch (const std::bad_alloc&) {
        exitOutOfMemory(viewer, making);
    }
}

void exitOutOfMemory(Viewer& viewer, const char* what) {
    // As for Esc, a full-screen mode is left first so the display gets its video mode back.
    if (glutGameModeGet(GLUT_GAME_MODE_ACTIVE) != 0) glutLeaveGameMode();
    const std::string line = outOfMemoryLine(what, viewer.heightField.width, viewer.heightField.depth);
    std::fprintf(stderr, "%s\n", line.c_str());
    std::exit(kOutOfMemoryExitStatus);
}

void markFirstFrameDrawn() {
    static bool marked = false;
    if (marked || !startupTimesEnabled()) return;
    marked = true;
    // The swap only queues the frame: wait until it is drawn.
    glFinish();
    markStartupPhase("first-frame");
}

void keyboard(Viewer& viewer, unsigned char key) {
    if (key != kEscapeKey) return;
    // No GL object is released and no further frame is drawn. A full-screen mode is left first
    // so the display gets its own video mode back (the process ending does not restore it).
    if (glutGameModeGet(GLUT_GAME_MODE_ACTIVE) != 0) glutLeaveGameMode();
    freeHeightField(viewer.heightField);
    std::exit(0);
}
