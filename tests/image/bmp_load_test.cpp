// File wrappers: which paths stay silent, and the exact "Error: " line on standard error for
// each refusal.
#include "image/bmp.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "support/bmp_builder.h"
#include "support/file_bytes.h"

using test_support::BmpFixture;

namespace {

std::string writeTemporary(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::string path = testing::TempDir() + "bmp_load_test_" + name;
    test_support::writeFile(path, bytes);
    return path;
}

// Loads path with standard error captured; returns the image and sets the text written.
std::unique_ptr<RgbImage> loadCapturingStderr(const char* path, std::string& text,
                                              std::unique_ptr<RgbImage> (*load)(const char*) = loadBmpImage) {
    testing::internal::CaptureStderr();
    std::unique_ptr<RgbImage> image = load(path);
    text = testing::internal::GetCapturedStderr();
    return image;
}

BmpFixture rgb24By3x2() {
    BmpFixture f;
    f.width = 3;
    f.height = 2;
    f.pixels = test_support::paddedRows({{0, 0, 255, 0, 255, 0, 255, 0, 0}, {255, 255, 255, 0, 0, 0, 128, 128, 128}});
    return f;
}

TEST(BmpLoad, NullPathAndMissingFileAreSilent) {
    std::string text;
    EXPECT_EQ(loadCapturingStderr(nullptr, text), nullptr);
    EXPECT_EQ(text, "");
    std::string missing = testing::TempDir() + "bmp_load_test_does_not_exist.bmp";
    std::remove(missing.c_str());
    EXPECT_EQ(loadCapturingStderr(missing.c_str(), text), nullptr);
    EXPECT_EQ(text, "");
}

TEST(BmpLoad, GoodFileLoadsWithoutText) {
    std::string path = writeTemporary("good.bmp", rgb24By3x2().bytes());
    std::string text;
    auto image = loadCapturingStderr(path.c_str(), text);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(text, "");
    EXPECT_EQ(image->sizeX, 3);
    EXPECT_EQ(image->sizeY, 2);
    EXPECT_EQ(image->data.size(), 18u);
    EXPECT_EQ(image->data[0], 255);  // bottom-left pixel is red
}

TEST(BmpLoad, RefusalsPrintOneErrorLine) {
    BmpFixture v4 = rgb24By3x2();
    v4.headerSize = 108;
    BmpFixture v5 = rgb24By3x2();
    v5.headerSize = 124;
    v5.fileHeader = false;
    BmpFixture cut = rgb24By3x2();
    cut.pixels.resize(5);
    BmpFixture huge;  // two bytes of RLE that describe 12 GB of pixels
    huge.width = 65535;
    huge.height = 65535;
    huge.bits = 8;
    huge.compression = 1;
    huge.colourCount = 1;
    huge.palette = {{0, 0, 0}};
    huge.pixels = {0, 1};
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* line;
    } cases[] = {
        {"v4.bmp", v4.bytes(), "Error: Unknown DIB file format.\n"},
        {"v5_bare.bmp", v5.bytes(), "Error: Unknown DIB file format.\n"},
        {"cut.bmp", cut.bytes(), "Error: Image file conversion error.\n"},
        {"empty.bmp", {}, "Error: Image file conversion error.\n"},
        {"huge_rle.bmp", huge.bytes(), "Error: Out of memory.\n"},
    };
    for (const auto& c : cases) {
        std::string path = writeTemporary(c.name, c.bytes);
        std::string text;
        EXPECT_EQ(loadCapturingStderr(path.c_str(), text), nullptr) << c.name;
        EXPECT_EQ(text, c.line) << c.name;
    }
}

TEST(BmpLoad, ReadsNoMoreThanTheHeadersShowTheDecoderCanUse) {
    // Valid bitmaps followed by a sparse tail that makes the file 1 TiB: the loader reads the
    // headers, then the pixels they describe, and never sizes a buffer to the file.
    BmpFixture runLength;
    runLength.width = 4;
    runLength.height = 2;
    runLength.bits = 8;
    runLength.compression = 1;
    runLength.colourCount = 2;
    runLength.palette = {{0, 0, 0}, {10, 20, 30}};
    runLength.pixels = {4, 1, 0, 0, 4, 0, 0, 1};
    BmpFixture gap = rgb24By3x2();   // 4 kB of other bytes between the headers and the pixels
    gap.pixels.insert(gap.pixels.begin(), 4096, 0xEE);
    gap.offsetAdjust = 4096;
    const struct {
        const char* name;
        BmpFixture fixture;
        int32_t width;
    } cases[] = {{"rgb24.bmp", rgb24By3x2(), 3}, {"rle8.bmp", runLength, 4}, {"gap.bmp", gap, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = writeTemporary(c.name, c.fixture.bytes());
        std::string text;
        const auto whole = loadCapturingStderr(path.c_str(), text);
        ASSERT_NE(whole, nullptr) << text;
        if (truncate(path.c_str(), off_t(1) << 40) != 0) GTEST_SKIP() << "no sparse 1 TiB file here";
        const auto withTail = loadCapturingStderr(path.c_str(), text);
        ASSERT_NE(withTail, nullptr) << text;
        EXPECT_EQ(text, "");
        EXPECT_EQ(withTail->sizeX, c.width);
        EXPECT_EQ(withTail->data, whole->data);
        std::remove(path.c_str());
    }
}

TEST(BmpLoad, UnreadablePathsGiveTheOpenFailureText) {
    // A directory opens on Linux but cannot be read. loadDibImage alone also reports a missing file.
    std::string directory = testing::TempDir();
    std::string text;
    EXPECT_EQ(loadCapturingStderr(directory.c_str(), text), nullptr);
    EXPECT_EQ(text, "Error: Failed to open DIB file " + directory + ".\n");

    std::string missing = testing::TempDir() + "bmp_load_test_does_not_exist.bmp";
    std::remove(missing.c_str());
    EXPECT_EQ(loadCapturingStderr(missing.c_str(), text, loadDibImage), nullptr);
    EXPECT_EQ(text, "Error: Failed to open DIB file " + missing + ".\n");

    // A FIFO is refused at once rather than waited on.
    std::string fifo = testing::TempDir() + "bmp_load_test_fifo.bmp";
    std::remove(fifo.c_str());
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(loadCapturingStderr(fifo.c_str(), text, loadDibImage), nullptr);
    EXPECT_EQ(text, "Error: Failed to open DIB file " + fifo + ".\n");
    // The tile loader's existence test does not block on it either.
    EXPECT_EQ(loadCapturingStderr(fifo.c_str(), text, loadBmpImage), nullptr);
    EXPECT_EQ(text, "Error: Failed to open DIB file " + fifo + ".\n");
    std::remove(fifo.c_str());
}

}  // namespace
