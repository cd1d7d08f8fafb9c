// TGA fixture bytes and files.
#include "support/tga_builder.h"

#include "support/file_bytes.h"

#include <gtest/gtest.h>

namespace test_support {

// Builds a TGA image by patching a default header and appending the body unchanged. The named
// setters go through put8 and put16, which return the builder so calls can be chained. Nothing
// checks that the body fits the header, so a fixture may disagree with itself on purpose.
std::vector<uint8_t> Tga::file(const std::vector<uint8_t>& body) const {
    std::vector<uint8_t> all = bytes_;
    all.insert(all.end(), body.begin(), body.end());
    return all;
}

Tga& Tga::put8(size_t offset, uint8_t v) {
    bytes_[offset] = v;
    return *this;
}

Tga& Tga::put16(size_t offset, uint16_t v) {
    // Low byte first: 300 (0x012C) is stored as 0x2C, 0x01.
    bytes_[offset] = static_cast<uint8_t>(v & 0xFF);
    bytes_[offset + 1] = static_cast<uint8_t>(v >> 8);
    return *this;
}

std::string writeTgaFixture(const std::string& name, int imageType, int bitsPerPixel, int width, int height,
                            const std::vector<uint8_t>& storedPixels) {
    const std::string path = testing::TempDir() + "terrain_" + name + ".tga";
    // The casts keep only the low bits, so a width of 65537 would be stored as 1.
    const std::vector<uint8_t> bytes = Tga()
                                           .imageType(static_cast<uint8_t>(imageType))
                                           .width(static_cast<uint16_t>(width))
                                           .height(static_cast<uint16_t>(height))
                                           .depth(static_cast<uint8_t>(bitsPerPixel))
                                           .file(storedPixels);
    writeFile(path, bytes);
    return path;
}

}  // namespace test_support
