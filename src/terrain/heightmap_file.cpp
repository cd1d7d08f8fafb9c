// Heightmap files of every format: the format chosen by the content, the sizes checked from the
// header before anything is allocated, then the PNG decoder, the TGA reader or the elevation data
// module (GDAL), loaded only when a file is neither a PNG nor a TGA.
#include "terrain/heightmap_file.h"

#include "image/file_io.h"
#include "image/png_heightmap.h"
#include "image/tga.h"
#include "terrain/array_allocation.h"
#include "terrain/elevation_module_loader.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

constexpr size_t kTgaHeaderBytes = 18;
constexpr size_t kReadBufferBytes = size_t(1) << 20;
// The PNG signature (8), then the IHDR chunk's length and type (8) and its width and height (8).
constexpr size_t kPngHeaderBytes = 24;
constexpr uint8_t kPngSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};

uint32_t bigEndian32(const uint8_t* bytes) {
    return (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | uint32_t(bytes[3]);
}

// Image types a TGA header may carry: none (0), colour-mapped, true-colour and grey, each plain
// (1 to 3) or run-length encoded (9 to 11), and the two Huffman-coded kinds (32, 33). Anything else
// in the type byte, or a colour-map type above 1, means the file is no TGA at all.
bool isTgaImageType(uint8_t type) {
    return type <= 3 || (type >= 9 && type <= 11) || type == 32 || type == 33;
}

// Whether the first count (below 18) bytes of a file can begin a PNG or a TGA header: such a file
// was cut short; any other is no image.
bool beginsAnImage(const uint8_t* bytes, size_t count) {
    if (std::memcmp(bytes, kPngSignature, count < 8 ? count : 8) == 0) return true;
    if (count >= 2 && bytes[1] > 1) return false;
    if (count >= 3 && !isTgaImageType(bytes[2])) return false;
    return true;
}

// float(b / 255.0) for every byte b, the division in double.
const std::array<float, 256>& byteQuotients() {
    static const std::array<float, 256> table = [] {
        std::array<float, 256> quotients {};
        for (int b = 0; b < 256; ++b) quotients[size_t(b)] = static_cast<float>(b / 255.0);
        return quotients;
    }();
    return table;
}

// The field of a TGA read a row at a time, by the rules of the TGA heightmap: the height is each
// pixel's last byte (the alpha of a 32-bit map, the second byte of a 16-bit one), or the grey
// level of a 24-bit pixel; a 32-bit map's R, G, B are its colours. Every byte b becomes b / 255,
// divided in double and stored as a float: read from the table of the 256 quotients, the same
// bits without a division per sample.
class TgaFieldSink : public TgaRowSink {
public:
    TgaFieldSink(HeightField& field, const TgaHeader& header)
        : field_(field), width_(header.width), height_(header.height), bytes_(header.pixelDepth / 8u) {}

    bool begin() override {
        field_.width = int32_t(width_);
        field_.depth = int32_t(height_);
        const size_t count = width_ * height_;
        if (!allocateArray(field_.heights, count)) return false;
        return bytes_ != 4 || allocateArray(field_.colours, count * 3);
    }

    void row(size_t bottomUpIndex, const uint8_t* pixels) override {
        const std::array<float, 256>& quotient = byteQuotients();
        float* const heights = field_.heights.data() + bottomUpIndex * width_;
        if (bytes_ == 3) {
            for (size_t i = 0; i < width_; ++i) heights[i] = quotient[tgaGreyLevel(pixels + 3 * i)];
            return;
        }
        for (size_t i = 0; i < width_; ++i) heights[i] = quotient[pixels[bytes_ * i + bytes_ - 1]];
        if (bytes_ == 4) {
            float* const colours = field_.colours.data() + 3 * bottomUpIndex * width_;
            for (size_t i = 0; i < width_; ++i) {
                for (size_t n = 0; n < 3; ++n) colours[3 * i + n] = quotient[pixels[4 * i + n]];
            }
        }
    }

private:
    HeightField& field_;
    size_t width_, height_;
    size_t bytes_;   // per pixel: 1 to 31 (a depth of 15 bits reads as 1)
};

// The PNG path. header holds the file's first headerCount bytes (the signature among them).
HeightmapStatus loadPng(HeightField& field, std::FILE* file, uint64_t fileSize, const uint8_t* header,
                        size_t headerCount, uint64_t maxSamples) {
    // The claimed size, straight from IHDR when it is the first chunk, before the file is read.
    if (headerCount >= kPngHeaderBytes && std::memcmp(header + 12, "IHDR", 4) == 0) {
        const uint64_t samples = uint64_t(bigEndian32(header + 16)) * uint64_t(bigEndian32(header + 20));
        if (samples > maxSamples) return HeightmapStatus::TooManySamples;
    }
    if (fileSize > kMaxHeightmapFileBytes) return HeightmapStatus::FileTooLarge;

    // Decoded as it is read, from the start again. The header read already counts even where the
    // file reports a smaller size (a file of the proc file system reports none); a file that
    // shrinks while it is read is decoded as far as it goes (and found cut short).
    if (std::fseek(file, 0, SEEK_SET) != 0) return HeightmapStatus::CutShort;
    DecodedHeightmap decoded;
    const HeightmapStatus status =
        decodePngHeightmapStream(file, std::max<uint64_t>(fileSize, headerCount), decoded, maxSamples);
    if (status != HeightmapStatus::Ok) return status;

    field.width = decoded.width;
    field.depth = decoded.depth;
    field.heights = std::move(decoded.heights);
    field.colours = std::move(decoded.colours);
    return HeightmapStatus::Ok;
}

// The TGA path: the header read and judged here, the rows by the TGA reader straight into the
// field, so that no buffer of the whole image's pixels is taken.
HeightmapStatus loadTgaFile(HeightField& field, std::FILE* file, uint64_t maxSamples) {
    TgaFileSource source(file);
    TgaHeader header;
    if (readTgaHeader(source, header) != TgaStatus::Ok) return HeightmapStatus::CutShort;
    if (header.colourMapType > 1 || !isTgaImageType(header.imageType)) return HeightmapStatus::NotAnImage;
    if (checkTgaHeader(header) != TgaStatus::Ok) return HeightmapStatus::Unsupported;
    if (uint64_t(header.width) * uint64_t(header.height) > maxSamples) return HeightmapStatus::TooManySamples;

    TgaFieldSink sink(field, header);
    switch (readTgaRows(source, header, sink)) {
        case TgaStatus::Ok: return HeightmapStatus::Ok;
        case TgaStatus::OutOfMemory: return HeightmapStatus::OutOfMemory;
        case TgaStatus::ReadError:
        case TgaStatus::CannotOpen: return HeightmapStatus::CutShort;
        case TgaStatus::Unsupported:
        case TgaStatus::ColourMapped: return HeightmapStatus::Unsupported;
    }
    return HeightmapStatus::Unsupported;
}

// Whether the header bytes are a TGA header the reader takes whose pixel data the file holds with
// little to spare (the optional footer and extension area). Such a file is read as a TGA without
// asking GDAL (the default heightmap among them); a file that only looks like a TGA header by
// chance (an SRTM tile's first heights, say) rarely has the size to match.
bool isWholeTgaFile(const uint8_t* bytes, size_t count, uint64_t fileSize) {
    if (count < kTgaHeaderBytes) return false;
    TgaMemorySource source(bytes, count);
    TgaHeader header;
    if (readTgaHeader(source, header) != TgaStatus::Ok || header.colourMapType > 1) return false;
    if (checkTgaHeader(header) != TgaStatus::Ok) return false;
    const uint64_t colourMapBytes =
        header.colourMapType == 1 ? uint64_t(header.colourMapLength) * ((header.colourMapEntrySize + 7u) / 8u) : 0;
    const uint64_t pixelBytes = uint64_t(header.width) * header.height * ((header.pixelDepth + 7u) / 8u);
    const uint64_t needed = kTgaHeaderBytes + header.idLength + colourMapBytes + pixelBytes;
    constexpr uint64_t kTrailingBytes = 4096;
    return fileSize >= needed && fileSize <= needed + kTrailingBytes;
}

// Why the open failed, from the system's error code.
HeightmapStatus openFailureStatus(OpenFailure failure, int error) {
    if (failure == OpenFailure::NotRegular) return HeightmapStatus::NotRegularFile;
    switch (error) {
    case EACCES:
    case EPERM: return HeightmapStatus::PermissionDenied;
    case ELOOP: return HeightmapStatus::SymbolicLinkLoop;
    default: return HeightmapStatus::NoSuchFile;
    }
}

HeightmapStatus loadFile(HeightField& field, const char* path, HeightmapDetails& details, uint64_t maxSamples) {
    OpenFailure failure = OpenFailure::None;
    const FileHandle file = openRegularFile(path, &failure);
    if (!file) return openFailureStatus(failure, errno);
    // The PNG and TGA readers read the file as they decode it, in pieces of a row or of libpng's
    // own few kilobytes: a larger buffer makes fewer system calls of them.
    std::setvbuf(file.get(), nullptr, _IOFBF, kReadBufferBytes);
    struct stat status;
    if (fstat(fileno(file.get()), &status) != 0) return HeightmapStatus::NotRegularFile;
    const uint64_t fileSize = uint64_t(status.st_size);

    uint8_t header[kPngHeaderBytes];
    const size_t headerCount = std::fread(header, 1, sizeof header, file.get());
    if (headerCount == 0) return HeightmapStatus::Empty;

    if (hasPngSignature(header, headerCount))
        return loadPng(field, file.get(), fileSize, header, headerCount, maxSamples);
    if (!isWholeTgaFile(header, headerCount, fileSize)) {
        // Only the module can tell whether GDAL reads the file; without it the file is refused
        // rather than guessed at (an SRTM tile's first heights can pass for a TGA header).
        const ElevationModule& module = elevationModule();
        if (module.read == nullptr) {
            details.reason = module.failure;
            return HeightmapStatus::NoElevationSupport;
        }
        const HeightmapStatus status = module.read(path, &field, &details, maxSamples);
        if (details.elevation) return status;
    }
    if (headerCount < kTgaHeaderBytes)
        return beginsAnImage(header, headerCount) ? HeightmapStatus::CutShort : HeightmapStatus::NotAnImage;
    if (std::fseek(file.get(), 0, SEEK_SET) != 0) return HeightmapStatus::CutShort;
    return loadTgaFile(field, file.get(), maxSamples);
}

}  // namespace

HeightmapStatus loadHeightmap(const char* path, HeightField& field, HeightmapDetails* details, uint64_t maxSamples) {
    HeightmapDetails unused;
    HeightmapDetails& said = details != nullptr ? *details : unused;
    said = HeightmapDetails();
    if (field.loaded()) freeHeightField(field);
    const HeightmapStatus status = loadFile(field, path, said, maxSamples);
    if (status != HeightmapStatus::Ok) freeHeightField(field);
    return status;
}
