// TGA fixtures: an 18-byte header set field by field, followed by the bytes exactly as a file
// stores them, in memory or written to the test's temporary directory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace test_support {

// Header fields of a fixture, set by name: Tga().width(3).depth(16).file(body).
// Defaults: type 2, 1 x 1, 24 bits, no ID, no colour map, descriptor 0 (bottom row first).
class Tga {
public:
    Tga& idLength(uint8_t v) { return put8(0, v); }
    Tga& colourMapType(uint8_t v) { return put8(1, v); }
    Tga& imageType(uint8_t v) { return put8(2, v); }
    Tga& firstEntry(uint16_t v) { return put16(3, v); }
    Tga& mapLength(uint16_t v) { return put16(5, v); }
    Tga& entrySize(uint8_t v) { return put8(7, v); }
    Tga& width(uint16_t v) { return put16(12, v); }
    Tga& height(uint16_t v) { return put16(14, v); }
    Tga& depth(uint8_t v) { return put8(16, v); }
    Tga& descriptor(uint8_t v) { return put8(17, v); }

    // The 18 header bytes followed by body (ID, colour map and pixels as stored).
    std::vector<uint8_t> file(const std::vector<uint8_t>& body = {}) const;

private:
    Tga& put8(size_t offset, uint8_t v);
    Tga& put16(size_t offset, uint16_t v);   // little-endian
    std::vector<uint8_t> bytes_ = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 24, 0};
};

// Writes a heightmap-like fixture to the test's temporary directory: the header of the given
// type, depth and size, then the pixel bytes exactly as given, that is B, G, R (, A) for
// true-colour pixels. Returns the file's path.
std::string writeTgaFixture(const std::string& name, int imageType, int bitsPerPixel, int width, int height,
                            const std::vector<uint8_t>& storedPixels);

}  // namespace test_support
