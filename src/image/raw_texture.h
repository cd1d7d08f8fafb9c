// Writing a texture image as raw bytes with no header ("img.raw").
#pragma once

#include "image/file_io.h"

#include <cstddef>
#include <cstdint>

// Writes size bytes to path as they are, replacing any file there. A write cut short (a full disk,
// say) removes the file again. cannotWriteMessage gives the line to report a failure with.
FileWriteResult writeRawTexture(const char* path, const uint8_t* bytes, size_t size);
