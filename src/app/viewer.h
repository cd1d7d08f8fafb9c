// Callback wiring and scene set-up of the viewer, and the scene objects it owns.
#pragma once

#include "water/water.h"

#include <GL/gl.h>

// Display list of the terrain, from the latest scene set-up; 0 before the first.
extern GLuint terrainList;

// The synthesised terrain texture of the latest scene set-up; 0 before the first.
extern GLuint terrainTexture;

// The viewer's single water sheet.
extern WaterSurface water;

// Registers every callback on the current window (and the global idle callback), then initScene.
void registerCallbacks();

// Sets up the scene in the current rendering context: GL enables, terrain texture, terrain list,
// eye height, light, water; then records the window's GL names.
void initScene();

// GLUT keyboard callback: Esc releases the height field and ends the process with status 0.
void keyboard(unsigned char key, int x, int y);
