// Heightmap files of either format through loadHeightmap: the format told by the content, the
// same field whatever the format for the same picture, 16-bit precision kept, and every refusal
// with its status (the opening's included), from files written to a scratch directory.
#include "terrain/heightmap_file.h"

#include "terrain/normals.h"

#include "support/file_bytes.h"
#include "support/png_builder.h"
#include "support/scratch_directory.h"
#include "support/tga_builder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using png_test::Bytes;
using png_test::PngFixture;
using test_support::ScratchDirectory;
using test_support::writeFile;
using test_support::Tga;

constexpr uint32_t kWidth = 23;
constexpr uint32_t kDepth = 17;

// Byte (column, row) of the test picture, rows counted from the TOP; every row differs, so a
// mirrored read shows.
uint8_t pictureByte(uint32_t column, uint32_t row) { return uint8_t((column * 37u + row * row * 11u + 5u) & 0xFF); }

// A TGA header with these fields (the rest as Tga's defaults) and 64 zero bytes after it.
Bytes tgaHeaderFile(uint8_t imageType, uint8_t colourMapType, uint16_t width, uint16_t height, uint8_t depth) {
    Tga header;
    header.imageType(imageType).colourMapType(colourMapType).width(width).height(height).depth(depth);
    return header.file(Bytes(64, 0));
}

// The picture as an 8-bit grey TGA, bottom row stored first.
Bytes tgaOfPicture() {
    Bytes pixels;
    for (uint32_t row = kDepth; row-- > 0;)
        for (uint32_t column = 0; column < kWidth; ++column) pixels.push_back(pictureByte(column, row));
    Tga header;
    header.imageType(3).depth(8).width(kWidth).height(kDepth);
    return header.file(pixels);
}

// The picture as a grey PNG: 8-bit, or 16-bit with each byte times 257 (the same heights).
Bytes pngOfPicture(int bitDepth) {
    PngFixture fixture;
    fixture.width = kWidth;
    fixture.height = kDepth;
    fixture.bitDepth = bitDepth;
    for (uint32_t row = 0; row < kDepth; ++row)
        for (uint32_t column = 0; column < kWidth; ++column)
            fixture.samples.push_back(uint16_t(pictureByte(column, row) * (bitDepth == 16 ? 257 : 1)));
    return png_test::encodeFixture(fixture);
}

struct Loaded {
    HeightField field;
    std::string console;
    bool ok = false;
};

Loaded loadNamed(const std::string& path) {
    Loaded loaded;
    testing::internal::CaptureStdout();
    loaded.ok = loadHeightmap(path.c_str(), loaded.field) == HeightmapStatus::Ok;
    if (loaded.ok) {
        scaleHeightField(loaded.field, 0.0f, 40.0f);
        loaded.ok = makeVertexNormals(loaded.field);
    }
    loaded.console = testing::internal::GetCapturedStdout();
    return loaded;
}

void expectSameField(const HeightField& got, const HeightField& expected) {
    ASSERT_EQ(got.width, expected.width);
    ASSERT_EQ(got.depth, expected.depth);
    ASSERT_EQ(got.heights.size(), expected.heights.size());
    EXPECT_EQ(std::memcmp(got.heights.data(), expected.heights.data(), got.heights.size() * sizeof(float)), 0);
    ASSERT_EQ(got.normals.size(), expected.normals.size());
    EXPECT_EQ(std::memcmp(got.normals.data(), expected.normals.data(), got.normals.size() * sizeof(Vec3)), 0);
    EXPECT_EQ(got.colours, expected.colours);
}

// The format comes from the content, not the name; a PNG, its 16-bit twin and the bottom-up TGA
// of the same picture give the same field bit for bit, normals and console line included.
TEST(LoadHeightmap, SamePictureSameFieldWhateverTheFormatOrName) {
    ScratchDirectory scratch;
    writeFile("reference.tga", tgaOfPicture());
    const Loaded reference = loadNamed("reference.tga");
    ASSERT_TRUE(reference.ok);

    struct Case {
        const char* name;
        Bytes bytes;
    };
    const Case cases[] = {
        {"map.tga", tgaOfPicture()},
        {"png-named.tga", pngOfPicture(8)},
        {"tga-named.png", tgaOfPicture()},
        {"sixteen.png", pngOfPicture(16)},
        {"no-extension", pngOfPicture(8)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(c.name, c.bytes);
        const Loaded loaded = loadNamed(c.name);
        ASSERT_TRUE(loaded.ok);
        expectSameField(loaded.field, reference.field);
        EXPECT_EQ(loaded.console, reference.console);
    }

    // The loader makes no normals; the heights are the same.
    HeightField plain;
    ASSERT_EQ(loadHeightmap("sixteen.png", plain), HeightmapStatus::Ok);
    EXPECT_FALSE(plain.hasNormals());
    ASSERT_EQ(plain.heights.size(), size_t(kWidth) * kDepth);
    EXPECT_EQ(plain.heights[0], float(pictureByte(0, kDepth - 1) * 257 / 65535.0));   // row 0: the last row
}

// 16 bits are kept: sample / 65535, so values one 16-bit step apart stay apart.
TEST(LoadHeightmap, SixteenBitSamplesKeepTheirPrecision) {
    ScratchDirectory scratch;
    PngFixture fixture;
    fixture.width = 4;
    fixture.height = 1;
    fixture.bitDepth = 16;
    fixture.samples = {0, 1, 32768, 65535};
    writeFile("fine.png", png_test::encodeFixture(fixture));
    HeightField field;
    ASSERT_EQ(loadHeightmap("fine.png", field), HeightmapStatus::Ok);
    EXPECT_EQ(field.heights, (std::vector<float>{0.0f, float(1 / 65535.0), float(32768 / 65535.0), 1.0f}));
}

// Every refusal: its status, and no field left behind.
TEST(LoadHeightmap, RefusesEachBadFileWithItsStatus) {
    ScratchDirectory scratch;
    const Bytes png = pngOfPicture(8);
    const Bytes tga = tgaOfPicture();
    const Bytes signature(png.begin(), png.begin() + 8);
    Bytes huge = signature;
    for (const Bytes& chunk : {png_test::makeChunk("IHDR", png_test::headerData(100000, 100000, 8, 0)),
                               png_test::makeChunk("IDAT", Bytes(64, 0)), png_test::makeChunk("IEND", {})})
        huge.insert(huge.end(), chunk.begin(), chunk.end());
    Bytes zeroWidth = png_test::withChunkData(png, "IHDR", png_test::headerData(0, kDepth, 8, 0));
    const Bytes text = {'h', 'e', 'i', 'g', 'h', 't', 's', ':', ' ', '1', ',', ' ', '2', ',', ' ', '3', ',', ' ', '4', '\n'};

    struct Case {
        const char* name;
        Bytes bytes;
        HeightmapStatus expected;
    };
    const Case cases[] = {
        {"empty", {}, HeightmapStatus::Empty},
        {"text", text, HeightmapStatus::NotAnImage},
        {"png-signature-only", Bytes(png.begin(), png.begin() + 5), HeightmapStatus::CutShort},
        {"png-cut-in-data", Bytes(png.begin(), png.end() - 30), HeightmapStatus::CutShort},
        {"png-without-end", png_test::withoutChunk(png, "IEND"), HeightmapStatus::CutShort},
        {"png-bad-header-crc", png_test::withBadCrc(png, "IHDR"), HeightmapStatus::Corrupt},
        {"png-bad-data-crc", png_test::withBadCrc(png, "IDAT"), HeightmapStatus::Corrupt},
        {"png-zero-width", zeroWidth, HeightmapStatus::Corrupt},
        {"png-100000-square", huge, HeightmapStatus::TooManySamples},
        {"png-16-bit-palette", png_test::withChunkData(png, "IHDR", png_test::headerData(kWidth, kDepth, 16, 3)),
         HeightmapStatus::Unsupported},
        {"tga-cut-in-header", Bytes(tga.begin(), tga.begin() + 11), HeightmapStatus::CutShort},
        {"tga-cut-in-pixels", Bytes(tga.begin(), tga.end() - 1), HeightmapStatus::CutShort},
        {"tga-65535-square", tgaHeaderFile(2, 0, 65535, 65535, 32), HeightmapStatus::TooManySamples},
        {"tga-run-length", tgaHeaderFile(10, 0, 2, 2, 24), HeightmapStatus::Unsupported},
        {"tga-colour-mapped", tgaHeaderFile(1, 1, 2, 2, 8), HeightmapStatus::Unsupported},
        {"tga-zero-width", tgaHeaderFile(2, 0, 0, 2, 24), HeightmapStatus::Unsupported},
        {"tga-4-bit", tgaHeaderFile(3, 0, 2, 2, 4), HeightmapStatus::Unsupported},
        {"tga-unknown-colour-map-type", tgaHeaderFile(2, 7, 2, 2, 24), HeightmapStatus::NotAnImage},
        {"tga-unknown-type", tgaHeaderFile(0x57, 0, 2, 2, 24), HeightmapStatus::NotAnImage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(c.name, c.bytes);
        HeightField field;
        field.width = 1;
        field.depth = 1;
        field.heights = {0.5f};   // an earlier field, released by the load
        EXPECT_EQ(loadHeightmap(c.name, field), c.expected);
        EXPECT_FALSE(field.loaded());
        EXPECT_FALSE(field.hasNormals());
    }

}

// The sample limit is the caller's: the default field's 2^26, or a named map's 2^28, judged from
// the header before any pixel is read. A header the limit lets through goes on to the pixels,
// which these files do not hold.
TEST(LoadHeightmap, AppliesTheCallersSampleLimitFromTheHeader) {
    ScratchDirectory scratch;
    auto pngHeader = [](uint32_t width, uint32_t depth) {
        Bytes file = {137, 80, 78, 71, 13, 10, 26, 10};
        for (const Bytes& chunk : {png_test::makeChunk("IHDR", png_test::headerData(width, depth, 16, 0)),
                                   png_test::makeChunk("IDAT", Bytes(64, 0)), png_test::makeChunk("IEND", {})})
            file.insert(file.end(), chunk.begin(), chunk.end());
        return file;
    };
    struct Case {
        const char* name;
        Bytes bytes;
        uint64_t limit;
        HeightmapStatus expected;
    };
    const Case cases[] = {
        {"png-16384-square-default", pngHeader(16384, 16384), kMaxHeightFieldSamples, HeightmapStatus::TooManySamples},
        {"png-16384-square-named", pngHeader(16384, 16384), kMaxNamedMapSamples, HeightmapStatus::CutShort},
        {"png-32768-by-8192-named", pngHeader(32768, 8192), kMaxNamedMapSamples, HeightmapStatus::CutShort},
        {"png-16385-square-named", pngHeader(16385, 16385), kMaxNamedMapSamples, HeightmapStatus::TooManySamples},
        {"png-one-row-past-named", pngHeader(1u << 28, 2), kMaxNamedMapSamples, HeightmapStatus::TooManySamples},
        {"tga-32768-by-8192-default", tgaHeaderFile(3, 0, 32768, 8192, 8), kMaxHeightFieldSamples,
         HeightmapStatus::TooManySamples},
        {"tga-32768-by-8192-named", tgaHeaderFile(3, 0, 32768, 8192, 8), kMaxNamedMapSamples, HeightmapStatus::CutShort},
        {"tga-16385-square-named", tgaHeaderFile(3, 0, 16385, 16385, 8), kMaxNamedMapSamples,
         HeightmapStatus::TooManySamples},
        {"tga-65535-by-4096-named", tgaHeaderFile(2, 0, 65535, 4096, 24), kMaxNamedMapSamples,
         HeightmapStatus::CutShort},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(c.name, c.bytes);
        HeightField field;
        EXPECT_EQ(loadHeightmap(c.name, field, nullptr, c.limit), c.expected);
        EXPECT_FALSE(field.loaded());
    }
}

// What opening the path says, each with its own status: the system's reason for a failed open,
// and a name that opens but is no regular file (a FIFO refused at once, with no writer needed).
TEST(LoadHeightmap, RefusesWhatCannotBeOpenedWithTheSystemsReason) {
    ScratchDirectory scratch;
    writeFile("map.tga", tgaOfPicture());
    mkdir("folder", 0755);
    ASSERT_EQ(mkfifo("fifo", 0600), 0);
    ASSERT_EQ(symlink("loop-b", "loop-a"), 0);
    ASSERT_EQ(symlink("loop-a", "loop-b"), 0);
    struct Case {
        const char* path;
        HeightmapStatus expected;
    };
    const Case cases[] = {
        {"missing.png", HeightmapStatus::NoSuchFile},
        {"map.tga/below", HeightmapStatus::NoSuchFile},
        {"", HeightmapStatus::NoSuchFile},
        {"folder", HeightmapStatus::NotRegularFile},
        {"fifo", HeightmapStatus::NotRegularFile},
        {"/dev/null", HeightmapStatus::NotRegularFile},
        {"loop-a", HeightmapStatus::SymbolicLinkLoop},
        {"loop-a/map.tga", HeightmapStatus::SymbolicLinkLoop},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        HeightField field;
        EXPECT_EQ(loadHeightmap(c.path, field), c.expected);
        EXPECT_FALSE(field.loaded());
    }
    if (geteuid() != 0) {   // root reads everything
        chmod("map.tga", 0);
        HeightField field;
        EXPECT_EQ(loadHeightmap("map.tga", field), HeightmapStatus::PermissionDenied);
    }
}

// A PNG file larger than any map needs is refused before it is read: a sparse file of just over
// kMaxHeightmapFileBytes whose header is a small picture's.
TEST(LoadHeightmap, RefusesAnOversizedFileWithoutReadingIt) {
    ScratchDirectory scratch;
    writeFile("padded.png", pngOfPicture(8));
    ASSERT_EQ(truncate("padded.png", off_t(kMaxHeightmapFileBytes + 1)), 0);
    HeightField field;
    EXPECT_EQ(loadHeightmap("padded.png", field), HeightmapStatus::FileTooLarge);
}

}  // namespace
