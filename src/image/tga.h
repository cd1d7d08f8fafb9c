// Uncompressed TGA reading: the heightmap's file format.
// Decoding works over any byte source (a file or a buffer in memory), so tests and fuzzers feed
// fixtures without touching the disk. The reader prints nothing; failures are status codes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// Status codes of a TgaImage.
constexpr int kTgaOk = 0;                // image read
constexpr int kTgaUnsupported = -1;      // type other than 1, 2, 3 (RLE included); zero width or height; < 8 bits per pixel
constexpr int kTgaOutOfMemory = -2;      // the pixel buffer cannot be allocated
constexpr int kTgaColourMapped = -3;     // image type 1
constexpr int kTgaReadError = -4;        // the file ends inside the header, ID, colour map or pixel data, or a read fails
constexpr int kTgaCannotOpen = -5;       // the file cannot be opened (also the writer's "cannot create" code)

struct TgaImage {
    int32_t status = kTgaOk;
    uint8_t imageType = 0;      // header image type; 3 after greyscale conversion
    uint8_t bitsPerPixel = 0;   // header pixel depth; 8 after greyscale conversion
    int32_t width = 0;          // pixels per row (the header's unsigned 16-bit value)
    int32_t height = 0;         // number of rows (the header's unsigned 16-bit value)
    // width x height x (bitsPerPixel / 8) bytes, bottom row first, rows left to right; pixels of
    // 3 or more bytes in R, G, B (, A) order. Null when no buffer was allocated. Owned by the record.
    uint8_t* pixels = nullptr;
};

// Reads the TGA file at path. Returns a new record that the caller releases with freeTga, or null
// only when the record itself cannot be allocated. The record's status says whether it was read.
TgaImage* loadTga(const char* path);

// Same as loadTga over size bytes in memory (the bytes are not kept).
TgaImage* decodeTga(const uint8_t* bytes, size_t size);

// Releases the pixel buffer, then the record. Null does nothing.
void freeTga(TgaImage* image);

// Replaces the pixels of an image of 3 or more bytes per pixel by one grey byte per pixel,
// (0.3 R + 0.59 G) + 0.11 B in double precision, truncated. 8-bit images are left as they are.
// Returns true when the image is now 8 bits per pixel (converted, or already was), false when
// the memory for the grey buffer cannot be obtained (the image is then unchanged) or the image
// has 2 bytes per pixel or fewer but is not 8-bit.
bool convertTgaToGreyscale(TgaImage* image);
