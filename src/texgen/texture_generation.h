// The GL side of the terrain texture: the synthesised image uploaded as a texture object, and
// written to "img.raw".
#pragma once

#include "terrain/height_field.h"
#include "texgen/synthesis.h"
#include "texgen/texture_layers.h"

#include <GL/gl.h>

// The OpenGL name of the synthesised terrain texture; 0 until the first generation.
extern GLuint terrainTexture;

// Builds the six-layer generator, generates a new terrainTexture from the viewer's height
// field, sets linear filtering and writes "img.raw". Needs a current GL context.
void generateTerrainTexture();
