// BMP (device-independent bitmap) loading for the tile images and the water texture.
// decodeDib works over bytes in memory; loadBmpImage is its file wrapper, which hands a refusal
// back as the line "Error: <message>".
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A decoded image: sizeX x sizeY pixels of R, G, B bytes, rows bottom to top, each row exactly
// 3 x sizeX bytes (no padding). Byte n of pixel x in row y is data[(y * sizeX + x) * 3 + n].
struct RgbImage {
    int32_t sizeX = 0;
    int32_t sizeY = 0;
    std::vector<uint8_t> data;
};

// Why a decode failed.
enum class DibError {
    None,
    CannotRead,        // "Failed to open DIB file %s.\n"
    UnknownFormat,     // "Unknown DIB file format."  (header size other than 12 or 40)
    ConversionError,   // "Image file conversion error." (truncated, bad RLE, bad depth or compression, palette index)
    OutOfMemory,       // "Out of memory."
};

// The message text for an error, with path substituted where the text has %s.
std::string dibErrorMessage(DibError error, const char* path);

// Most pixels decodeDib hands out (2^26, as many as a heightmap's samples), whatever their shape,
// so long thin tiles decode; and the largest decoded image in bytes of `data` (sizeX x sizeY x 3)
// by default. Larger images are refused as OutOfMemory, whatever the file holds: run-length
// images, whose end-of-line, delta and end-of-bitmap codes let a few bytes describe any size, are
// bounded only by this.
constexpr uint64_t kMaxDibPixels = uint64_t(1) << 26;
constexpr uint64_t kMaxDibImageBytes = kMaxDibPixels * 3;

// Decodes a "BM" file or a bare bitmap (header at byte 0) from memory. Returns the image, or
// null with *error set (error may be null).
//
// Accepted: 12-byte core and 40-byte info headers; 1, 4 and 8-bit palettes (colour count from the
// header, else 2^bits); 16-bit 5-5-5, 24-bit and 32-bit BI_RGB; BI_BITFIELDS at 16 and 32 bits;
// RLE8 at 8 bits and RLE4 at 4 bits; negative heights (top-down, RLE included). Rows come out
// bottom row first whatever the file's order.
// Choices where the format leaves room:
// - zero or negative width, zero height: ConversionError;
// - more than maxImageBytes of data (sizeX x sizeY x 3): OutOfMemory, found
//   from the headers alone, before the colour table and the pixels are looked at;
// - RLE on the other depth (RLE8 at 4 bits, RLE4 at 8 bits), bit fields on other depths:
//   ConversionError;
// - bit-field masks are taken as they are: a channel is the bits from the mask's lowest to its
//   highest set bit; a zero mask gives 0; narrower channels widen to 8 bits with rounding
//   (v * 255 / (2^n - 1)), wider ones keep their top 8 bits;
// - pixels that RLE codes skip (delta, early end of line or of bitmap) are black;
// - RLE data may end without an end-of-bitmap code once every row is complete; a delta may lead
//   to the start of the row after the last, as an end of line on the last row does; end-of-line
//   codes after the last row are ignored, pixels or deltas that move there are refused;
// - the uncompressed last row need not carry its padding bytes;
// - for a bare bitmap the colour table at the header's count is skipped before the pixels, also
//   at 16 to 32 bits; in a "BM" file the pixels are where the file header says.
std::unique_ptr<RgbImage> decodeDib(const uint8_t* bytes, size_t size, DibError* error);

// Same, with a different cap on the decoded size (the fuzzer uses a small one).
std::unique_ptr<RgbImage> decodeDib(const uint8_t* bytes, size_t size, DibError* error,
                                    uint64_t maxImageBytes);

// The bytes at the start of a file that measureDibFile reads: the file header, the info header
// and the bit-field masks.
constexpr size_t kDibLeadBytes = 14 + 40 + 12;

// What of a file decodeDib can use, in two spans: from the start, the headers, masks and the
// colour table it reads; then the pixels. Nothing the decoder could use lies outside them.
struct DibFileExtent {
    uint64_t leadBytes = 0;      // from byte 0
    uint64_t pixelOffset = 0;    // where the pixels start
    uint64_t pixelBytes = 0;     // the most pixel bytes a decode can use from there
    // A "BM" file: its pixels may be read to right after the lead, with the file header's pixel
    // offset (bytes 10 to 13) set to leadBytes, and decode the same.
    bool pixelsMovable = false;
};

// Judges a file of fileSize bytes from its first min(fileSize, kDibLeadBytes) bytes, given in
// lead, before anything else is read: the header checks of decodeDib, the size bound included,
// come first, so an error here is the one decodeDib would give the whole file. A lead shorter
// than that, or a file too large to hold in memory, is CannotRead. The spans may reach past the
// end of the file; the decoder refuses a file that ends before what its header declares.
DibError measureDibFile(const uint8_t* lead, size_t leadSize, uint64_t fileSize, DibFileExtent& extent);

// Reads the file at path and decodes it: its headers first (measureDibFile), then no more of it
// than they show the decoder can use. Returns null for a null path or a file that cannot be
// opened for reading, with message empty. Any other refusal (a directory, FIFO or device, a read
// that fails, a file the decoder refuses) returns null with the line "Error: <message>\n" in
// message, for the caller to print, so loads made at the same time can have their lines printed
// in their own order. message is empty when an image is returned. The open does not block, so a
// FIFO put in place of a file reaches the CannotRead refusal instead of hanging.
std::unique_ptr<RgbImage> loadBmpImage(const char* path, std::string& message);
