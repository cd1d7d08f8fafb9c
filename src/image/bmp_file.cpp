// File wrappers of the DIB decoder: the whole file is read into memory and decoded; a refusal is
// reported on standard error as one line, "Error: " and the message, where a message box would be.
#include "image/bmp.h"

#include "image/file_io.h"

#include <sys/stat.h>

#include <cstdio>
#include <limits>
#include <new>
#include <string>
#include <utility>

namespace {

// Reads the open regular file into bytes, never more than the size it had when opened (a file
// that shrinks meanwhile gives what is left).
DibError readWholeFile(std::FILE* file, std::vector<uint8_t>& bytes) {
    struct stat status {};
    if (fstat(fileno(file), &status) != 0 || status.st_size < 0) return DibError::CannotRead;
    if (static_cast<unsigned long long>(status.st_size) > std::numeric_limits<size_t>::max())
        return DibError::OutOfMemory;
    try {
        bytes.resize(static_cast<size_t>(status.st_size));
    } catch (const std::bad_alloc&) {
        return DibError::OutOfMemory;
    }
    size_t filled = 0;
    while (filled < bytes.size()) {
        size_t got = std::fread(bytes.data() + filled, 1, bytes.size() - filled, file);
        if (got == 0) break;
        filled += got;
    }
    if (std::ferror(file)) return DibError::CannotRead;
    bytes.resize(filled);
    return DibError::None;
}

// Decodes the file opened (or not) from path; a refusal gives its "Error: ..." line, with its
// newline, in message.
std::unique_ptr<RgbImage> decodeOpenedFile(const FileHandle& file, const char* path, std::string& message) {
    std::vector<uint8_t> bytes;
    DibError error = file ? readWholeFile(file.get(), bytes) : DibError::CannotRead;
    std::unique_ptr<RgbImage> image;
    if (error == DibError::None) image = decodeDib(bytes.data(), bytes.size(), &error);
    if (!image) {
        // The open-failure text carries its own newline; the others get one.
        message = "Error: " + dibErrorMessage(error, path);
        if (message.back() != '\n') message += '\n';
    }
    return image;
}

std::unique_ptr<RgbImage> printingRefusal(std::unique_ptr<RgbImage> image, const std::string& message) {
    if (!message.empty()) std::fputs(message.c_str(), stderr);
    return image;
}

}  // namespace

std::unique_ptr<RgbImage> loadDibImage(const char* path) {
    // A path that is not a regular file, or does not open, is CannotRead.
    std::string message;
    std::unique_ptr<RgbImage> image = decodeOpenedFile(openRegularFile(path), path, message);
    return printingRefusal(std::move(image), message);
}

std::unique_ptr<RgbImage> loadBmpImage(const char* path) {
    std::string message;
    std::unique_ptr<RgbImage> image = loadBmpImage(path, message);
    return printingRefusal(std::move(image), message);
}

std::unique_ptr<RgbImage> loadBmpImage(const char* path, std::string& message) {
    message.clear();
    if (path == nullptr) return nullptr;
    // A file that cannot be opened stays silent. The open does not block, so a FIFO put in place
    // of a tile reaches the decoder's refusal instead of hanging start-up.
    OpenFailure failure = OpenFailure::None;
    FileHandle file = openRegularFile(path, &failure);
    if (failure == OpenFailure::CannotOpen) return nullptr;
    return decodeOpenedFile(file, path, message);
}
