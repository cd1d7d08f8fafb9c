// Heightmap fixtures for the terrain tests: uncompressed TGA files written byte by byte to the
// test's temporary directory, so each case shows the exact stored pixel bytes.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Writes an 18-byte header (no ID, no colour map, descriptor 0: rows bottom first) and the pixel
// bytes exactly as given, that is B, G, R (, A) for true-colour pixels. Returns the file's path.
inline std::string writeTgaFixture(const std::string& name, int imageType, int bitsPerPixel, int width, int height,
                                   const std::vector<uint8_t>& storedPixels) {
    const std::string path = testing::TempDir() + "terrain_" + name + ".tga";
    std::vector<uint8_t> bytes(18, 0);
    bytes[2] = static_cast<uint8_t>(imageType);
    bytes[12] = static_cast<uint8_t>(width & 0xff);
    bytes[13] = static_cast<uint8_t>((width >> 8) & 0xff);
    bytes[14] = static_cast<uint8_t>(height & 0xff);
    bytes[15] = static_cast<uint8_t>((height >> 8) & 0xff);
    bytes[16] = static_cast<uint8_t>(bitsPerPixel);
    bytes.insert(bytes.end(), storedPixels.begin(), storedPixels.end());
    FILE* file = std::fopen(path.c_str(), "wb");
    EXPECT_NE(file, nullptr) << path;
    if (file != nullptr) {
        EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
        std::fclose(file);
    }
    return path;
}
