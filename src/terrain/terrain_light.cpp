// The terrain's light.
#include "terrain/terrain_light.h"

#include <GL/gl.h>

namespace {

constexpr GLfloat kLightAmbient[4] = {0.3f, 0.3f, 0.3f, 1.0f};
constexpr GLfloat kLightDiffuse[4] = {1.0f, 1.0f, 1.0f, 1.0f};
constexpr GLfloat kLightSpecular[4] = {1.0f, 1.0f, 1.0f, 1.0f};
constexpr GLfloat kLightPosition[4] = {0.0f, 100.0f, 0.0f, 1.0f};

}  // namespace

void setUpTerrainLight() {
    glLightfv(GL_LIGHT0, GL_AMBIENT, kLightAmbient);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, kLightDiffuse);
    glLightfv(GL_LIGHT0, GL_SPECULAR, kLightSpecular);
    // GL transforms the position by the model-view matrix current at this call and keeps the
    // result in eye coordinates, so that matrix must be set beforehand; changing it later does not
    // move the light.
    glLightfv(GL_LIGHT0, GL_POSITION, kLightPosition);
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, 1);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
}

void placeTerrainSun(float towardsX, float towardsY, float towardsZ) {
    const GLfloat position[4] = {towardsX, towardsY, towardsZ, 0.0f};
    glLightfv(GL_LIGHT0, GL_POSITION, position);
}

void setUpTerrainSunLight() {
    // Also puts the positional light back, so placeTerrainSun has to be called after this
    // function, not before.
    setUpTerrainLight();
    constexpr GLfloat kSunDiffuse[4] = {0.75f, 0.75f, 0.75f, 1.0f};
    constexpr GLfloat kGroundAmbient[4] = {0.8f, 0.8f, 0.8f, 1.0f};
    glLightfv(GL_LIGHT0, GL_DIFFUSE, kSunDiffuse);
    // With GL's default global ambient of 0.2, an unlit slope gets (0.2 + 0.3) x 0.8 = 0.4.
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, kGroundAmbient);
}
