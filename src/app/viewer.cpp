// Callback registration, scene set-up (GL state, texture, terrain list, eye height, light, water)
// and the normal-key callback.
#include "app/viewer.h"

#include "app/camera.h"
#include "app/display_modes.h"
#include "app/frame.h"
#include "terrain/height_field.h"
#include "terrain/terrain_list.h"
#include "terrain/terrain_mesh.h"
#include "texgen/texture_generation.h"
#include "water/water_gl.h"

#include <GL/freeglut.h>

#include <cstdlib>

GLuint terrainList = 0;
GLuint terrainTexture = 0;
WaterSurface water;

namespace {

constexpr unsigned char kEscapeKey = 27;

// Light 0. The position is given under an identity model-view matrix and never again, so the
// light is fixed in eye coordinates, 100 units along the viewer's up axis (w = 1: positional).
constexpr GLfloat kLightAmbient[4] = {0.3f, 0.3f, 0.3f, 1.0f};
constexpr GLfloat kLightDiffuse[4] = {1.0f, 1.0f, 1.0f, 1.0f};
constexpr GLfloat kLightSpecular[4] = {1.0f, 1.0f, 1.0f, 1.0f};
constexpr GLfloat kLightPosition[4] = {0.0f, 100.0f, 0.0f, 1.0f};

}  // namespace

void registerCallbacks() {
    glutIgnoreKeyRepeat(1);
    glutKeyboardFunc(keyboard);
    glutSpecialFunc(specialKeyDown);
    glutSpecialUpFunc(specialKeyUp);
    glutMotionFunc(mouseMotion);
    glutMouseFunc(mouseButton);
    glutDisplayFunc(display);
    glutIdleFunc(display);   // global: frames follow one another whenever the loop is idle
    glutReshapeFunc(reshape);
    initScene();
}

void initScene() {
    // Back faces culled; front faces counter-clockwise (the initial setting).
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_CULL_FACE);

    terrainTexture = generateTerrainTexture(heightField);
    terrainList = buildTerrainList(heightField, terrainTexture, 0.0f, 0.0f, 0.0f);
    camera.eyeY = terrainHeightAt(heightField, 0, 0) + kEyeHeight;

    glLightfv(GL_LIGHT0, GL_AMBIENT, kLightAmbient);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, kLightDiffuse);
    glLightfv(GL_LIGHT0, GL_SPECULAR, kLightSpecular);
    glLightfv(GL_LIGHT0, GL_POSITION, kLightPosition);
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, 1);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);

    initWater(water);

    recordCurrentWindowScene();
}

void keyboard(unsigned char key, int /*x*/, int /*y*/) {
    if (key != kEscapeKey) return;
    // No GL object is released and no further frame is drawn. A full-screen mode is left first
    // so the display gets its own video mode back (the process ending does not restore it).
    if (glutGameModeGet(GLUT_GAME_MODE_ACTIVE) != 0) glutLeaveGameMode();
    freeHeightField(heightField);
    std::exit(0);
}
