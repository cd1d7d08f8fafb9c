// A minimal writer of uncompressed 24-bit BMP files for the default tile images.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace defaultdata {

// Encodes width x height pixels as a "BM" file with the 40-byte info header, 24 bits per pixel,
// no compression. pixels holds R, G, B per pixel, the bottom row first (the order the file
// stores them in, so rows are copied as they are); each file row is padded to 4 bytes and its
// pixels are stored as B, G, R. All header fields are little-endian.
std::vector<uint8_t> encodeBmp24(int width, int height, const std::vector<uint8_t>& pixels);

// Writes bytes to path, replacing any file there. Returns false when creating, writing or
// closing the file fails (a file cut short is removed).
bool writeFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace defaultdata
