// PNG heightmaps: decodes PNG file bytes, in memory or read from a file as the decoder goes, into
// a height field's samples with libpng.
// Every colour type and bit depth is read; heights are the stored samples, never gamma- or
// colour-corrected (gAMA, sRGB, iCCP and cHRM are ignored). No GL, no file access, nothing printed.
#pragma once

#include "image/heightmap_status.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

// Largest map accepted by default, 8192 x 8192 samples, the same limit as the TGA path's height field.
constexpr size_t kMaxPngHeightmapSamples = size_t(1) << 26;

// The samples of a decoded heightmap, laid out as the height field wants them.
struct DecodedHeightmap {
    int32_t width = 0;  // samples per row: the picture's width
    int32_t depth = 0;  // number of rows: the picture's height
    // width x depth heights in 0..1. Row 0 is the picture's LAST row (as a bottom-up TGA stores it
    // first); the sample of (column, row) is at row * width + column.
    std::vector<float> heights;
    // width x depth x 3 values in 0..1, R, G, B of sample i at 3i, 3i + 1, 3i + 2; only when the
    // height came from an alpha channel that varies (as a 32-bit TGA map), else empty.
    std::vector<float> colours;
};

// True when the first 8 of size bytes are the PNG signature.
bool hasPngSignature(const uint8_t* bytes, size_t size);

// Decodes size bytes of a PNG file into out. Heights, with D the sample bit depth and M = 2^D - 1:
//  - grey (1, 2, 4, 8 or 16 bits): sample / M;
//  - RGB and palette colours: grey level (0.3 R + 0.59 G) + 0.11 B truncated to an integer, / M
//    (palette entries are 8-bit), which at 8 bits is exactly the 24-bit TGA map's height;
//  - grey+alpha, RGBA, or a palette with tRNS alpha: when alpha differs between pixels, alpha / M,
//    with colours R, G, B (grey repeated) / M; when every pixel has the same alpha, it is ignored
//    and the pixel read as grey or RGB. A tRNS colour key on a grey or RGB picture is ignored.
// All arithmetic in double, each result stored as a float. Interlaced files are read the same.
// Grey and RGB pictures that are not interlaced are decoded a row at a time straight into the
// heights (4 bytes a sample and one row's buffer); the others through one buffer of the whole
// picture's rows beside the heights.
// The sizes are checked from the header before any pixel memory is taken. On any status other
// than Ok, out is left empty (zero sizes, no samples). Returns Ok, NotAnImage (no PNG signature,
// zero bytes included), CutShort (the data ends before IEND, or is too short to hold the pixels
// its header promises), Corrupt (a bad CRC in a critical chunk, bad compressed data, a palette
// index past the palette, zero sizes ...), TooManySamples (more than maxSamples),
// OutOfMemory (the pixels, the heights or libpng's buffers), or Unsupported (a bit depth, colour
// type, compression, filter or interlace method the format does not define).
HeightmapStatus decodePngHeightmap(const uint8_t* bytes, size_t size, DecodedHeightmap& out,
                                   uint64_t maxSamples = kMaxPngHeightmapSamples);

// The same over the size bytes of stream from its current position, read as the decoder goes, so
// that the file's bytes are never all in memory: the same status and samples as decodePngHeightmap
// over those bytes. The stream must be able to seek back over the header (a regular file). A
// stream that ends before size bytes is cut short; bytes after them are never read.
HeightmapStatus decodePngHeightmapStream(std::FILE* stream, uint64_t size, DecodedHeightmap& out,
                                         uint64_t maxSamples = kMaxPngHeightmapSamples);
