// The file access every image reader and writer shares: opening a file for reading without
// blocking, writing a whole file that is removed again when the write fails, and the running
// program's own path, from which its data and modules are found.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <memory>
#include <string>

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// Why openRegularFile handed out no file.
enum class OpenFailure {
    None,
    CannotOpen,   // the name cannot be opened for reading (missing, no permission, null path)
    NotRegular,   // it opens, but is a directory, FIFO or device, or its status cannot be read
};

// Opens path for reading in binary mode. The open does not wait for a writer, so a FIFO put in
// place of a file fails at once instead of holding the caller; only a regular file is handed
// out, since a FIFO or device has no size to check a header against and could feed bytes without
// end. On failure returns null and, when failure is not null, says why; after CannotOpen, errno
// still holds the open's own error (ENOENT, EACCES, ELOOP ...).
FileHandle openRegularFile(const char* path, OpenFailure* failure = nullptr);

// Bytes of one part of a file to write.
struct ByteSpan {
    const uint8_t* data;
    size_t size;
};

// How writeWholeFile creates its file.
enum class CreateMode {
    Replace,     // an existing file ends up holding the new bytes alone, as after the C library's "wb"
    Exclusive,   // an existing name is left alone and the write fails with EEXIST
};

// What a whole-file write came to: 0 when every byte was written and the file closed, else the
// errno value of the step that failed (creating, writing or closing).
struct FileWriteResult {
    int error = 0;
    bool ok() const { return error == 0; }
};

// Creates path, writes the parts one after another and closes the file. When a write or the
// close fails, a regular file is removed, so no file cut short is left looking complete; a device
// the name stands for (such as /dev/full) stays where it is. A create that fails leaves nothing.
FileWriteResult writeWholeFile(const char* path, CreateMode mode, std::initializer_list<ByteSpan> parts);

// "Cannot write <path>: <reason>", the reason being the system's text for the result's error.
std::string cannotWriteMessage(const char* path, FileWriteResult result);

// The running executable's absolute path, from /proc/self/exe; empty when it cannot be read.
std::string executablePath();
