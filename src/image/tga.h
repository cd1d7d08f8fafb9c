// Uncompressed TGA reading: the heightmap's file format.
// Decoding works over any byte source (a file or a buffer in memory), so tests and fuzzers feed
// fixtures without touching the disk. The reader prints nothing; failures are status codes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <vector>

// Status of a TgaImage, with the integer codes callers and test tables rely on. The writer's -5 is a code of its own
// (TgaWriteStatus).
enum class TgaStatus : int32_t {
    Ok = 0,              // image read
    Unsupported = -1,    // type other than 1, 2, 3 (RLE included); zero width or height; < 8 bits per pixel
    OutOfMemory = -2,    // the pixel buffer cannot be allocated
    ColourMapped = -3,   // image type 1
    ReadError = -4,      // the file ends inside the header, ID, colour map or pixel data, a read fails, or
                         // the path names a directory, FIFO or device
    CannotOpen = -5,     // the file cannot be opened
};

struct TgaImage {
    TgaStatus status = TgaStatus::Ok;
    uint8_t imageType = 0;      // header image type; 3 after greyscale conversion
    uint8_t bitsPerPixel = 0;   // header pixel depth; 8 after greyscale conversion
    int32_t width = 0;          // pixels per row (the header's unsigned 16-bit value)
    int32_t height = 0;         // number of rows (the header's unsigned 16-bit value)
    // width x height x (bitsPerPixel / 8) bytes, bottom row first, rows left to right; pixels of
    // 3 or more bytes in R, G, B (, A) order. Empty when no buffer was allocated.
    std::vector<uint8_t> pixels;
};

// Largest pixel buffer (or grey buffer) the reader and the greyscale conversion take, by default
// none but what memory gives. A buffer above a smaller limit is refused as if its memory could
// not be had; tests pass a small one to reach those paths.
constexpr uint64_t kTgaNoBufferLimit = std::numeric_limits<uint64_t>::max();

// Reads the TGA file at path. Returns a new record, or null only when the record itself cannot
// be allocated. The record's status says whether it was read.
std::unique_ptr<TgaImage> loadTga(const char* path, uint64_t maxBufferBytes = kTgaNoBufferLimit);

// Same as loadTga over size bytes in memory (the bytes are not kept).
std::unique_ptr<TgaImage> decodeTga(const uint8_t* bytes, size_t size, uint64_t maxBufferBytes = kTgaNoBufferLimit);

// Replaces the pixels of an image of 3 or more bytes per pixel by one grey byte per pixel,
// (0.3 R + 0.59 G) + 0.11 B in double precision, truncated. 8-bit images are left as they are.
// Returns true when the image is now 8 bits per pixel (converted, or already was), false when
// the grey buffer cannot be had or exceeds maxBufferBytes (the image is then unchanged) or the
// image has 2 bytes per pixel or fewer but is not 8-bit.
bool convertTgaToGreyscale(TgaImage& image, uint64_t maxBufferBytes = kTgaNoBufferLimit);

// The grey level of an R, G, B pixel by the conversion's rule: (0.3 R + 0.59 G) + 0.11 B in double
// precision, truncated; (128, 128, 128) gives 127.
uint8_t tgaGreyLevel(const uint8_t* rgb);

// ---- Inner steps, exposed for tests and the fuzzer ----

// Where the bytes of a TGA come from: a stdio stream or a buffer in memory.
class TgaByteSource {
public:
    virtual ~TgaByteSource() = default;
    // Reads up to count bytes into destination; returns how many were read. Fewer than count
    // means the source ended or a read failed; the reader treats both alike.
    virtual size_t read(uint8_t* destination, size_t count) = 0;
    // Bytes left from the current position, or -1 when the source cannot tell (a pipe, say).
    // Used to refuse a header whose sizes the data cannot fill before anything is allocated.
    virtual int64_t remaining() const = 0;
};

// Reads from a buffer in memory, which must outlive the source.
class TgaMemorySource : public TgaByteSource {
public:
    TgaMemorySource(const uint8_t* bytes, size_t size) : bytes_(bytes), size_(size) {}
    size_t read(uint8_t* destination, size_t count) override;
    int64_t remaining() const override;

private:
    const uint8_t* bytes_;
    size_t size_;
    size_t position_ = 0;
};

// Reads from an open stdio stream (not closed by the source). The remaining size is known for
// regular files only.
class TgaFileSource : public TgaByteSource {
public:
    explicit TgaFileSource(FILE* stream) : stream_(stream) {}
    size_t read(uint8_t* destination, size_t count) override;
    int64_t remaining() const override;

private:
    FILE* stream_;
};

// The 18-byte file header, every field kept (multi-byte fields are little-endian in the file).
struct TgaHeader {
    uint8_t idLength = 0;             // bytes of image ID between the header and the colour map
    uint8_t colourMapType = 0;        // 1: a colour map follows the ID
    uint8_t imageType = 0;            // 1, 2, 3 uncompressed; 9, 10, 11 run-length encoded
    uint16_t colourMapFirstEntry = 0;
    uint16_t colourMapLength = 0;     // entries
    uint8_t colourMapEntrySize = 0;   // bits per entry
    uint16_t xOrigin = 0;
    uint16_t yOrigin = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t pixelDepth = 0;           // bits per pixel
    uint8_t descriptor = 0;           // bit 4: right origin, bit 5: top origin, bits 0-3: attribute bits
};

// Reads the 18 header bytes into header. Returns Ok, or ReadError when the source ends inside
// the header.
TgaStatus readTgaHeader(TgaByteSource& source, TgaHeader& header);

// Status a header gets before any pixel data is read: Ok, ColourMapped (type 1), or Unsupported
// (other types, zero width or height, fewer than 8 bits per pixel).
TgaStatus checkTgaHeader(const TgaHeader& header);

// Reads the pixel data of an accepted header, the source standing just after the header: skips
// the ID and any colour map, then fills image.pixels in the buffer layout above (origin bits
// applied, R and B exchanged). Returns Ok, ReadError (the data ends early; nothing is allocated
// when the source knows its size is too small, and a source of unknown size is gathered step by
// step before the buffer is taken) or OutOfMemory; for a header that checkTgaHeader refuses, its
// status, with nothing read.
TgaStatus readTgaPixels(TgaByteSource& source, const TgaHeader& header, TgaImage& image,
                        uint64_t maxBufferBytes = kTgaNoBufferLimit);

// What readTgaRows hands the rows to.
class TgaRowSink {
public:
    virtual ~TgaRowSink() = default;
    // Called once the header's sizes have been checked against what the source holds, before the
    // first row is read: the place to take the memory the rows go to. False when it cannot be had.
    virtual bool begin() = 0;
    // One row: its place counted from the bottom row (0) up, whatever corner the file starts at,
    // and its width x (pixelDepth / 8) bytes, left to right, in R, G, B (, A) order as in TgaImage.
    virtual void row(size_t bottomUpIndex, const uint8_t* pixels) = 0;
};

// Reads the pixel data of an accepted header a row at a time, the source standing just after the
// header, into one row's buffer: skips the ID and any colour map, then gives sink each row in file
// order. Returns Ok, ReadError (the data ends early: before begin when the source knows its size is
// too small, else after the rows that arrived), OutOfMemory (begin failed, or the row's buffer),
// or, for a header that checkTgaHeader refuses, its status with nothing read. A source of unknown
// size reaches begin before its data arrives.
TgaStatus readTgaRows(TgaByteSource& source, const TgaHeader& header, TgaRowSink& sink);

// Reads a whole TGA from source into a new record, as loadTga does after opening the file.
std::unique_ptr<TgaImage> readTga(TgaByteSource& source, uint64_t maxBufferBytes = kTgaNoBufferLimit);
