// The raw texture file: the image bytes, nothing else.
#include "image/raw_texture.h"

FileWriteResult writeRawTexture(const char* path, const uint8_t* bytes, size_t size) {
    return writeWholeFile(path, CreateMode::Replace, {{bytes, size}});
}
