// DIB decoding over memory: file header or bare bitmap, core or info header, palette,
// direct-colour, bit-field and run-length pixels, all turned into bottom-up R, G, B rows.
// Every size the header claims is checked against the bytes present before anything is allocated.
#include "image/bmp.h"

#include <limits>
#include <new>

namespace {

constexpr uint32_t kFileHeaderSize = 14;
constexpr uint32_t kCoreHeaderSize = 12;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kMaskBytes = 12;  // R, G, B masks after an info header with BI_BITFIELDS

constexpr uint32_t kCompressionRgb = 0;
constexpr uint32_t kCompressionRle8 = 1;
constexpr uint32_t kCompressionRle4 = 2;
constexpr uint32_t kCompressionBitfields = 3;

// All multi-byte fields are little-endian.
uint16_t readU16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t readU32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

int32_t readI32(const uint8_t* p) {
    return static_cast<int32_t>(readU32(p));
}

// a * b, or false when it does not fit in 64 bits.
bool multiply(uint64_t a, uint64_t b, uint64_t& product) {
    if (a != 0 && b > std::numeric_limits<uint64_t>::max() / a) return false;
    product = a * b;
    return true;
}

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
};

// One channel of a direct-colour pixel: the bits of mask, lowest at shift, spanning width bits.
struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    int width = 0;

    explicit Channel(uint32_t m = 0) : mask(m) {
        if (mask == 0) return;
        while (((mask >> shift) & 1u) == 0) ++shift;
        int highest = 31;
        while (((mask >> highest) & 1u) == 0) --highest;
        width = highest - shift + 1;
    }

    // The channel of pixel as 8 bits.
    uint8_t extract(uint32_t pixel) const {
        if (width == 0) return 0;
        uint32_t value = (pixel & mask) >> shift;
        if (width >= 8) return static_cast<uint8_t>(value >> (width - 8));
        uint32_t maximum = (1u << width) - 1;
        return static_cast<uint8_t>((value * 255 + maximum / 2) / maximum);
    }
};

// What the headers say, checked against the bytes present.
struct Layout {
    int32_t width = 0;
    int32_t height = 0;      // number of rows, positive
    bool topDown = false;    // first stored row is the top one
    uint32_t bits = 0;
    uint32_t compression = kCompressionRgb;
    bool hasFileHeader = false;
    uint64_t fileOffBits = 0;       // the file header's pixel offset
    uint64_t tableOffset = 0;       // first byte after the headers and masks: the colour table
    uint64_t tableBytes = 0;        // bytes of the colour table the header declares
    uint32_t paletteEntryBytes = 3; // B, G, R after a core header, B, G, R, unused after an info header
    uint64_t colourCount = 0;       // palette images: indices must stay below this
    std::vector<Rgb> palette;       // the first min(colourCount, 256) entries
    Channel red, green, blue;       // direct-colour images
    uint64_t pixelOffset = 0;       // from the start of the buffer, <= size
};

// Reads the file header, the bitmap header and the masks, checked against a file of size bytes,
// and bounds the image's size. Reads nothing past the first kDibLeadBytes bytes, so bytes need
// hold only min(size, kDibLeadBytes) of them.
DibError readHeaders(const uint8_t* bytes, size_t size, uint64_t maxImageBytes, Layout& layout) {
    uint64_t headerStart = 0;
    layout.hasFileHeader = size >= 2 && bytes[0] == 'B' && bytes[1] == 'M';
    if (layout.hasFileHeader) {
        if (size < kFileHeaderSize) return DibError::ConversionError;
        layout.fileOffBits = readU32(bytes + 10);
        headerStart = kFileHeaderSize;
    }
    if (size - headerStart < 4) return DibError::ConversionError;
    uint32_t headerSize = readU32(bytes + headerStart);
    if (headerSize != kCoreHeaderSize && headerSize != kInfoHeaderSize) return DibError::UnknownFormat;
    if (size - headerStart < headerSize) return DibError::ConversionError;
    const uint8_t* header = bytes + headerStart;

    int64_t width = 0;
    int64_t height = 0;
    uint64_t declaredColours = 0;
    if (headerSize == kCoreHeaderSize) {
        // Core header: unsigned 16-bit sizes, no compression, no colour count.
        width = readU16(header + 4);
        height = readU16(header + 6);
        layout.bits = readU16(header + 10);
    } else {
        width = readI32(header + 4);
        height = readI32(header + 8);
        layout.bits = readU16(header + 14);
        layout.compression = readU32(header + 16);
        declaredColours = readU32(header + 32);
        layout.paletteEntryBytes = 4;
    }

    if (layout.compression > kCompressionBitfields) return DibError::ConversionError;
    switch (layout.bits) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: return DibError::ConversionError;
    }
    if (layout.compression == kCompressionRle8 && layout.bits != 8) return DibError::ConversionError;
    if (layout.compression == kCompressionRle4 && layout.bits != 4) return DibError::ConversionError;
    if (layout.compression == kCompressionBitfields && layout.bits != 16 && layout.bits != 32)
        return DibError::ConversionError;

    // A negative height is a top-down bitmap; its magnitude must still fit sizeY.
    layout.topDown = height < 0;
    if (height < 0) height = -height;
    if (width <= 0 || height == 0 || height > std::numeric_limits<int32_t>::max())
        return DibError::ConversionError;
    layout.width = static_cast<int32_t>(width);
    layout.height = static_cast<int32_t>(height);

    uint64_t offset = headerStart + headerSize;
    uint32_t redMask = 0x7C00, greenMask = 0x03E0, blueMask = 0x001F;  // 16-bit BI_RGB is 5-5-5
    if (layout.compression == kCompressionBitfields) {
        if (size - offset < kMaskBytes) return DibError::ConversionError;
        redMask = readU32(bytes + offset);
        greenMask = readU32(bytes + offset + 4);
        blueMask = readU32(bytes + offset + 8);
        offset += kMaskBytes;
    } else if (layout.bits == 32) {
        redMask = 0x00FF0000;  // B, G, R, unused byte
        greenMask = 0x0000FF00;
        blueMask = 0x000000FF;
    }
    layout.red = Channel(redMask);
    layout.green = Channel(greenMask);
    layout.blue = Channel(blueMask);

    // The colour table: needed for palette images, only skipped (bare bitmaps) for the others.
    uint64_t tableEntries = declaredColours;
    if (layout.bits <= 8) {
        if (tableEntries == 0) tableEntries = uint64_t(1) << layout.bits;
        layout.colourCount = tableEntries;
    }
    layout.tableOffset = offset;
    layout.tableBytes = tableEntries * layout.paletteEntryBytes;  // at most 2^32 x 4

    // The decoded size is bounded whatever the file holds: run-length codes let a few bytes
    // describe any size, so the bound, not the file, is what keeps the allocation in proportion.
    // Both sides are below 2^31, so the product does not wrap.
    if (uint64_t(width) * uint64_t(height) * 3 > maxImageBytes)
        return DibError::OutOfMemory;
    return DibError::None;
}

// Bytes of the colour table that the decoder reads: all of a palette image's, and a bare
// bitmap's whatever its depth (its pixels follow the table); none in a "BM" file otherwise.
uint64_t tableBytesRead(const Layout& layout) {
    return layout.bits <= 8 || !layout.hasFileHeader ? layout.tableBytes : 0;
}

// Reads the headers, colour table and masks. On success layout.pixelOffset lies within size.
DibError readLayout(const uint8_t* bytes, size_t size, uint64_t maxImageBytes, Layout& layout) {
    DibError error = readHeaders(bytes, size, maxImageBytes, layout);
    if (error != DibError::None) return error;

    const uint64_t offset = layout.tableOffset;
    if (tableBytesRead(layout) > size - offset) return DibError::ConversionError;
    if (layout.bits <= 8) {
        uint64_t kept = layout.colourCount < 256 ? layout.colourCount : 256;
        layout.palette.resize(kept);
        for (uint64_t i = 0; i < kept; ++i) {
            const uint8_t* entry = bytes + offset + i * layout.paletteEntryBytes;  // B, G, R (, unused)
            layout.palette[i].b = entry[0];
            layout.palette[i].g = entry[1];
            layout.palette[i].r = entry[2];
        }
    }

    layout.pixelOffset = layout.hasFileHeader ? layout.fileOffBits : offset + layout.tableBytes;
    if (layout.pixelOffset > size) return DibError::ConversionError;
    return DibError::None;
}

// Bytes of one stored row, padded to 4 bytes, and of its pixels alone.
void rowSizes(const Layout& layout, uint64_t& stride, uint64_t& pixelBytes) {
    uint64_t rowBits = uint64_t(layout.width) * layout.bits;  // < 2^37
    pixelBytes = (rowBits + 7) / 8;
    stride = (rowBits + 31) / 32 * 4;
}

// Uncompressed pixels: checks that the buffer holds every row (the last one may lack its padding).
DibError checkUncompressedData(const Layout& layout, size_t size) {
    uint64_t stride = 0, pixelBytes = 0;
    rowSizes(layout, stride, pixelBytes);
    uint64_t available = size - layout.pixelOffset;
    uint64_t leadingRows = 0;
    if (!multiply(stride, uint64_t(layout.height) - 1, leadingRows)) return DibError::ConversionError;
    if (leadingRows > available || pixelBytes > available - leadingRows) return DibError::ConversionError;
    return DibError::None;
}

// Row of data that stored row y lands in.
int64_t outputRow(const Layout& layout, int64_t storedRow) {
    return layout.topDown ? layout.height - 1 - storedRow : storedRow;
}

DibError decodeUncompressed(const Layout& layout, const uint8_t* bytes, uint8_t* data) {
    uint64_t stride = 0, pixelBytes = 0;
    rowSizes(layout, stride, pixelBytes);
    const int64_t width = layout.width;
    for (int64_t y = 0; y < layout.height; ++y) {
        const uint8_t* row = bytes + layout.pixelOffset + uint64_t(y) * stride;
        uint8_t* out = data + uint64_t(outputRow(layout, y)) * uint64_t(width) * 3;
        for (int64_t x = 0; x < width; ++x, out += 3) {
            if (layout.bits <= 8) {
                // Pixels are packed from the most significant bits of each byte.
                uint64_t bitPosition = uint64_t(x) * layout.bits;
                unsigned byte = row[bitPosition / 8];
                unsigned shift = 8 - layout.bits - unsigned(bitPosition % 8);
                unsigned index = (byte >> shift) & ((1u << layout.bits) - 1);
                if (index >= layout.colourCount) return DibError::ConversionError;
                const Rgb& colour = layout.palette[index];
                out[0] = colour.r;
                out[1] = colour.g;
                out[2] = colour.b;
            } else if (layout.bits == 24) {
                const uint8_t* pixel = row + x * 3;  // B, G, R
                out[0] = pixel[2];
                out[1] = pixel[1];
                out[2] = pixel[0];
            } else {
                uint32_t pixel = layout.bits == 16 ? readU16(row + x * 2) : readU32(row + x * 4);
                out[0] = layout.red.extract(pixel);
                out[1] = layout.green.extract(pixel);
                out[2] = layout.blue.extract(pixel);
            }
        }
    }
    return DibError::None;
}

// Run-length pixels (RLE8 or RLE4) from pixelOffset to the end of the buffer. With data null
// it only checks the codes, so a bad stream is refused before the image is allocated.
// Codes come in byte pairs: (n > 0, v) is a run of n pixels of v (RLE4: alternating nibbles
// of v, high first); (0, 0) ends the line, (0, 1) ends the bitmap, (0, 2, dx, dy) moves right
// and up, (0, n >= 3) is followed by n literal pixels, padded to an even byte count.
DibError decodeRunLength(const Layout& layout, const uint8_t* bytes, size_t size, uint8_t* data) {
    const bool nibbles = layout.compression == kCompressionRle4;
    const int64_t width = layout.width;
    const int64_t height = layout.height;
    size_t position = static_cast<size_t>(layout.pixelOffset);
    int64_t x = 0;
    int64_t y = 0;  // stored row

    auto put = [&](int64_t column, unsigned index) -> bool {
        if (index >= layout.colourCount) return false;
        if (data != nullptr) {
            const Rgb& colour = layout.palette[index];
            uint8_t* out = data + (uint64_t(outputRow(layout, y)) * uint64_t(width) + uint64_t(column)) * 3;
            out[0] = colour.r;
            out[1] = colour.g;
            out[2] = colour.b;
        }
        return true;
    };

    for (;;) {
        if (position == size) {
            // Data ending without an end-of-bitmap code is accepted once every row is complete.
            bool complete = y >= height || (y == height - 1 && x == width);
            return complete ? DibError::None : DibError::ConversionError;
        }
        if (size - position < 2) return DibError::ConversionError;
        unsigned count = bytes[position];
        unsigned value = bytes[position + 1];
        position += 2;

        if (count > 0) {
            if (y >= height || x + count > width) return DibError::ConversionError;
            for (unsigned i = 0; i < count; ++i) {
                unsigned index = nibbles ? ((i % 2 == 0) ? value >> 4 : value & 0x0F) : value;
                if (!put(x + i, index)) return DibError::ConversionError;
            }
            x += count;
        } else if (value == 0) {
            x = 0;
            if (y < height) ++y;  // end-of-line codes after the last row change nothing
        } else if (value == 1) {
            return DibError::None;
        } else if (value == 2) {
            if (size - position < 2) return DibError::ConversionError;
            unsigned dx = bytes[position];
            unsigned dy = bytes[position + 1];
            position += 2;
            // The target must be a pixel of the image or just past the end of its row; or the
            // start of the row after the last, where an end of line on the last row also leads
            // (what follows is then taken as after that end of line).
            const bool inImage = y + dy < height && x + dx <= width;
            const bool pastLastRow = y + dy == height && x + dx == 0;
            if (!inImage && !pastLastRow) return DibError::ConversionError;
            x += dx;
            y += dy;
        } else {
            uint64_t literalBytes = nibbles ? (uint64_t(value) + 1) / 2 : value;
            if (y >= height || x + value > width) return DibError::ConversionError;
            if (literalBytes > size - position) return DibError::ConversionError;
            const uint8_t* literal = bytes + position;
            for (unsigned i = 0; i < value; ++i) {
                unsigned index = nibbles ? ((i % 2 == 0) ? literal[i / 2] >> 4 : literal[i / 2] & 0x0F)
                                         : literal[i];
                if (!put(x + i, index)) return DibError::ConversionError;
            }
            x += value;
            // The pad byte keeps codes on 16-bit boundaries; one missing at the very end is tolerated.
            position += static_cast<size_t>(literalBytes);
            if (literalBytes % 2 == 1 && position < size) ++position;
        }
    }
}

std::unique_ptr<RgbImage> decode(const uint8_t* bytes, size_t size, uint64_t maxImageBytes,
                                 DibError& error) {
    if (bytes == nullptr) size = 0;
    Layout layout;
    error = readLayout(bytes, size, maxImageBytes, layout);
    if (error != DibError::None) return nullptr;

    bool runLength = layout.compression == kCompressionRle8 || layout.compression == kCompressionRle4;
    error = runLength ? decodeRunLength(layout, bytes, size, nullptr) : checkUncompressedData(layout, size);
    if (error != DibError::None) return nullptr;

    // Within the bound readHeaders checked, so the size fits size_t.
    const size_t imageBytes = size_t(layout.width) * size_t(layout.height) * 3;
    std::unique_ptr<RgbImage> image;
    try {
        image = std::make_unique<RgbImage>();
        image->data.resize(imageBytes);  // zero: skipped RLE pixels are black
    } catch (const std::bad_alloc&) {
        error = DibError::OutOfMemory;
        return nullptr;
    }
    image->sizeX = layout.width;
    image->sizeY = layout.height;

    error = runLength ? decodeRunLength(layout, bytes, size, image->data.data())
                      : decodeUncompressed(layout, bytes, image->data.data());
    if (error != DibError::None) return nullptr;
    return image;
}

}  // namespace

std::string dibErrorMessage(DibError error, const char* path) {
    switch (error) {
    case DibError::None: return "";
    case DibError::CannotRead:
        return std::string("Failed to open DIB file ") + (path != nullptr ? path : "") + ".\n";
    case DibError::UnknownFormat: return "Unknown DIB file format.";
    case DibError::ConversionError: return "Image file conversion error.";
    case DibError::OutOfMemory: return "Out of memory.";
    }
    return "";
}

std::unique_ptr<RgbImage> decodeDib(const uint8_t* bytes, size_t size, DibError* error,
                                    uint64_t maxImageBytes) {
    DibError result = DibError::None;
    std::unique_ptr<RgbImage> image = decode(bytes, size, maxImageBytes, result);
    if (error != nullptr) *error = result;
    return image;
}

std::unique_ptr<RgbImage> decodeDib(const uint8_t* bytes, size_t size, DibError* error) {
    return decodeDib(bytes, size, error, kMaxDibImageBytes);
}

DibError measureDibFile(const uint8_t* lead, size_t leadSize, uint64_t fileSize, DibFileExtent& extent) {
    extent = DibFileExtent();
    if (lead == nullptr) leadSize = 0;
    const uint64_t wanted = fileSize < kDibLeadBytes ? fileSize : kDibLeadBytes;
    if (leadSize < wanted || fileSize > std::numeric_limits<size_t>::max()) return DibError::CannotRead;
    Layout layout;
    const DibError error = readHeaders(lead, static_cast<size_t>(fileSize), kMaxDibImageBytes, layout);
    if (error != DibError::None) return error;

    extent.leadBytes = layout.tableOffset + tableBytesRead(layout);
    extent.pixelOffset = layout.hasFileHeader ? layout.fileOffBits : layout.tableOffset + layout.tableBytes;
    extent.pixelsMovable = layout.hasFileHeader;
    const uint64_t width = uint64_t(layout.width), height = uint64_t(layout.height);
    if (layout.compression == kCompressionRle8 || layout.compression == kCompressionRle4) {
        // Every code a stream needs moves on by at least one pixel or row: a delta of one pixel,
        // 4 bytes, is the dearest way past a pixel, a delta of one row (or an end of line) past a
        // row, and the end of the bitmap takes 2. Codes that move nothing add no pixels.
        extent.pixelBytes = 4 * width * height + 4 * height + 2;
    } else {
        uint64_t stride = 0, pixelBytes = 0;
        rowSizes(layout, stride, pixelBytes);
        extent.pixelBytes = stride * height;
    }
    return DibError::None;
}
