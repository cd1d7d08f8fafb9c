// How a PNG heightmap's decoded pixels become heights (and colours): the layout of the picture
// as the decoder found it, and the conversion of rows of it. No libpng call: the decoder in
// png_heightmap.cpp reads the pixels and hands them over.
#pragma once

#include "image/heightmap_status.h"
#include "image/png_heightmap.h"

#include <png.h>

#include <cstddef>
#include <cstdint>
#include <vector>

// The picture's layout, filled by the decoder's header phase. Trivially destructible: the decoder
// keeps it where libpng's jumps may pass.
struct PngPixelLayout {
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bitDepth = 0;
    int colourType = 0;
    png_color palette[256] = {};
    int paletteSize = 0;
    png_byte paletteAlpha[256] = {};  // tRNS alpha per palette index; 255 past the tRNS entries
};

// Channels per pixel of a colour type as stored (a palette index counts as one), or 0 for a
// colour type PNG does not define.
int storedChannels(int colourType);

// The heights of count pixels of a picture that is no palette, any alpha ignored: the grey sample,
// or the grey level of R, G, B, over the largest sample. Pixels as libpng delivers them (one byte
// a sample below 8 bits, 16-bit samples big-endian). Allocates nothing.
void convertRow(const PngPixelLayout& layout, const uint8_t* pixels, size_t count, float* heights);

// Turns the whole decoded picture (bottom row first) into heights, and into colours where an
// alpha that varies holds the heights. Corrupt for a palette index past the palette. May throw
// std::bad_alloc.
HeightmapStatus makeHeights(const PngPixelLayout& layout, const std::vector<uint8_t>& pixels, DecodedHeightmap& out);
