// PNG heightmap decoding with libpng's sequential reader, over a buffer in memory or a stream; the
// pixels become heights in png_pixels.
// libpng reports errors by longjmp. The setjmp frames live in two small functions (the header
// phase and the pixel phase) whose locals are all trivially destructible, and the callbacks libpng
// calls have no objects with destructors either, so no jump ever skips a destructor. What owns
// memory (the pixel buffer, the result) lives in decodePngHeightmap, outside the jumps' reach.
#include "image/png_heightmap.h"
#include "image/png_pixels.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>

namespace {

constexpr uint8_t kPngSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};

// Deflate cannot expand its input more than 1032 times (a 258-byte match coded in 2 bits), so a
// file smaller than a 1032nd of its filtered pixel data cannot hold them: refused before any
// memory is taken for them.
constexpr uint64_t kDeflateMaximumRatio = 1032;

// How much compressed image data one row may take, beyond twice its own bytes. A row's data
// takes at most about twice its bytes in a deflate stream whatever the encoder (a literal is
// coded in at most 15 bits), and libpng reads ahead at most 8 kB of it, so no valid file comes
// near this. Data beyond it is data after the last row (the finishing of the stream, which
// happens as the last row is read, inflates whatever follows, up to 1032 times its size: a file
// of a few megabytes would inflate to gigabytes for nothing), and the file is refused as corrupt.
constexpr uint64_t kImageDataSlackPerRow = 64 * 1024;

// Largest chunk other than IDAT that libpng may read (libpng's own default, made explicit).
// All ancillary chunks but tRNS are skipped unread, so this bounds PLTE and tRNS only in practice.
constexpr png_alloc_size_t kMaxChunkBytes = 8000000;

uint32_t bigEndian32(const uint8_t* bytes) {
    return (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | uint32_t(bytes[3]);
}

bool validBitDepth(int colourType, int bitDepth) {
    switch (colourType) {
        case PNG_COLOR_TYPE_GRAY: return bitDepth == 1 || bitDepth == 2 || bitDepth == 4 || bitDepth == 8 || bitDepth == 16;
        case PNG_COLOR_TYPE_PALETTE: return bitDepth == 1 || bitDepth == 2 || bitDepth == 4 || bitDepth == 8;
        case PNG_COLOR_TYPE_RGB:
        case PNG_COLOR_TYPE_GRAY_ALPHA:
        case PNG_COLOR_TYPE_RGB_ALPHA: return bitDepth == 8 || bitDepth == 16;
        default: return false;
    }
}

// Bytes of the filtered pixel data a PNG's IDAT stream inflates to: every row (of every Adam7
// pass) is one filter byte and its packed samples. Two sides below 2^32 of 64 bits a sample here,
// plus a filter byte per row, inside 64 bits.
uint64_t filteredDataBytes(uint64_t width, uint64_t height, uint64_t bitsPerPixel, bool interlaced) {
    auto rowsBytes = [bitsPerPixel](uint64_t columns, uint64_t rows) -> uint64_t {
        return columns == 0 || rows == 0 ? 0 : rows * (1 + (columns * bitsPerPixel + 7) / 8);
    };
    if (!interlaced) return rowsBytes(width, height);
    // Adam7 passes: first column and row, and the steps between them.
    static const uint64_t kPasses[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                           {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    uint64_t total = 0;
    for (const auto& pass : kPasses) {
        const uint64_t columns = width > pass[0] ? (width - pass[0] + pass[2] - 1) / pass[2] : 0;
        const uint64_t rows = height > pass[1] ? (height - pass[1] + pass[3] - 1) / pass[3] : 0;
        total += rowsBytes(columns, rows);
    }
    return total;
}

// Checks the IHDR chunk straight from the bytes, before libpng is started: the sample limit, the
// kinds of image this reader knows, and whether the file can hold the pixels at all. A file whose
// first chunk is not a whole IHDR is left to libpng, which refuses it.
HeightmapStatus checkHeaderBytes(const uint8_t* bytes, size_t size, uint64_t maxSamples) {
    // Signature (8), length (4), "IHDR" (4), 13 data bytes, CRC (4).
    if (size < 33 || bigEndian32(bytes + 8) != 13 || std::memcmp(bytes + 12, "IHDR", 4) != 0) {
        return HeightmapStatus::Ok;
    }
    const uint64_t width = bigEndian32(bytes + 16);
    const uint64_t height = bigEndian32(bytes + 20);
    const int bitDepth = bytes[24];
    const int colourType = bytes[25];
    if (width * height > maxSamples) return HeightmapStatus::TooManySamples;
    if (!validBitDepth(colourType, bitDepth) || bytes[26] != 0 || bytes[27] != 0 || bytes[28] > 1) {
        return HeightmapStatus::Unsupported;
    }
    // Zero sizes are libpng's to refuse.
    const uint64_t dataBytes =
        filteredDataBytes(width, height, uint64_t(storedChannels(colourType)) * uint64_t(bitDepth), bytes[28] == 1);
    if (dataBytes / kDeflateMaximumRatio > size) return HeightmapStatus::CutShort;
    return HeightmapStatus::Ok;
}

// Everything the libpng callbacks and the two phases share. Trivially destructible on purpose.
struct ReadContext : PngPixelLayout {
    // The file's bytes: in memory, or read from stream as the decoder goes.
    const uint8_t* bytes = nullptr;
    std::FILE* stream = nullptr;
    size_t size = 0;
    size_t position = 0;
    bool cutShort = false;     // a read went past the end of the bytes
    bool outOfMemory = false;  // an allocation for libpng failed
    // The chunk the reads have reached, found from its header as the reads pass it (the
    // signature counts as a chunk of its own), and the IDAT data bytes read so far.
    size_t chunkEnd = sizeof kPngSignature;
    uint8_t chunkHeader[8] = {};         // the next chunk's length and type, as far as read
    size_t dataStart = 0, dataEnd = 0;   // the current chunk's data, when it is an IDAT chunk
    uint64_t imageDataRead = 0;
    uint64_t imageDataLimit = UINT64_MAX;   // imageDataRead beyond this is surplus

    // Filled by the header phase, with the picture's layout.
    size_t rowBytes = 0;  // after the transforms: one byte per sample below 8 bits, big-endian pairs at 16
    int passes = 1;       // 7 for an interlaced file
};

// Adds the IDAT data bytes among the bytes [from, to) of the file, just read into data, to the
// count, following the chunk headers as libpng's reads, which go through the bytes in order, pass
// them (a header may come in pieces).
void countImageData(ReadContext& context, const uint8_t* data, size_t from, size_t to) {
    const size_t readStart = from;
    while (from < to) {
        if (from >= context.chunkEnd) {
            const size_t start = context.chunkEnd;
            const size_t headerEnd = std::min(to, start + sizeof context.chunkHeader);
            std::memcpy(context.chunkHeader + (from - start), data + (from - readStart), headerEnd - from);
            from = headerEnd;
            if (from < start + sizeof context.chunkHeader) return;   // the rest comes with the next read
            // Length, type, data and CRC; the length is below 2^32, so the sums do not wrap.
            const uint64_t length = bigEndian32(context.chunkHeader);
            context.chunkEnd = size_t(start + 12 + length);
            context.dataStart = context.dataEnd = 0;
            if (std::memcmp(context.chunkHeader + 4, "IDAT", 4) == 0) {
                context.dataStart = start + 8;
                context.dataEnd = size_t(start + 8 + length);
            }
            continue;
        }
        const size_t stop = std::min(to, context.chunkEnd);
        const size_t dataFrom = std::max(from, context.dataStart), dataTo = std::min(stop, context.dataEnd);
        if (dataFrom < dataTo) context.imageDataRead += dataTo - dataFrom;
        from = stop;
    }
}

void readBytes(png_structp png, png_bytep destination, size_t count) {
    ReadContext* context = static_cast<ReadContext*>(png_get_io_ptr(png));
    if (count > context->size - context->position) {
        context->cutShort = true;
        png_error(png, "file is cut short");
    }
    if (context->stream != nullptr) {
        // A file that shrinks while it is read ends here.
        if (std::fread(destination, 1, count, context->stream) != count) {
            context->cutShort = true;
            png_error(png, "file is cut short");
        }
    } else {
        std::memcpy(destination, context->bytes + context->position, count);
    }
    countImageData(*context, destination, context->position, context->position + count);
    context->position += count;
    if (context->imageDataRead > context->imageDataLimit) {
        png_error(png, "image data goes on after the last row");   // corrupt
    }
}

// Never returns: libpng's default handler would print to stderr, and this reader prints nothing.
[[noreturn]] void onError(png_structp png, png_const_charp) { png_longjmp(png, 1); }

void onWarning(png_structp, png_const_charp) {}

png_voidp allocateForLibpng(png_structp png, png_alloc_size_t size) {
    void* memory = std::malloc(size);
    if (memory == nullptr) static_cast<ReadContext*>(png_get_mem_ptr(png))->outOfMemory = true;
    return memory;
}

void releaseForLibpng(png_structp, png_voidp memory) { std::free(memory); }

// Header phase: reads everything up to the first IDAT, chooses the transforms and records the
// layout of the rows libpng will deliver. False when libpng raised an error.
bool readHeaderPhase(png_structp png, png_infop info, ReadContext& context) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_info(png, info);
    int interlace = 0;
    png_get_IHDR(png, info, &context.width, &context.height, &context.bitDepth, &context.colourType, &interlace,
                 nullptr, nullptr);
    // Samples below 8 bits are unpacked to one byte each, unscaled. Palettes are not expanded here:
    // the indices are checked against the palette's size when the heights are made. 16-bit
    // samples stay big-endian. No gamma, no alpha or background processing is asked for.
    if (context.bitDepth < 8) png_set_packing(png);
    context.passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    context.rowBytes = png_get_rowbytes(png, info);

    if (context.colourType == PNG_COLOR_TYPE_PALETTE) {
        png_colorp palette = nullptr;
        int paletteSize = 0;
        if (png_get_PLTE(png, info, &palette, &paletteSize) != 0 && palette != nullptr && paletteSize > 0 &&
            paletteSize <= 256) {
            std::memcpy(context.palette, palette, size_t(paletteSize) * sizeof(png_color));
            context.paletteSize = paletteSize;
        }
        std::memset(context.paletteAlpha, 255, sizeof context.paletteAlpha);
        png_bytep alpha = nullptr;
        int alphaCount = 0;
        if (png_get_tRNS(png, info, &alpha, &alphaCount, nullptr) != 0 && alpha != nullptr && alphaCount > 0 &&
            alphaCount <= 256) {
            std::memcpy(context.paletteAlpha, alpha, size_t(alphaCount));
        }
    }
    return true;
}

// Pixel phase: decodes every row into pixels, the picture's last row first, and reads on to IEND,
// so the CRCs of the last IDAT and of IEND are checked too. An interlaced file delivers each row
// once per pass, libpng merging the pass's pixels into it. False when libpng raised an error.
// Each row, and the end, may read no more image data than twice the row's bytes and the slack.
bool readPixelPhase(png_structp png, ReadContext& context, uint8_t* pixels) {
    if (setjmp(png_jmpbuf(png))) return false;
    const uint64_t rowAllowance = 2 * (uint64_t(context.rowBytes) + 1) + kImageDataSlackPerRow;
    for (int pass = 0; pass < context.passes; ++pass) {
        for (png_uint_32 row = 0; row < context.height; ++row) {
            context.imageDataLimit = context.imageDataRead + rowAllowance;
            png_read_row(png, pixels + size_t(context.height - 1 - row) * context.rowBytes, nullptr);
        }
    }
    context.imageDataLimit = context.imageDataRead + rowAllowance;
    png_read_end(png, nullptr);
    return true;
}

// Pixel phase for a picture read a row at a time (neither interlaced, nor a palette, nor alpha):
// each row decoded into row, then turned into its heights, the picture's last row the field's row
// 0, and on to IEND as readPixelPhase. False when libpng raised an error.
bool readRowsPhase(png_structp png, ReadContext& context, uint8_t* row, float* heights) {
    if (setjmp(png_jmpbuf(png))) return false;
    const uint64_t rowAllowance = 2 * (uint64_t(context.rowBytes) + 1) + kImageDataSlackPerRow;
    const size_t width = context.width;
    for (png_uint_32 line = 0; line < context.height; ++line) {
        context.imageDataLimit = context.imageDataRead + rowAllowance;
        png_read_row(png, row, nullptr);
        convertRow(context, row, width, heights + size_t(context.height - 1 - line) * width);
    }
    context.imageDataLimit = context.imageDataRead + rowAllowance;
    png_read_end(png, nullptr);
    return true;
}

HeightmapStatus failureStatus(const ReadContext& context) {
    if (context.outOfMemory) return HeightmapStatus::OutOfMemory;
    if (context.cutShort) return HeightmapStatus::CutShort;
    return HeightmapStatus::Corrupt;
}

// Owns libpng's read and info structures.
class PngReader {
public:
    explicit PngReader(ReadContext& context) {
        png_ = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, &context, onError, onWarning, &context,
                                        allocateForLibpng, releaseForLibpng);
        if (png_ != nullptr) info_ = png_create_info_struct(png_);
    }
    ~PngReader() { png_destroy_read_struct(&png_, info_ != nullptr ? &info_ : nullptr, nullptr); }
    PngReader(const PngReader&) = delete;
    PngReader& operator=(const PngReader&) = delete;

    png_structp png() const { return png_; }
    png_infop info() const { return info_; }

private:
    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
};

// Whether the rows can be turned into heights as they come: no later row or pass can change how
// an earlier one is read (an alpha that varies somewhere, a palette index checked against the
// palette) or add to it (Adam7 passes).
bool readsRowByRow(const ReadContext& context) {
    return context.passes == 1 &&
           (context.colourType == PNG_COLOR_TYPE_GRAY || context.colourType == PNG_COLOR_TYPE_RGB);
}

}  // namespace

bool hasPngSignature(const uint8_t* bytes, size_t size) {
    return bytes != nullptr && size >= sizeof kPngSignature && std::memcmp(bytes, kPngSignature, sizeof kPngSignature) == 0;
}

namespace {

// The decoder over the context's bytes, first holding the file's first firstCount bytes.
HeightmapStatus decode(ReadContext& context, const uint8_t* first, size_t firstCount, DecodedHeightmap& out,
                       uint64_t maxSamples) {
    out = DecodedHeightmap();
    if (!hasPngSignature(first, firstCount)) return HeightmapStatus::NotAnImage;
    const HeightmapStatus headerStatus = checkHeaderBytes(first, context.size, maxSamples);
    if (headerStatus != HeightmapStatus::Ok) return headerStatus;

    PngReader reader(context);
    if (reader.png() == nullptr || reader.info() == nullptr) return HeightmapStatus::OutOfMemory;
    png_structp png = reader.png();
    png_set_read_fn(png, &context, readBytes);
    // Width and height each at most the sample limit; libpng refuses larger ones in IHDR.
    const png_uint_32 sideLimit = png_uint_32(std::min<uint64_t>(maxSamples, PNG_UINT_31_MAX));
    png_set_user_limits(png, sideLimit, sideLimit);
    png_set_chunk_malloc_max(png, kMaxChunkBytes);
    // Every ancillary chunk but tRNS goes unread (its CRC is still checked, a mismatch only skips
    // it): gAMA, sRGB, iCCP and cHRM can then never change a sample. A bad CRC in a critical
    // chunk is an error (libpng's default).
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);

    if (!readHeaderPhase(png, reader.info(), context)) return failureStatus(context);

    const uint64_t count = uint64_t(context.width) * uint64_t(context.height);
    if (count == 0) return HeightmapStatus::Corrupt;
    if (count > maxSamples) return HeightmapStatus::TooManySamples;
    const int channels = storedChannels(context.colourType);
    if (channels == 0 || !validBitDepth(context.colourType, context.bitDepth)) return HeightmapStatus::Unsupported;
    const size_t expectedRowBytes = size_t(context.width) * size_t(channels) * (context.bitDepth == 16 ? 2 : 1);
    if (context.rowBytes != expectedRowBytes) return HeightmapStatus::Corrupt;
    if (context.colourType == PNG_COLOR_TYPE_PALETTE && context.paletteSize == 0) return HeightmapStatus::Corrupt;

    DecodedHeightmap decoded;
    try {
        if (readsRowByRow(context)) {
            // Only the heights and one row: no buffer of the whole picture.
            std::vector<uint8_t> row(context.rowBytes);
            decoded.width = static_cast<int32_t>(context.width);
            decoded.depth = static_cast<int32_t>(context.height);
            decoded.heights.assign(size_t(count), 0.0f);
            if (!readRowsPhase(png, context, row.data(), decoded.heights.data())) return failureStatus(context);
            out = std::move(decoded);
            return HeightmapStatus::Ok;
        }
        std::vector<uint8_t> pixels(context.rowBytes * context.height);
        if (!readPixelPhase(png, context, pixels.data())) return failureStatus(context);
        const HeightmapStatus status = makeHeights(context, pixels, decoded);
        if (status != HeightmapStatus::Ok) return status;
    } catch (const std::bad_alloc&) {
        return HeightmapStatus::OutOfMemory;
    } catch (const std::length_error&) {
        return HeightmapStatus::OutOfMemory;
    }
    out = std::move(decoded);
    return HeightmapStatus::Ok;
}

}  // namespace

HeightmapStatus decodePngHeightmap(const uint8_t* bytes, size_t size, DecodedHeightmap& out, uint64_t maxSamples) {
    ReadContext context;
    context.bytes = bytes;
    context.size = bytes == nullptr ? 0 : size;
    return decode(context, bytes, context.size, out, maxSamples);
}

HeightmapStatus decodePngHeightmapStream(std::FILE* stream, uint64_t size, DecodedHeightmap& out, uint64_t maxSamples) {
    out = DecodedHeightmap();
    if (size > SIZE_MAX) return HeightmapStatus::FileTooLarge;
    // The header, read ahead and then again by libpng: signature, IHDR's length, type, data and CRC.
    uint8_t first[33] = {};
    const off_t start = ftello(stream);
    const size_t firstCount = std::fread(first, 1, size_t(std::min<uint64_t>(size, sizeof first)), stream);
    if (start < 0 || fseeko(stream, start, SEEK_SET) != 0) return HeightmapStatus::CutShort;
    ReadContext context;
    context.stream = stream;
    context.size = size_t(size);
    return decode(context, first, firstCount, out, maxSamples);
}
