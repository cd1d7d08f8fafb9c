// TGA writer: the 18-byte header and uncompressed pixels, plus the numbered screenshot files.
#include "image/tga_writer.h"

#include "image/file_io.h"

#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <utility>

namespace {

constexpr size_t kHeaderBytes = 18;

bool argumentsFit(int width, int height, int bitsPerPixel, size_t pixelBytes) {
    if (width < 1 || width > 65535 || height < 1 || height > 65535) return false;
    if (bitsPerPixel < 8 || bitsPerPixel > 255) return false;
    const uint64_t expected = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) *
                              static_cast<uint64_t>(bitsPerPixel / 8);
    return expected == pixelBytes;
}

// No ID, no colour map, origin (0, 0), descriptor 0: lower-left origin, no attribute bits.
// 16-bit fields little-endian.
std::array<uint8_t, kHeaderBytes> encodeHeader(int width, int height, int bitsPerPixel) {
    std::array<uint8_t, kHeaderBytes> header{};
    header[2] = (bitsPerPixel == 24 || bitsPerPixel == 32) ? 2 : 3;
    header[12] = static_cast<uint8_t>(width & 0xFF);
    header[13] = static_cast<uint8_t>(width >> 8);
    header[14] = static_cast<uint8_t>(height & 0xFF);
    header[15] = static_cast<uint8_t>(height >> 8);
    header[16] = static_cast<uint8_t>(bitsPerPixel);
    return header;
}

// R, G, B (, A) in memory; B, G, R (, A) in the file. Pixels of 1 or 2 bytes are left alone.
void exchangeRedAndBlue(uint8_t* pixels, size_t size, int bitsPerPixel) {
    const size_t bytesPerPixel = static_cast<size_t>(bitsPerPixel / 8);
    if (bytesPerPixel < 3) return;
    for (size_t k = 0; k < size; k += bytesPerPixel) std::swap(pixels[k], pixels[k + 2]);
}

}  // namespace

std::vector<uint8_t> encodeTga(int width, int height, int bitsPerPixel, const std::vector<uint8_t>& pixels) {
    if (!argumentsFit(width, height, bitsPerPixel, pixels.size())) return {};
    const auto header = encodeHeader(width, height, bitsPerPixel);
    std::vector<uint8_t> file(header.begin(), header.end());
    file.insert(file.end(), pixels.begin(), pixels.end());
    exchangeRedAndBlue(file.data() + kHeaderBytes, pixels.size(), bitsPerPixel);
    return file;
}

TgaWriteStatus writeTga(const char* path, int width, int height, int bitsPerPixel, std::vector<uint8_t> pixels) {
    if (path == nullptr || !argumentsFit(width, height, bitsPerPixel, pixels.size())) return TgaWriteStatus::Failed;
    // The buffer is ours now: exchange in place rather than copy.
    exchangeRedAndBlue(pixels.data(), pixels.size(), bitsPerPixel);
    const auto header = encodeHeader(width, height, bitsPerPixel);
    const FileWriteResult written =
        writeWholeFile(path, CreateMode::Replace, {{header.data(), header.size()}, {pixels.data(), pixels.size()}});
    return written.ok() ? TgaWriteStatus::Ok : TgaWriteStatus::Failed;
}

TgaWriteStatus writeNumberedTga(const char* prefix, int& screenshotCount, int width, int height, int bitsPerPixel,
                                std::vector<uint8_t> pixels) {
    if (prefix == nullptr) return TgaWriteStatus::Failed;
    if (!argumentsFit(width, height, bitsPerPixel, pixels.size())) {
        if (screenshotCount < INT_MAX) ++screenshotCount;
        return TgaWriteStatus::Failed;
    }
    exchangeRedAndBlue(pixels.data(), pixels.size(), bitsPerPixel);
    const auto header = encodeHeader(width, height, bitsPerPixel);
    // Stop below INT_MAX: the counter must be able to end one past the number tried.
    while (screenshotCount < INT_MAX) {
        const int number = screenshotCount;
        const int length = std::snprintf(nullptr, 0, "%s%d.tga", prefix, number);
        if (length < 0) return TgaWriteStatus::Failed;
        std::vector<char> name(static_cast<size_t>(length) + 1);
        std::snprintf(name.data(), name.size(), "%s%d.tga", prefix, number);
        // Exclusive creation: an existing file (from an earlier run, say) is never overwritten.
        const FileWriteResult written = writeWholeFile(
            name.data(), CreateMode::Exclusive, {{header.data(), header.size()}, {pixels.data(), pixels.size()}});
        ++screenshotCount;
        if (written.ok()) return TgaWriteStatus::Ok;
        if (written.error != EEXIST) return TgaWriteStatus::Failed;
    }
    return TgaWriteStatus::Failed;
}
