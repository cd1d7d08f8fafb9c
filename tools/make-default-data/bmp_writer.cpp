// Encoding of 24-bit BMP files and writing byte buffers to disk.
#include "bmp_writer.h"

#include "image/file_io.h"

namespace defaultdata {

namespace {

void putLittleEndian(std::vector<uint8_t>& bytes, uint32_t value, int byteCount) {
    for (int i = 0; i < byteCount; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

}  // namespace

std::vector<uint8_t> encodeBmp24(int width, int height, const std::vector<uint8_t>& pixels) {
    const uint32_t rowBytes = (static_cast<uint32_t>(width) * 3U + 3U) & ~3U;
    const uint32_t pixelBytes = rowBytes * static_cast<uint32_t>(height);
    constexpr uint32_t kFileHeaderBytes = 14;
    constexpr uint32_t kInfoHeaderBytes = 40;
    std::vector<uint8_t> bytes;
    bytes.reserve(kFileHeaderBytes + kInfoHeaderBytes + pixelBytes);
    // File header: magic, file size, two reserved words, offset of the pixels.
    bytes.push_back('B');
    bytes.push_back('M');
    putLittleEndian(bytes, kFileHeaderBytes + kInfoHeaderBytes + pixelBytes, 4);
    putLittleEndian(bytes, 0, 4);
    putLittleEndian(bytes, kFileHeaderBytes + kInfoHeaderBytes, 4);
    // Info header: size, width, height (positive: bottom row first), planes, bits per pixel,
    // compression (0, none), image size, resolution (2835 pixels per metre, 72 dpi), colours used
    // and important (0: none, no palette).
    putLittleEndian(bytes, kInfoHeaderBytes, 4);
    putLittleEndian(bytes, static_cast<uint32_t>(width), 4);
    putLittleEndian(bytes, static_cast<uint32_t>(height), 4);
    putLittleEndian(bytes, 1, 2);
    putLittleEndian(bytes, 24, 2);
    putLittleEndian(bytes, 0, 4);
    putLittleEndian(bytes, pixelBytes, 4);
    putLittleEndian(bytes, 2835, 4);
    putLittleEndian(bytes, 2835, 4);
    putLittleEndian(bytes, 0, 4);
    putLittleEndian(bytes, 0, 4);
    for (int y = 0; y < height; ++y) {
        const size_t rowStart = static_cast<size_t>(y) * static_cast<size_t>(width) * 3;
        for (int x = 0; x < width; ++x) {
            const size_t pixel = rowStart + static_cast<size_t>(x) * 3;
            bytes.push_back(pixels[pixel + 2]);
            bytes.push_back(pixels[pixel + 1]);
            bytes.push_back(pixels[pixel]);
        }
        for (uint32_t pad = static_cast<uint32_t>(width) * 3U; pad < rowBytes; ++pad) bytes.push_back(0);
    }
    return bytes;
}

bool writeFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    return writeWholeFile(path.c_str(), CreateMode::Replace, {{bytes.data(), bytes.size()}}).ok();
}

}  // namespace defaultdata
