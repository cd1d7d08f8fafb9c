// A direct, unoptimised rendering of the texel rule and the generation loop (trigonometry per
// layer per texel, a remainder per height read): the yardstick the fast synthesis must match
// byte for byte in the tests, and the baseline of the synthesis benchmark.
#pragma once

#include "image/bmp.h"
#include "math/vec3.h"
#include "terrain/height_field.h"
#include "texgen/texture_layers.h"

#include <cstdint>
#include <vector>

namespace literal {

// The normalised height of grid point (column, row), indices wrapped around the field.
float heightAt(const HeightField& field, int column, int row);

// The wrapped bilinear sampler: a quarter of the interpolated height.
float sampleHeight(const HeightField& field, float x, float y);

// Degrees to radians with the rule's pi, 3.14159256.
float radians(float degrees);

// The tile pixel at (X mod sizeX, Y mod sizeY), taken round to 0..size - 1, as three floats on 0..1.
void readTile(const RgbImage& tile, int X, int Y, float& red, float& green, float& blue);

// Colour of one texel, R + 256 G + 65536 B; the tiles read at (int(x) + tileShiftX,
// int(y) + tileShiftY).
uint32_t shade(const std::vector<TextureLayer>& layers, float height, const Vec3& n, float x, float y,
               const Vec3& light, int tileShiftX = 0, int tileShiftY = 0);

// Texel (i, j) of the generation over field from origin (originX, originY), as R + 256 G + 65536 B,
// the tiles shifted as shade shifts them.
uint32_t texel(const std::vector<TextureLayer>& layers, const HeightField& field, float originX, float originY,
               int i, int j, const Vec3& light, int tileShiftX = 0, int tileShiftY = 0);

// The same with the field sampled every stepX along its columns and stepY along its rows, at
// x = originX + j stepX, y = originY + i stepY, the texel normal's neighbours one step away and its
// tangents (0, hU - hD, 2 stepY) and (2 stepX, hL - hR, 0); the tiles still at
// (originX + j / 4, originY + i / 4), shifted as shade shifts them. The heights may be any floats
// (a 16-bit map's included).
uint32_t texel(const std::vector<TextureLayer>& layers, const HeightField& field, float originX, float originY,
               float stepX, float stepY, int i, int j, const Vec3& light, int tileShiftX = 0, int tileShiftY = 0);

}  // namespace literal
