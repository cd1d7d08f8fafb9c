// The raw texture writer: the bytes as they are, a failure reported with its reason, and no file
// cut short left behind.
#include "image/raw_texture.h"

#include "support/file_bytes.h"
#include "support/scratch_directory.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <vector>

namespace {

using test_support::ScratchDirectory;

// Far above the 4096-byte limit set in the last test, so that write has to fail part-way.
constexpr size_t kRawBytes = 3145728;

TEST(WriteRawTexture, WritesTheBytesAsTheyAreOverAnEarlierFile) {
    ScratchDirectory scratch;
    std::vector<uint8_t> image(kRawBytes);
    // The low byte of k * 7 repeats every 256 bytes, so k / 4096 shifts each block by one: byte 0
    // is 0, byte 4096 is 1. Neighbouring blocks swapped or written twice would show.
    for (size_t k = 0; k < image.size(); ++k) image[k] = uint8_t(k * 7 + k / 4096);
    // 100 bytes longer than the second write, so a file that is not truncated would keep a tail of
    // ones.
    ASSERT_TRUE(writeRawTexture("img.raw", std::vector<uint8_t>(kRawBytes + 100, 1).data(), kRawBytes + 100).ok());
    ASSERT_TRUE(writeRawTexture("img.raw", image.data(), image.size()).ok());
    EXPECT_EQ(test_support::readFile("img.raw"), image);
}

TEST(WriteRawTexture, ReportsAFileThatCannotBeWritten) {
    const std::vector<uint8_t> image(kRawBytes, 7);
    const FileWriteResult missing = writeRawTexture("/nonexistent-directory/img.raw", image.data(), image.size());
    EXPECT_EQ(missing.error, ENOENT);
    EXPECT_EQ(cannotWriteMessage("/nonexistent-directory/img.raw", missing),
              "Cannot write /nonexistent-directory/img.raw: No such file or directory");
    if (std::filesystem::exists("/dev/full")) {
        EXPECT_EQ(writeRawTexture("/dev/full", image.data(), image.size()).error, ENOSPC);
        // The clean-up after a failed write must not delete a device node.
        EXPECT_TRUE(std::filesystem::exists("/dev/full"));
    }
}

// A file size limit makes the write fail part-way, after the file was created: it must go.
TEST(WriteRawTexture, RemovesAFileCutShort) {
    ScratchDirectory scratch;
    const std::vector<uint8_t> image(kRawBytes, 7);
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Only the soft limit drops; the hard limit stays, so an unprivileged process can raise it
    // again.
    struct rlimit limited = saved;
    limited.rlim_cur = 4096;
    // By default SIGXFSZ ends the process; ignored, the write fails with EFBIG instead.
    void (*savedHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const FileWriteResult result = writeRawTexture("img.raw", image.data(), image.size());
    // The limit covers the whole process, so it is lifted before any check can report.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, savedHandler);
    EXPECT_EQ(result.error, EFBIG);
    EXPECT_EQ(cannotWriteMessage("img.raw", result), "Cannot write img.raw: File too large");
    EXPECT_FALSE(std::filesystem::exists("img.raw"));
}

}  // namespace
