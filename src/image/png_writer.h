// PNG writing: 8-bit RGB pictures encoded into PNG file bytes in memory with libpng.
#pragma once

#include <cstdint>
#include <vector>

// Encodes width x height RGB pixels as an 8-bit RGB PNG (not interlaced). rgb holds height rows of
// width x 3 bytes, R, G, B, with no gap between rows; its FIRST row is the TOP of the picture, as
// PNG stores it. Returns the file's bytes, or an empty vector when width or height is below 1,
// rgb is null, the picture is over 2^31 - 1 bytes, or libpng or the memory fails.
std::vector<uint8_t> encodePngRgb8(int width, int height, const uint8_t* rgb);
