// Heightmap files of either format: the format chosen by the first bytes, the sizes checked from
// the header before anything is allocated, then the PNG decoder or the TGA reader.
#include "terrain/heightmap_file.h"

#include "image/file_io.h"
#include "image/png_heightmap.h"
#include "image/tga.h"
#include "terrain/array_allocation.h"
#include "terrain/normals.h"
#include "timing/startup_times.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

constexpr size_t kTgaHeaderBytes = 18;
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

HeightmapFileStatus pngStatus(PngHeightmapStatus status) {
    switch (status) {
        case PngHeightmapStatus::Ok: return HeightmapFileStatus::Ok;
        case PngHeightmapStatus::NotPng: return HeightmapFileStatus::NotAnImage;
        case PngHeightmapStatus::CutShort: return HeightmapFileStatus::CutShort;
        case PngHeightmapStatus::Corrupt: return HeightmapFileStatus::Corrupt;
        case PngHeightmapStatus::TooLarge: return HeightmapFileStatus::TooLarge;
        case PngHeightmapStatus::OutOfMemory: return HeightmapFileStatus::OutOfMemory;
        case PngHeightmapStatus::Unsupported: return HeightmapFileStatus::Unsupported;
    }
    return HeightmapFileStatus::Corrupt;
}

HeightmapFileStatus fieldStatus(HeightFieldStatus status) {
    switch (status) {
        case HeightFieldStatus::Ok: return HeightmapFileStatus::Ok;
        case HeightFieldStatus::OutOfMemory: return HeightmapFileStatus::OutOfMemory;
        case HeightFieldStatus::NoHeights:
        case HeightFieldStatus::Unreadable: return HeightmapFileStatus::Unsupported;
    }
    return HeightmapFileStatus::Unsupported;
}

// The PNG path. header holds the file's first headerCount bytes (the signature among them).
HeightmapFileStatus loadPng(HeightField& field, std::FILE* file, uint64_t fileSize, const uint8_t* header,
                            size_t headerCount, int withNormals, size_t maxSamples, bool computeNormals) {
    // The claimed size, straight from IHDR when it is the first chunk, before the file is read.
    if (headerCount >= kPngHeaderBytes && std::memcmp(header + 12, "IHDR", 4) == 0) {
        const uint64_t samples = uint64_t(bigEndian32(header + 16)) * uint64_t(bigEndian32(header + 20));
        if (samples > maxSamples || samples > kMaxPngHeightmapSamples) return HeightmapFileStatus::TooLarge;
    }
    if (fileSize > kMaxHeightmapFileBytes) return HeightmapFileStatus::TooLarge;

    // The header read already counts even where the file reports a smaller size (a file of the
    // proc file system reports none).
    std::vector<uint8_t> bytes;
    if (!allocateArray(bytes, std::max(size_t(fileSize), headerCount))) return HeightmapFileStatus::OutOfMemory;
    std::memcpy(bytes.data(), header, headerCount);
    // A file that shrinks while it is read is decoded as far as it goes (and found cut short).
    const size_t read = headerCount + std::fread(bytes.data() + headerCount, 1, bytes.size() - headerCount, file);
    bytes.resize(read);

    DecodedHeightmap decoded;
    const PngHeightmapStatus status = decodePngHeightmap(bytes.data(), bytes.size(), decoded);
    std::vector<uint8_t>().swap(bytes);
    if (status != PngHeightmapStatus::Ok) return pngStatus(status);

    const size_t count = size_t(decoded.width) * size_t(decoded.depth);
    if (count > maxSamples) return HeightmapFileStatus::TooLarge;
    if (withNormals != 0 && !allocateArray(field.normals, count)) return HeightmapFileStatus::OutOfMemory;
    field.width = decoded.width;
    field.depth = decoded.depth;
    field.heights = std::move(decoded.heights);
    field.colours = std::move(decoded.colours);
    if (withNormals != 0 && computeNormals) computeVertexNormals(field);
    return HeightmapFileStatus::Ok;
}

// The TGA path: the header read and judged here, the rest by the TGA reader and the height
// field's own rules.
HeightmapFileStatus loadTgaFile(HeightField& field, std::FILE* file, int withNormals, size_t maxSamples,
                                bool computeNormals) {
    TgaFileSource source(file);
    TgaHeader header;
    if (readTgaHeader(source, header) != TgaStatus::Ok) return HeightmapFileStatus::CutShort;
    if (header.colourMapType > 1 || !isTgaImageType(header.imageType)) return HeightmapFileStatus::NotAnImage;
    if (checkTgaHeader(header) != TgaStatus::Ok) return HeightmapFileStatus::Unsupported;
    if (uint64_t(header.width) * uint64_t(header.height) > maxSamples) return HeightmapFileStatus::TooLarge;

    TgaImage image;
    image.imageType = header.imageType;
    image.bitsPerPixel = header.pixelDepth;
    image.width = header.width;
    image.height = header.height;
    image.status = readTgaPixels(source, header, image);
    switch (image.status) {
        case TgaStatus::Ok: break;
        case TgaStatus::OutOfMemory: return HeightmapFileStatus::OutOfMemory;
        case TgaStatus::ReadError:
        case TgaStatus::CannotOpen: return HeightmapFileStatus::CutShort;
        case TgaStatus::Unsupported:
        case TgaStatus::ColourMapped: return HeightmapFileStatus::Unsupported;
    }
    return fieldStatus(heightFieldFromTgaImage(field, image, withNormals, maxSamples, computeNormals));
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

HeightmapFileStatus elevationStatus(ElevationStatus status) {
    switch (status) {
        case ElevationStatus::Ok: return HeightmapFileStatus::Ok;
        case ElevationStatus::CannotOpen:
        case ElevationStatus::Unreadable: return HeightmapFileStatus::Corrupt;
        case ElevationStatus::NoRasterBand: return HeightmapFileStatus::NoRasterBand;
        case ElevationStatus::Unsupported: return HeightmapFileStatus::Unsupported;
        case ElevationStatus::TooLarge: return HeightmapFileStatus::TooLarge;
        case ElevationStatus::NoHeights: return HeightmapFileStatus::NoHeights;
        case ElevationStatus::OutOfMemory: return HeightmapFileStatus::OutOfMemory;
    }
    return HeightmapFileStatus::Corrupt;
}

// The GDAL path: heights in metres, normals as for the other formats.
HeightmapFileStatus loadElevationFile(HeightField& field, const char* path, int withNormals, size_t maxSamples,
                                      bool computeNormals, HeightmapDetails* details) {
    HeightmapDetails local;
    HeightmapDetails& out = details != nullptr ? *details : local;
    out = HeightmapDetails();
    out.elevation = true;
    const HeightmapFileStatus status = elevationStatus(loadElevationRaster(path, field, out.map, out.reason, maxSamples));
    if (status != HeightmapFileStatus::Ok) return status;
    if (withNormals != 0) {
        if (!allocateArray(field.normals, field.heights.size())) return HeightmapFileStatus::OutOfMemory;
        if (computeNormals) computeVertexNormals(field);
    }
    return HeightmapFileStatus::Ok;
}

HeightmapFileStatus loadFile(HeightField& field, const char* path, int withNormals, size_t maxSamples,
                             bool computeNormals, HeightmapDetails* details) {
    if (details != nullptr) *details = HeightmapDetails();
    if (field.loaded()) freeHeightField(field);

    OpenFailure failure = OpenFailure::None;
    const FileHandle file = openRegularFile(path, &failure);
    if (!file) {
        return failure == OpenFailure::NotRegular ? HeightmapFileStatus::NotRegularFile
                                                  : HeightmapFileStatus::CannotOpen;
    }
    struct stat status;
    if (fstat(fileno(file.get()), &status) != 0) return HeightmapFileStatus::NotRegularFile;
    const uint64_t fileSize = uint64_t(status.st_size);

    uint8_t header[kPngHeaderBytes];
    const size_t headerCount = std::fread(header, 1, sizeof header, file.get());
    if (headerCount == 0) return HeightmapFileStatus::Empty;

    HeightmapFileStatus result;
    if (hasPngSignature(header, headerCount)) {
        result = loadPng(field, file.get(), fileSize, header, headerCount, withNormals, maxSamples, computeNormals);
    } else if (!isWholeTgaFile(header, headerCount, fileSize) && isGdalElevationFile(path)) {
        result = loadElevationFile(field, path, withNormals, maxSamples, computeNormals, details);
    } else if (headerCount < kTgaHeaderBytes) {
        result = beginsAnImage(header, headerCount) ? HeightmapFileStatus::CutShort : HeightmapFileStatus::NotAnImage;
    } else if (std::fseek(file.get(), 0, SEEK_SET) != 0) {
        result = HeightmapFileStatus::CutShort;
    } else {
        result = loadTgaFile(field, file.get(), withNormals, maxSamples, computeNormals);
    }
    if (result != HeightmapFileStatus::Ok) freeHeightField(field);
    return result;
}

}  // namespace

HeightmapFileStatus loadHeightmapFile(HeightField& field, const char* path, int withNormals, size_t maxSamples,
                                      HeightmapDetails* details) {
    return loadFile(field, path, withNormals, maxSamples, true, details);
}

HeightmapFileStatus loadAndScaleHeightmapFile(HeightField& field, const char* path, int withNormals, float minimum,
                                              float maximum, size_t maxSamples) {
    const HeightmapFileStatus status = loadFile(field, path, withNormals, maxSamples, false, nullptr);
    if (status != HeightmapFileStatus::Ok) return status;
    markStartupPhase("load");
    scaleHeightField(field, minimum, maximum);
    return HeightmapFileStatus::Ok;
}
