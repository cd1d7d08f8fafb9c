// BMP (device-independent bitmap) loading for the tile images and the water texture.
// decodeDib works over bytes in memory; loadDibImage is its file wrapper, which reports a
// refusal on standard error as "Error: <message>".
#pragma once

#include <GL/gl.h>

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

// Decodes a "BM" file or a bare bitmap (header at byte 0) from memory. Returns the image, or
// null with *error set (error may be null).
std::unique_ptr<RgbImage> decodeDib(const uint8_t* bytes, size_t size, DibError* error);

// Reads the file at path into memory and decodes it. On failure prints one line
// "Error: <message>" to standard error and returns null.
std::unique_ptr<RgbImage> loadDibImage(const char* path);

// Null for a null path or a file that cannot be opened for reading (no message); otherwise
// loadDibImage(path).
std::unique_ptr<RgbImage> loadBmpImage(const char* path);

// Enables GL_TEXTURE_2D and binds textureName; loads path and, when an image was decoded,
// generates a new texture name into textureName, binds it, sets linear filtering and uploads
// the image (unpack alignment 1 for the upload, restored afterwards). Returns 1 when an image
// was handed to GL, 0 otherwise (textureName then unchanged). Needs a current GL context.
int loadBmpTexture(const char* path, GLuint& textureName);
