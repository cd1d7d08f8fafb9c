// File wrappers of the DIB decoder: the whole file is read into memory and decoded; a refusal is
// reported on standard error as one line, "Error: " and the message, where a message box would be.
#include "image/bmp.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <limits>
#include <new>

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// Reads the regular file at path into bytes, never more than the size it had when opened
// (a file that shrinks meanwhile gives what is left).
DibError readWholeFile(const char* path, std::vector<uint8_t>& bytes) {
    if (path == nullptr) return DibError::CannotRead;
    // Opened without blocking, so a FIFO or device is refused by the check below instead of
    // waiting for a writer; regular files ignore the flag.
    int descriptor = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) return DibError::CannotRead;
    struct stat status {};
    if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size < 0) {
        close(descriptor);
        return DibError::CannotRead;
    }
    FileHandle file(fdopen(descriptor, "rb"));
    if (!file) {
        close(descriptor);
        return DibError::CannotRead;
    }
    if (static_cast<unsigned long long>(status.st_size) > std::numeric_limits<size_t>::max())
        return DibError::OutOfMemory;
    try {
        bytes.resize(static_cast<size_t>(status.st_size));
    } catch (const std::bad_alloc&) {
        return DibError::OutOfMemory;
    }
    size_t filled = 0;
    while (filled < bytes.size()) {
        size_t got = std::fread(bytes.data() + filled, 1, bytes.size() - filled, file.get());
        if (got == 0) break;
        filled += got;
    }
    if (std::ferror(file.get())) return DibError::CannotRead;
    bytes.resize(filled);
    return DibError::None;
}

}  // namespace

std::unique_ptr<RgbImage> loadDibImage(const char* path) {
    std::vector<uint8_t> bytes;
    DibError error = readWholeFile(path, bytes);
    std::unique_ptr<RgbImage> image;
    if (error == DibError::None) image = decodeDib(bytes.data(), bytes.size(), &error);
    if (!image) {
        // The open-failure text carries its own newline; the others get one.
        std::string message = dibErrorMessage(error, path);
        if (message.empty() || message.back() != '\n') message += '\n';
        std::fprintf(stderr, "Error: %s", message.c_str());
    }
    return image;
}

std::unique_ptr<RgbImage> loadBmpImage(const char* path) {
    if (path == nullptr) return nullptr;
    // Only tests that the file exists and can be opened: a missing file stays silent. The test
    // open does not block, so a FIFO put in place of a tile reaches the decoder's refusal
    // instead of hanging start-up.
    const int descriptor = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) return nullptr;
    close(descriptor);
    return loadDibImage(path);
}
