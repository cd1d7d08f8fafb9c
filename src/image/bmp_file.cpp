// File wrappers of the DIB decoder: the headers are read and checked first, then no more of the
// file than they show the decoder can use; a refusal is handed back as one line, "Error: " and the
// message, for the caller to print where a message box would be.
#include "image/bmp.h"

#include "image/file_io.h"

#include <sys/stat.h>

#include <cstdio>
#include <new>
#include <string>
#include <utility>

namespace {

// Appends up to count bytes read from the file's position; fewer when the file ends first.
DibError appendRead(std::FILE* file, uint64_t count, std::vector<uint8_t>& bytes) {
    const size_t start = bytes.size();
    try {
        bytes.resize(start + static_cast<size_t>(count));
    } catch (const std::bad_alloc&) {
        return DibError::OutOfMemory;
    }
    size_t filled = start;
    while (filled < bytes.size()) {
        const size_t got = std::fread(bytes.data() + filled, 1, bytes.size() - filled, file);
        if (got == 0) break;
        filled += got;
    }
    if (std::ferror(file)) return DibError::CannotRead;
    bytes.resize(filled);
    return DibError::None;
}

// Reads what the decoder can use of the open regular file: never more than the headers show it
// needs, nor more than the size the file had when opened (a file that shrinks meanwhile gives
// what is left). A gap between a "BM" file's colour table and its pixels is not read: the pixels
// are put right after the table and the file header's offset is set to match.
DibError readNeededBytes(std::FILE* file, std::vector<uint8_t>& bytes) {
    struct stat status {};
    if (fstat(fileno(file), &status) != 0 || status.st_size < 0) return DibError::CannotRead;
    uint64_t fileSize = static_cast<uint64_t>(status.st_size);

    DibError error = appendRead(file, fileSize < kDibLeadBytes ? fileSize : kDibLeadBytes, bytes);
    if (error != DibError::None) return error;
    if (bytes.size() < kDibLeadBytes) fileSize = bytes.size();   // all there is
    DibFileExtent extent;
    error = measureDibFile(bytes.data(), bytes.size(), fileSize, extent);
    if (error != DibError::None) return error;

    auto upTo = [&](uint64_t end) {   // reads on from what is there to end, or to the end of the file
        if (end > fileSize) end = fileSize;
        return end > bytes.size() ? appendRead(file, end - bytes.size(), bytes) : DibError::None;
    };
    const uint64_t pixelsEnd = extent.pixelOffset + extent.pixelBytes;   // both far below 2^63
    if (extent.pixelOffset >= fileSize) return upTo(extent.leadBytes);   // no pixels: refused
    if (!extent.pixelsMovable || extent.pixelOffset <= extent.leadBytes)
        return upTo(extent.leadBytes > pixelsEnd ? extent.leadBytes : pixelsEnd);

    error = upTo(extent.leadBytes);
    if (error != DibError::None || bytes.size() < extent.leadBytes) return error;   // cut short meanwhile
    bytes.resize(static_cast<size_t>(extent.leadBytes));   // drops what the first read took past the lead
    if (fseeko(file, static_cast<off_t>(extent.pixelOffset), SEEK_SET) != 0) return DibError::CannotRead;
    const uint64_t pixelsInFile = (pixelsEnd < fileSize ? pixelsEnd : fileSize) - extent.pixelOffset;
    error = appendRead(file, pixelsInFile, bytes);
    if (error != DibError::None) return error;
    const uint64_t movedOffset = extent.leadBytes;   // below the old offset, so within 32 bits
    for (int k = 0; k < 4; ++k) bytes[10 + size_t(k)] = uint8_t(movedOffset >> (8 * k));
    return DibError::None;
}

// Decodes the file opened (or not) from path; a refusal gives its "Error: ..." line, with its
// newline, in message.
std::unique_ptr<RgbImage> decodeOpenedFile(const FileHandle& file, const char* path, std::string& message) {
    std::vector<uint8_t> bytes;
    DibError error = file ? readNeededBytes(file.get(), bytes) : DibError::CannotRead;
    std::unique_ptr<RgbImage> image;
    if (error == DibError::None) image = decodeDib(bytes.data(), bytes.size(), &error);
    if (!image) {
        // The open-failure text carries its own newline; the others get one.
        message = "Error: " + dibErrorMessage(error, path);
        if (message.back() != '\n') message += '\n';
    }
    return image;
}

}  // namespace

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
