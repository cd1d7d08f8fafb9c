// The raw texture file: the image bytes, nothing else.
#include "image/raw_texture.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

std::string writeRawTexture(const char* path, const uint8_t* bytes, size_t size) {
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr) return std::string("Cannot write ") + path + ": " + std::strerror(errno);
    // 1,048,576 items of 3 bytes, one per texel.
    const size_t texels = size / 3u;
    errno = 0;
    const size_t written = std::fwrite(bytes, 3, texels, file);
    const int writeError = written != texels ? (errno != 0 ? errno : EIO) : 0;
    const int closeError = std::fclose(file) != 0 ? errno : 0;
    const int error = writeError != 0 ? writeError : closeError;
    if (error == 0) return std::string();
    // A file cut short (a full disk) is removed rather than left looking like a texture; only a
    // regular file, never a device the name may stand for.
    struct stat info;
    if (stat(path, &info) == 0 && S_ISREG(info.st_mode)) std::remove(path);
    return std::string("Cannot write ") + path + ": " + std::strerror(error);
}
