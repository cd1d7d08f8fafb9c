// Synthesis of the 1024 x 1024 terrain texture from the height field, and its upload.
#pragma once

#include "terrain/height_field.h"
#include "texgen/texture_layers.h"

#include <GL/gl.h>

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr int kTerrainTextureSize = 1024;                                   // texels per side
constexpr size_t kTerrainTextureBytes = size_t(kTerrainTextureSize) * kTerrainTextureSize * 3;  // 3,145,728

// The OpenGL name of the synthesised terrain texture; 0 until the first generation.
extern GLuint terrainTexture;

// Height of the field at sample position (x, y), wrapped at the edges, bilinear, a quarter of
// the interpolated height (0..10 for heights of 0..40).
float sampleHeightWrapped(const HeightField& field, float x, float y);
float sampleHeightWrapped(float x, float y);   // over the viewer's heightField

// The texture bytes (row 0 first, R, G, B per texel) for the field and the generator's layers,
// over origin (originX, originY), computed on threadCount threads (0: all hardware threads).
// The bytes do not depend on threadCount. No GL. Normalises textureLightDirection first.
std::vector<uint8_t> synthesizeTerrainTexture(const TerrainTextureGenerator& generator, const HeightField& field,
                                              float originX, float originY, unsigned threadCount = 0);

// Builds the six-layer generator, generates a new terrainTexture from the viewer's height
// field, sets linear filtering and writes "img.raw". Needs a current GL context.
void generateTerrainTexture();
