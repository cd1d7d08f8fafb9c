// Writing a texture image as raw bytes with no header ("img.raw").
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Writes size bytes to path as they are ("wb", replacing any file), as texels of 3 bytes.
// Returns an empty string on success, else one line "Cannot write <path>: <reason>" (no newline).
std::string writeRawTexture(const char* path, const uint8_t* bytes, size_t size);
