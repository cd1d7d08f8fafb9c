// Non-blocking opens of regular files and whole-file writes through POSIX descriptors, so that
// every failure (create, short write, close) is seen.
#include "image/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// The errno value of a failed call; EIO where the call failed without setting one.
int lastError() { return errno != 0 ? errno : EIO; }

int writeAll(int descriptor, const uint8_t* data, size_t size) {
    while (size > 0) {
        errno = 0;
        const ssize_t written = ::write(descriptor, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return lastError();
        }
        if (written == 0) return EIO;
        data += written;
        size -= static_cast<size_t>(written);
    }
    return 0;
}

}  // namespace

FileHandle openRegularFile(const char* path, OpenFailure* failure) {
    OpenFailure ignored;
    OpenFailure& why = failure != nullptr ? *failure : ignored;
    why = OpenFailure::CannotOpen;
    const int descriptor = path == nullptr ? -1 : ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) return nullptr;
    why = OpenFailure::NotRegular;
    struct stat info;
    if (fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(descriptor);
        return nullptr;
    }
    FileHandle file(fdopen(descriptor, "rb"));
    if (!file) {
        ::close(descriptor);
        return nullptr;
    }
    why = OpenFailure::None;
    return file;
}

FileWriteResult writeWholeFile(const char* path, CreateMode mode, std::initializer_list<ByteSpan> parts) {
    FileWriteResult result;
    if (path == nullptr) {
        result.error = EINVAL;
        return result;
    }
    // A file that is replaced is written over in place and then cut to its new length, rather
    // than truncated first: the same bytes in the end, without handing back the old file's pages
    // and blocks only to take new ones (about 3 ms of a 3 MB rewrite on ext4, against 0.2 ms).
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (mode == CreateMode::Exclusive ? O_EXCL : 0);
    errno = 0;
    const int descriptor = ::open(path, flags, 0666);
    if (descriptor < 0) {
        result.error = lastError();
        return result;
    }
    off_t written = 0;
    for (const ByteSpan& part : parts) {
        result.error = writeAll(descriptor, part.data, part.size);
        if (result.error != 0) break;
        written += off_t(part.size);
    }
    struct stat info;
    const bool regular = fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode);
    // What is left of a longer earlier file goes (devices and FIFOs have no length to cut).
    errno = 0;
    if (result.error == 0 && regular && info.st_size != written && ::ftruncate(descriptor, written) != 0)
        result.error = lastError();
    errno = 0;
    if (::close(descriptor) != 0 && result.error == 0) result.error = lastError();
    if (result.error != 0 && regular) ::unlink(path);
    return result;
}

std::string cannotWriteMessage(const char* path, FileWriteResult result) {
    return std::string("Cannot write ") + (path != nullptr ? path : "") + ": " + std::strerror(result.error);
}

std::string executablePath() {
    // The link's target has no size limit of its own: grow the buffer until it fits.
    std::string buffer(256, '\0');
    for (;;) {
        const ssize_t length = readlink("/proc/self/exe", &buffer[0], buffer.size());
        if (length < 0) return std::string();
        if (size_t(length) < buffer.size()) {
            buffer.resize(size_t(length));
            return buffer;
        }
        if (buffer.size() >= 65536) return std::string();
        buffer.resize(buffer.size() * 2);
    }
}
