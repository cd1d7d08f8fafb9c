// The viewer's calls into the texture, terrain and image modules that need its state: the
// terrain texture, the terrain list and the screenshot. Each takes what it needs from the
// viewer's record and gives back what the module made.
#pragma once

#include "terrain/height_field.h"

#include <GL/gl.h>

// Synthesises the terrain texture from field as a new texture object in the current context
// (printing the generator's lines and writing "img.raw") and returns its name. The field is only
// read; it is lent to the generator for the call.
GLuint generateSceneTexture(HeightField& field);

// Compiles field into a new display list, unshifted, that binds terrainTexture, prints the
// triangle count and returns the list name. The field is only read; it is lent for the call.
GLuint buildSceneTerrainList(HeightField& field, GLuint terrainTexture);

// Reads width x height pixels at (x, y) of the current window and writes
// "<prefix><screenshotCount>.tga", moving screenshotCount past every number it tried. Returns
// the writer's result.
int saveViewerScreenshot(int& screenshotCount, const char* prefix, int x, int y, int width, int height);
