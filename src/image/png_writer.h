// PNG encoding of 8-bit RGB images, over a byte buffer (libpng).
#pragma once

#include <cstdint>
#include <vector>

// Encodes width x height pixels of R, G, B bytes (rows top first, each row exactly 3 x width
// bytes, no padding) as a non-interlaced 8-bit RGB PNG file image. Returns the file's bytes, or
// an empty vector when rgb is null, a size is below 1 or beyond what PNG and libpng's limits
// carry, or memory runs out. Nothing is printed.
std::vector<uint8_t> encodePngRgb8(int width, int height, const uint8_t* rgb);
