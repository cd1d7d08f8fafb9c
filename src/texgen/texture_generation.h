// The GL side of the terrain texture: the synthesised image uploaded as a texture object, and
// written to "img.raw".
#pragma once

#include "terrain/height_field.h"
#include "texgen/synthesis.h"
#include "texgen/texture_layers.h"

#include <GL/gl.h>

#include <string>

// Binds textureName, prints "Creating/Generating texture ... \n", synthesises the 1024 x 1024
// texture from the generator's layers and field over origin (originX, originY) on all hardware
// threads, uploads it with linear filtering and writes "img.raw". GL is only called on the calling
// thread. A file that cannot be written is reported in one line on standard error; the upload does
// not depend on it. Needs a current GL context.
void generate(const TerrainTextureGenerator& generator, GLuint textureName, const HeightField& field,
              float originX, float originY);

// The same with the given sampling (fittedTextureSampling for a named map), synthesised into image,
// a buffer the caller may keep from one scene set-up to the next so that its pages are mapped
// once. The default sampling gives the bytes of the call above.
void generate(const TerrainTextureGenerator& generator, GLuint textureName, const HeightField& field,
              const TextureSampling& sampling, TextureBytes& image);

// Builds the six-layer generator (tiles from "textures/"), generates a new texture name, fills it
// from field as generate does and returns the name, which stays bound. Needs a current GL context.
GLuint generateTerrainTexture(const HeightField& field);

// The same with the given sampling, into the caller's image buffer (see generate), with the tiles
// read from texturesFolder (a folder path ending in '/').
GLuint generateTerrainTexture(const HeightField& field, const TextureSampling& sampling, TextureBytes& image,
                              const std::string& texturesFolder = kDefaultTexturesFolder);
