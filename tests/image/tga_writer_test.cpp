// Tests of the TGA writer: header and byte order, round trips through the reader, failed writes,
// and the numbering of screenshot files.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "image/tga.h"
#include "image/tga_writer.h"
#include "support/file_bytes.h"
#include "support/scratch_directory.h"

namespace {

using Bytes = std::vector<uint8_t>;
using test_support::readFile;
using test_support::writeFile;

using TgaPtr = std::unique_ptr<TgaImage>;

Bytes pattern(size_t size) {
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 37 + 11);
    return bytes;
}

bool exists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

TEST(TgaEncode, HeaderTypeDependsOnDepth) {
    struct HeaderCase {
        int bitsPerPixel;
        uint8_t imageType;
    };
    // Only 24 and 32 bits are true colour: every other depth, above 32 bits too, is greyscale.
    for (const HeaderCase c : {HeaderCase{8, 3}, HeaderCase{16, 3}, HeaderCase{24, 2}, HeaderCase{32, 2},
                               HeaderCase{40, 3}, HeaderCase{48, 3}, HeaderCase{64, 3}, HeaderCase{255, 3}}) {
        SCOPED_TRACE(c.bitsPerPixel);
        const Bytes file = encodeTga(300, 2, c.bitsPerPixel, Bytes(300 * 2 * (c.bitsPerPixel / 8)));
        ASSERT_EQ(file.size(), 18u + 300 * 2 * (c.bitsPerPixel / 8));
        // ID length, map type, type, colour-map fields (5), origins (4), width, height LE, depth, descriptor.
        const Bytes header(file.begin(), file.begin() + 18);
        EXPECT_EQ(header, (Bytes{0, 0, c.imageType, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x2C, 0x01, 2, 0,
                                 static_cast<uint8_t>(c.bitsPerPixel), 0}));
    }
}

TEST(TgaEncode, ExchangesRedAndBlueOnlyForThreeOrMoreBytes) {
    EXPECT_EQ(encodeTga(1, 1, 32, {10, 20, 30, 255}), (Bytes{0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 32,
                                                             0, 30, 20, 10, 255}));
    const Bytes rgb = encodeTga(2, 1, 24, {1, 2, 3, 4, 5, 6});
    EXPECT_EQ(Bytes(rgb.begin() + 18, rgb.end()), (Bytes{3, 2, 1, 6, 5, 4}));
    const Bytes sixteen = encodeTga(2, 1, 16, {1, 2, 3, 4});
    EXPECT_EQ(Bytes(sixteen.begin() + 18, sixteen.end()), (Bytes{1, 2, 3, 4}));
    const Bytes grey = encodeTga(3, 1, 8, {1, 2, 3});
    EXPECT_EQ(Bytes(grey.begin() + 18, grey.end()), (Bytes{1, 2, 3}));
}

TEST(TgaEncode, ScreenshotFileSizes) {
    EXPECT_EQ(encodeTga(640, 480, 32, Bytes(640 * 480 * 4)).size(), 1228818u);
    EXPECT_EQ(encodeTga(800, 600, 32, Bytes(800 * 600 * 4)).size(), 1920018u);
    EXPECT_EQ(encodeTga(1024, 768, 32, Bytes(1024 * 768 * 4)).size(), 3145746u);
}

TEST(TgaEncode, RefusesWhatTheFormatCannotCarry) {
    EXPECT_TRUE(encodeTga(0, 1, 8, {}).empty());
    EXPECT_TRUE(encodeTga(1, 0, 8, {}).empty());
    EXPECT_TRUE(encodeTga(-1, 1, 8, {1}).empty());
    EXPECT_TRUE(encodeTga(65536, 1, 8, Bytes(65536)).empty());
    EXPECT_TRUE(encodeTga(1, 1, 7, {1}).empty());
    EXPECT_TRUE(encodeTga(1, 1, 256, Bytes(32)).empty());
    EXPECT_TRUE(encodeTga(2, 2, 24, Bytes(11)).empty());
    EXPECT_TRUE(encodeTga(2, 2, 24, Bytes(13)).empty());
    EXPECT_EQ(encodeTga(65535, 1, 8, Bytes(65535)).size(), 18u + 65535);
}

TEST(TgaEncode, RoundTripsThroughTheReader) {
    for (int bitsPerPixel : {8, 16, 24, 32}) {
        SCOPED_TRACE(bitsPerPixel);
        const int width = 5, height = 3;
        const Bytes pixels = pattern(static_cast<size_t>(width * height * (bitsPerPixel / 8)));
        const Bytes file = encodeTga(width, height, bitsPerPixel, pixels);
        TgaPtr image = decodeTga(file.data(), file.size());
        ASSERT_EQ(image->status, TgaStatus::Ok);
        EXPECT_EQ(image->width, width);
        EXPECT_EQ(image->height, height);
        EXPECT_EQ(image->bitsPerPixel, bitsPerPixel);
        EXPECT_EQ(image->imageType, bitsPerPixel >= 24 ? 2 : 3);
        EXPECT_EQ(image->pixels, pixels);
    }
}

class TgaWriteTest : public ::testing::Test {
protected:
    std::string path(const std::string& name) const { return directory_.file(name); }
    const test_support::ScratchDirectory directory_{test_support::ScratchDirectory::Enter::No};
    int screenshotCount = 0;   // the caller's count, as the viewer keeps it
};

TEST_F(TgaWriteTest, WritesTheEncodedFileReplacingAnOldOne) {
    const Bytes pixels = pattern(4 * 3 * 4);
    writeFile(path("out.tga"), Bytes(5000, 1));
    EXPECT_EQ(writeTga(path("out.tga").c_str(), 4, 3, 32, pixels), TgaWriteStatus::Ok);
    EXPECT_EQ(readFile(path("out.tga")), encodeTga(4, 3, 32, pixels));
}

TEST_F(TgaWriteTest, FailsWhenTheFileCannotBeCreatedOrWritten) {
    EXPECT_EQ(writeTga(path("no/such/dir/out.tga").c_str(), 1, 1, 32, Bytes(4)), TgaWriteStatus::Failed);
    EXPECT_EQ(writeTga(directory_.path().c_str(), 1, 1, 32, Bytes(4)), TgaWriteStatus::Failed);  // a directory
    EXPECT_EQ(writeTga(nullptr, 1, 1, 32, Bytes(4)), TgaWriteStatus::Failed);
    EXPECT_EQ(writeTga(path("bad.tga").c_str(), 2, 2, 32, Bytes(4)), TgaWriteStatus::Failed);
    EXPECT_FALSE(exists(path("bad.tga")));

    // Every write to /dev/full fails with ENOSPC; the device itself must not be removed.
    EXPECT_EQ(writeTga("/dev/full", 8, 8, 32, Bytes(8 * 8 * 4)), TgaWriteStatus::Failed);
    struct stat info;
    ASSERT_EQ(stat("/dev/full", &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode));

    // Root ignores directory permissions, so a read-only directory only fails for other users.
    if (geteuid() != 0) {
        const std::string readOnly = path("read-only");
        ASSERT_EQ(mkdir(readOnly.c_str(), 0555), 0);
        EXPECT_EQ(writeTga((readOnly + "/out.tga").c_str(), 1, 1, 32, Bytes(4)), TgaWriteStatus::Failed);
    }
}

// A file size limit makes the write fail part-way, after the file was created: it must go.
TEST_F(TgaWriteTest, RemovesThePartialFileOfAFailedWrite) {
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    struct rlimit limited = saved;
    limited.rlim_cur = 100;
    void (*savedHandler)(int) = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const TgaWriteStatus result = writeTga(path("partial.tga").c_str(), 16, 16, 32, pattern(16 * 16 * 4));
    const TgaWriteStatus numbered =
        writeNumberedTga(path("shot").c_str(), screenshotCount, 16, 16, 32, pattern(16 * 16 * 4));
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, savedHandler);
    EXPECT_EQ(result, TgaWriteStatus::Failed);
    EXPECT_FALSE(exists(path("partial.tga")));
    EXPECT_EQ(numbered, TgaWriteStatus::Failed);
    EXPECT_FALSE(exists(path("shot0.tga")));
    EXPECT_EQ(screenshotCount, 1);
}

TEST_F(TgaWriteTest, NumbersFilesFromZero) {
    const std::string prefix = path("zorvikscreen");
    const Bytes pixels = pattern(3 * 2 * 4);
    EXPECT_EQ(writeNumberedTga(prefix.c_str(), screenshotCount, 3, 2, 32, pixels), TgaWriteStatus::Ok);
    EXPECT_EQ(writeNumberedTga(prefix.c_str(), screenshotCount, 3, 2, 32, pixels), TgaWriteStatus::Ok);
    EXPECT_EQ(screenshotCount, 2);
    EXPECT_EQ(readFile(prefix + "0.tga"), encodeTga(3, 2, 32, pixels));
    EXPECT_EQ(readFile(prefix + "1.tga"), encodeTga(3, 2, 32, pixels));

    // Past 999 the name grows; no leading zeros.
    screenshotCount = 1000;
    EXPECT_EQ(writeNumberedTga(prefix.c_str(), screenshotCount, 3, 2, 32, pixels), TgaWriteStatus::Ok);
    EXPECT_TRUE(exists(prefix + "1000.tga"));
    EXPECT_EQ(screenshotCount, 1001);
}

TEST_F(TgaWriteTest, NeverOverwritesAnEarlierFile) {
    const std::string prefix = path("zorvikscreen");
    const Bytes earlier = {'e', 'a', 'r', 'l', 'i', 'e', 'r'};
    writeFile(prefix + "0.tga", earlier);
    writeFile(prefix + "2.tga", earlier);
    ASSERT_EQ(mkdir((prefix + "3.tga").c_str(), 0755), 0);
    const Bytes pixels = pattern(3 * 2 * 4);

    EXPECT_EQ(writeNumberedTga(prefix.c_str(), screenshotCount, 3, 2, 32, pixels), TgaWriteStatus::Ok);
    EXPECT_EQ(screenshotCount, 2);
    EXPECT_EQ(writeNumberedTga(prefix.c_str(), screenshotCount, 3, 2, 32, pixels), TgaWriteStatus::Ok);
    EXPECT_EQ(screenshotCount, 5);
    EXPECT_EQ(readFile(prefix + "0.tga"), earlier);
    EXPECT_EQ(readFile(prefix + "2.tga"), earlier);
    EXPECT_EQ(readFile(prefix + "1.tga"), encodeTga(3, 2, 32, pixels));
    EXPECT_EQ(readFile(prefix + "4.tga"), encodeTga(3, 2, 32, pixels));
}

TEST_F(TgaWriteTest, AFailedWriteStillUsesANumber) {
    EXPECT_EQ(writeNumberedTga(path("missing/zorvikscreen").c_str(), screenshotCount, 1, 1, 32, Bytes(4)),
              TgaWriteStatus::Failed);
    EXPECT_EQ(screenshotCount, 1);
    EXPECT_EQ(writeNumberedTga(path("zorvikscreen").c_str(), screenshotCount, 2, 2, 32, Bytes(3)),
              TgaWriteStatus::Failed);
    EXPECT_EQ(screenshotCount, 2);
    EXPECT_EQ(writeNumberedTga(path("zorvikscreen").c_str(), screenshotCount, 1, 1, 32, Bytes(4)), TgaWriteStatus::Ok);
    EXPECT_FALSE(exists(path("zorvikscreen0.tga")));
    EXPECT_FALSE(exists(path("zorvikscreen1.tga")));
    EXPECT_TRUE(exists(path("zorvikscreen2.tga")));
    EXPECT_EQ(screenshotCount, 3);
}

}  // namespace
