// The GL side of the image module: decoded images handed to OpenGL as texture objects.
#pragma once

#include <GL/gl.h>

#include <cstdint>

// Binds textureName to GL_TEXTURE_2D, sets linear magnification and minification (no mipmaps,
// wrap modes left at their defaults) and uploads width x height pixels of R, G, B bytes as level 0,
// three components, no border. Rows are exactly 3 x width bytes, the first row the one at t = 0;
// the unpack state is pinned for the upload (alignment 1, no row length or skips) and restored
// afterwards, so any width is read right and the caller's pixel-store state stays as it was.
// Every texture of the viewer, tile or synthesised, goes through here. Needs a current GL context.
void uploadRgbTexture(GLuint textureName, int width, int height, const uint8_t* pixels);

// Enables GL_TEXTURE_2D and binds textureName; loads path with loadBmpImage and, when an image was
// decoded, generates a new texture name into textureName (the one held before is not deleted) and
// uploads the image into it. Returns true when an image was handed to GL, false otherwise
// (textureName then unchanged, still bound). Needs a current GL context.
bool loadBmpTexture(const char* path, GLuint& textureName);
