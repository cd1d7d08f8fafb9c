// BMP fixtures built in memory from header fields, so each decoder case is a small fixture.
// Fields are written as given, so malformed files are easy to make.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace test_support {

using Colour = std::array<uint8_t, 3>;  // R, G, B

struct BmpFixture {
    bool fileHeader = true;        // "BM" and the 14-byte file header, else a bare bitmap
    uint32_t headerSize = 40;      // 12 writes a core header; anything else an info header padded to size
    int32_t width = 1;
    int32_t height = 1;
    uint16_t bits = 24;
    uint32_t compression = 0;
    uint32_t colourCount = 0;      // the info header's colour count
    std::vector<Colour> palette;   // written after the header (and masks): 3 bytes per entry after a core header, 4 after others
    std::vector<uint32_t> masks;   // written right after the header when not empty
    std::vector<uint8_t> pixels;   // pixel data exactly as stored
    int64_t offsetAdjust = 0;      // added to the file header's pixel offset

    // "BM" and the file header (or none), the header, masks, palette and pixels.
    std::vector<uint8_t> bytes() const;
};

// Concatenates stored rows, each padded with zeros to a multiple of 4 bytes.
std::vector<uint8_t> paddedRows(const std::vector<std::vector<uint8_t>>& rows);

}  // namespace test_support
