// Test-side PNG fixtures: pictures encoded in memory with libpng's own writer (every colour type,
// bit depth, palette, tRNS and interlacing), and chunk surgery for the malformed cases: chunks
// inserted, removed or rewritten with a correct CRC, or with a CRC broken on purpose.
#pragma once

#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace png_test {

using Bytes = std::vector<uint8_t>;

struct PngFixture {
    uint32_t width = 1;
    uint32_t height = 1;
    int colourType = PNG_COLOR_TYPE_GRAY;
    int bitDepth = 8;
    bool interlaced = false;
    // height rows, the TOP row first, width x channels samples each, channels in file order
    // (grey; grey, alpha; R, G, B; R, G, B, A); palette pictures hold one index per pixel.
    std::vector<uint16_t> samples;
    std::vector<png_color> palette;
    std::vector<png_byte> paletteAlpha;  // tRNS of a palette picture, when not empty
    bool colourKey = false;              // tRNS colour key of a grey or RGB picture
    png_color_16 key = {};
};

inline int channelsOf(int colourType) {
    switch (colourType) {
        case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
        case PNG_COLOR_TYPE_RGB: return 3;
        case PNG_COLOR_TYPE_RGB_ALPHA: return 4;
        default: return 1;
    }
}

namespace detail {

inline void appendBytes(png_structp png, png_bytep data, size_t count) {
    Bytes* file = static_cast<Bytes*>(png_get_io_ptr(png));
    bool appended = true;
    try {
        file->insert(file->end(), data, data + count);
    } catch (...) {
        appended = false;
    }
    if (!appended) png_error(png, "out of memory");
}

inline void flushNothing(png_structp) {}
[[noreturn]] inline void jumpOnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
inline void ignoreWarning(png_structp, png_const_charp) {}

// The setjmp frame: only trivially destructible locals, so libpng's longjmp skips no destructor.
inline bool writePhase(png_structp png, png_infop info, const PngFixture& fixture, png_bytepp rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_IHDR(png, info, fixture.width, fixture.height, fixture.bitDepth, fixture.colourType,
                 fixture.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!fixture.palette.empty()) png_set_PLTE(png, info, fixture.palette.data(), int(fixture.palette.size()));
    if (!fixture.paletteAlpha.empty()) {
        png_set_tRNS(png, info, fixture.paletteAlpha.data(), int(fixture.paletteAlpha.size()), nullptr);
    }
    if (fixture.colourKey) png_set_tRNS(png, info, nullptr, 0, &fixture.key);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, info);
    return true;
}

}  // namespace detail

// The PNG file of a fixture, or an empty vector when libpng refuses it.
inline Bytes encodeFixture(const PngFixture& fixture) {
    const size_t rowSamples = size_t(fixture.width) * size_t(channelsOf(fixture.colourType));
    const size_t rowBytes = (rowSamples * size_t(fixture.bitDepth) + 7) / 8;
    if (fixture.samples.size() != rowSamples * fixture.height) return {};
    // Pack the samples as PNG stores them: below 8 bits the first sample in the high bits,
    // 16 bits big-endian.
    Bytes packed(rowBytes * fixture.height, 0);
    for (size_t row = 0; row < fixture.height; ++row) {
        uint8_t* out = packed.data() + row * rowBytes;
        for (size_t n = 0; n < rowSamples; ++n) {
            const unsigned value = fixture.samples[row * rowSamples + n];
            if (fixture.bitDepth == 16) {
                out[2 * n] = uint8_t(value >> 8);
                out[2 * n + 1] = uint8_t(value);
            } else if (fixture.bitDepth == 8) {
                out[n] = uint8_t(value);
            } else {
                const size_t bit = n * size_t(fixture.bitDepth);
                out[bit / 8] |= uint8_t(value << (8 - fixture.bitDepth - bit % 8));
            }
        }
    }
    std::vector<png_bytep> rows(fixture.height);
    for (size_t row = 0; row < fixture.height; ++row) rows[row] = packed.data() + row * rowBytes;

    Bytes file;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, detail::jumpOnError, detail::ignoreWarning);
    if (png == nullptr) return {};
    png_infop info = png_create_info_struct(png);
    bool written = false;
    if (info != nullptr) {
        png_set_write_fn(png, &file, detail::appendBytes, detail::flushNothing);
        written = detail::writePhase(png, info, fixture, rows.data());
    }
    png_destroy_write_struct(&png, &info);
    if (!written) return {};
    return file;
}

inline uint32_t readBigEndian32(const Bytes& bytes, size_t at) {
    return (uint32_t(bytes[at]) << 24) | (uint32_t(bytes[at + 1]) << 16) | (uint32_t(bytes[at + 2]) << 8) |
           uint32_t(bytes[at + 3]);
}

inline void putBigEndian32(Bytes& bytes, size_t at, uint32_t value) {
    for (int n = 0; n < 4; ++n) bytes[at + size_t(n)] = uint8_t(value >> (24 - 8 * n));
}

// A whole chunk: length, type, data and its correct CRC.
inline Bytes makeChunk(const char* type, const Bytes& data) {
    Bytes chunk(8);
    putBigEndian32(chunk, 0, uint32_t(data.size()));
    std::memcpy(chunk.data() + 4, type, 4);
    chunk.insert(chunk.end(), data.begin(), data.end());
    const uint32_t crc = uint32_t(crc32(crc32(0, nullptr, 0), chunk.data() + 4, uInt(chunk.size() - 4)));
    chunk.resize(chunk.size() + 4);
    putBigEndian32(chunk, chunk.size() - 4, crc);
    return chunk;
}

// Offset of the first chunk of that type (at its length field), or npos when there is none.
inline size_t findChunk(const Bytes& file, const char* type) {
    size_t at = 8;
    while (at + 12 <= file.size()) {
        if (std::memcmp(file.data() + at + 4, type, 4) == 0) return at;
        at += 12 + size_t(readBigEndian32(file, at));
    }
    return std::string::npos;
}

// Size of the chunk at an offset, length, type and CRC included.
inline size_t chunkSize(const Bytes& file, size_t at) { return 12 + size_t(readBigEndian32(file, at)); }

// The file with a chunk (correct CRC) inserted right after IHDR.
inline Bytes withChunkAfterHeader(Bytes file, const char* type, const Bytes& data) {
    const Bytes chunk = makeChunk(type, data);
    file.insert(file.begin() + 33, chunk.begin(), chunk.end());
    return file;
}

// The file without its first chunk of that type.
inline Bytes withoutChunk(Bytes file, const char* type) {
    const size_t at = findChunk(file, type);
    if (at != std::string::npos) {
        file.erase(file.begin() + std::ptrdiff_t(at), file.begin() + std::ptrdiff_t(at + chunkSize(file, at)));
    }
    return file;
}

// The file with the data of its first chunk of that type replaced, CRC recomputed.
inline Bytes withChunkData(Bytes file, const char* type, const Bytes& data) {
    const size_t at = findChunk(file, type);
    if (at == std::string::npos) return file;
    const Bytes chunk = makeChunk(type, data);
    file.erase(file.begin() + std::ptrdiff_t(at), file.begin() + std::ptrdiff_t(at + chunkSize(file, at)));
    file.insert(file.begin() + std::ptrdiff_t(at), chunk.begin(), chunk.end());
    return file;
}

// The file with one bit of its first chunk of that type's CRC flipped.
inline Bytes withBadCrc(Bytes file, const char* type) {
    const size_t at = findChunk(file, type);
    if (at != std::string::npos) file[at + chunkSize(file, at) - 1] ^= 0x01;
    return file;
}

// The 13 data bytes of an IHDR.
inline Bytes headerData(uint32_t width, uint32_t height, uint8_t bitDepth, uint8_t colourType, uint8_t interlace = 0) {
    Bytes data(13, 0);
    putBigEndian32(data, 0, width);
    putBigEndian32(data, 4, height);
    data[8] = bitDepth;
    data[9] = colourType;
    data[12] = interlace;
    return data;
}

}  // namespace png_test
