// The GL side of the image module: decoded images handed to OpenGL as texture objects.
#pragma once

#include <GL/gl.h>

#include <cstdint>
#include <string>

// Empty when a width x height image fits in a texture of at most maxTextureSize texels a side
// (the GL_MAX_TEXTURE_SIZE of the context); otherwise why it does not, the text of the one
// "Error:" line that refuses it. Plain code: the limit is passed in.
std::string textureSizeProblem(int width, int height, int maxTextureSize);

// Pushes the client pixel-store state and sets the unpack state for rows of exactly 3 x width
// bytes: alignment 1, no row length, skips or byte swapping. glPopClientAttrib restores the
// caller's state. Needs a current GL context.
void pushTightRgbUnpack();

// Binds textureName to GL_TEXTURE_2D, sets linear magnification and minification (no mipmaps,
// wrap modes left at their defaults) and uploads width x height pixels of R, G, B bytes as level 0,
// three components, no border. Rows are exactly 3 x width bytes, the first row the one at t = 0;
// the unpack state is pinned for the upload (alignment 1, no row length or skips) and restored
// afterwards, so any width is read right and the caller's pixel-store state stays as it was.
// An image larger than the context's GL_MAX_TEXTURE_SIZE is refused with one line
// "Error: <textureSizeProblem>" on standard error; nothing is bound or uploaded then, and the
// result is false. Every texture of the viewer, tile or synthesised, goes through here. Needs a
// current GL context.
bool uploadRgbTexture(GLuint textureName, int width, int height, const uint8_t* pixels);

// Enables GL_TEXTURE_2D and binds textureName; loads path with loadBmpImage (its "Error:" line, if
// any, printed on standard error) and, when an image was
// decoded that a texture can hold, generates a new texture name into textureName (the one held
// before is not deleted) and uploads the image into it. Returns true when an image was handed to
// GL, false otherwise (textureName then unchanged, still bound; an image too large for a texture
// gets uploadRgbTexture's "Error:" line). Needs a current GL context.
bool loadBmpTexture(const char* path, GLuint& textureName);
