// Uncompressed TGA writing and the numbered screenshot files.
#pragma once

#include <cstdint>
#include <vector>

// Result of the writers, with the integer code callers rely on.
enum class TgaWriteStatus : int32_t {
    Ok = 0,
    Failed = -5,   // the file cannot be created, or writing or closing it failed
};

// Encodes width x height pixels of bitsPerPixel bits as a TGA file image: the 18-byte header
// (image type 2 for 24 and 32 bits, 3 otherwise, descriptor 0) and the pixel bytes, R and B
// exchanged for pixels of 3 or more bytes. pixels holds the bottom row first, R, G, B (, A).
// Returns an empty vector for arguments the format cannot carry: width or height outside
// 1..65535, bitsPerPixel outside 8..255, or pixels not exactly width x height x (bitsPerPixel / 8).
std::vector<uint8_t> encodeTga(int width, int height, int bitsPerPixel, const std::vector<uint8_t>& pixels);

// Writes the encoded image to path, replacing any file there. Takes the pixel buffer over.
// Returns Ok, or Failed: arguments encodeTga refuses (no file is touched), the file cannot be
// created, or a write or the close fails (a partial regular file is removed).
TgaWriteStatus writeTga(const char* path, int width, int height, int bitsPerPixel, std::vector<uint8_t> pixels);

// Writes "<prefix><n>.tga" with n = screenshotCount, creating the file exclusively: where that
// name exists already, n moves on until a free name is found, so no earlier file is overwritten.
// screenshotCount, the caller's count of the run's screenshots, ends one past the number tried
// last, so a failed write still uses a number (arguments encodeTga refuses use one too, and
// create nothing). Returns the writer's result; Failed also for a null prefix (no number used)
// or when the numbers run out.
TgaWriteStatus writeNumberedTga(const char* prefix, int& screenshotCount, int width, int height, int bitsPerPixel,
                                std::vector<uint8_t> pixels);
