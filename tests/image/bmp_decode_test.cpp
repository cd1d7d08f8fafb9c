// Decoder cases over in-memory fixtures: layouts of every depth and header, refusals, RLE tables.
#include "image/bmp.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>

#include "support/bmp_builder.h"

using test_support::BmpFixture;
using test_support::Colour;
using test_support::paddedRows;

namespace {

// Pictures are described as fixtures, turned into file bytes in memory and passed to the decoder;
// the tests then compare the packed result, or the error code, with values worked out by hand.
// Many cases run twice, with and without the 14-byte file header, because the pixels are found
// differently in a bare bitmap. Refusals go through one helper that also demands a null image. The
// run-length tests build on a shared palette and case table, and the measuring tests check that
// sizes and errors found from the headers alone agree with the decoder's.
std::unique_ptr<RgbImage> decode(const std::vector<uint8_t>& bytes, DibError* error = nullptr) {
    return decodeDib(bytes.data(), bytes.size(), error);
}

// Checks the null image itself, so callers compare only the returned code. The code starts as
// None: a decoder that refused without setting a reason would hand None back and fail the caller's
// comparison.
DibError decodeError(const BmpFixture& fixture) {
    DibError error = DibError::None;
    std::vector<uint8_t> bytes = fixture.bytes();
    EXPECT_EQ(decode(bytes, &error), nullptr);
    return error;
}

// The 3x2 picture: bottom row red, green, blue; top row white, black, grey. Stored B, G, R.
BmpFixture rgb24By3x2() {
    BmpFixture f;
    f.width = 3;
    f.height = 2;
    f.pixels = paddedRows({{0, 0, 255, 0, 255, 0, 255, 0, 0}, {255, 255, 255, 0, 0, 0, 128, 128, 128}});
    return f;
}

// The decoder's output for that picture: R, G, B order, bottom row first, rows of 9 bytes with no
// padding between them, 18 bytes in all.
const std::vector<uint8_t> kRgb3x2 = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 128, 128, 128};

TEST(BmpDecode, Rgb24RowsArePackedBottomRowFirst) {
    BmpFixture f = rgb24By3x2();
    ASSERT_EQ(f.pixels.size(), 24u);  // rows of 9 bytes stored as 12
    for (bool fileHeader : {true, false}) {
        f.fileHeader = fileHeader;
        // Starts at a wrong value so that the check for None below proves a successful decode
        // writes the error too.
        DibError error = DibError::OutOfMemory;
        auto image = decode(f.bytes(), &error);
        ASSERT_NE(image, nullptr) << "file header " << fileHeader;
        EXPECT_EQ(error, DibError::None);
        EXPECT_EQ(image->sizeX, 3);
        EXPECT_EQ(image->sizeY, 2);
        EXPECT_EQ(image->data, kRgb3x2);
    }
}

TEST(BmpDecode, TopDownIsReturnedBottomRowFirst) {
    BmpFixture f = rgb24By3x2();
    // A negative height marks rows stored top first. The rows below are swapped to match, so the
    // picture is the same one and must decode to the same bytes as the bottom-up file.
    f.height = -2;
    f.pixels = paddedRows({{255, 255, 255, 0, 0, 0, 128, 128, 128}, {0, 0, 255, 0, 255, 0, 255, 0, 0}});
    auto image = decode(f.bytes());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->sizeY, 2);
    EXPECT_EQ(image->data, kRgb3x2);
}

TEST(BmpDecode, LastRowMayLackItsPadding) {
    BmpFixture f = rgb24By3x2();
    // The stored rows take 12 + 12 bytes, of which 3 in each are padding. Cutting 3 leaves 21 = 12
    // + 9, which still holds every pixel; the next cut leaves 20 and loses one colour byte of the
    // last pixel.
    f.pixels.resize(f.pixels.size() - 3);
    auto image = decode(f.bytes());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->data, kRgb3x2);
    f.pixels.resize(f.pixels.size() - 1);  // now one pixel byte is missing
    EXPECT_EQ(decodeError(f), DibError::ConversionError);
}

TEST(BmpDecode, Palette8GivesEachPixelsColour) {
    BmpFixture f;
    f.width = 3;
    f.height = 2;
    f.bits = 8;
    f.colourCount = 3;
    // Fixture palettes are written R, G, B, as the expected data shows: index 2 gives 70, 80, 90.
    // Only three of the 256 possible entries exist, so the pixel data must start right after the
    // third.
    f.palette = {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}};
    f.pixels = paddedRows({{2, 0, 1}, {1, 1, 0}});
    for (bool fileHeader : {true, false}) {
        f.fileHeader = fileHeader;
        auto image = decode(f.bytes());
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->data, (std::vector<uint8_t>{70, 80, 90, 10, 20, 30, 40, 50, 60,
                                                     40, 50, 60, 40, 50, 60, 10, 20, 30}));
    }
}

TEST(BmpDecode, PackedPaletteDepthsReadMostSignificantBitsFirst) {
    // 1 bit: 10 pixels cross a byte boundary; 4 bits: 3 pixels leave a half byte.
    BmpFixture one;
    one.width = 10;
    one.bits = 1;
    one.palette = {{0, 0, 0}, {255, 255, 255}};
    one.pixels = paddedRows({{0xA5, 0x40}});  // 1010 0101 01
    auto image = decode(one.bytes());
    ASSERT_NE(image, nullptr);
    std::vector<int> expected = {1, 0, 1, 0, 0, 1, 0, 1, 0, 1};
    // Black and white have equal channels, so the red byte of each pixel is enough to tell the
    // index: 0 or 255.
    for (size_t x = 0; x < expected.size(); ++x) EXPECT_EQ(image->data[x * 3], expected[x] * 255) << x;

    BmpFixture four;
    four.width = 3;
    four.bits = 4;
    // The three channels differ for each index, so a wrong nibble or a swapped channel shows. The
    // row 0x3C 0x70 holds indices 3, 12 and 7, and its last nibble is unused; index 3 becomes 48,
    // 3, 252.
    for (int i = 0; i < 16; ++i) four.palette.push_back({uint8_t(i * 16), uint8_t(i), uint8_t(255 - i)});
    four.pixels = paddedRows({{0x3C, 0x70}});
    image = decode(four.bytes());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->data, (std::vector<uint8_t>{48, 3, 252, 192, 12, 243, 112, 7, 248}));
}

TEST(BmpDecode, CoreHeaderReadsLikeInfoHeader) {
    // Core header: 16-bit sizes and a colour table of 3-byte entries, always 2^bits long.
    BmpFixture info;
    info.width = 3;
    info.height = 2;
    info.bits = 4;
    for (int i = 0; i < 16; ++i) info.palette.push_back({uint8_t(i), uint8_t(100 + i), uint8_t(200 + i)});
    info.pixels = paddedRows({{0x01, 0x20}, {0xFE, 0xD0}});
    BmpFixture core = info;
    // Only the header size changes; the same palette and pixels are then written in the core
    // layout. Comparing the two decoded images catches a colour table read with the wrong entry
    // size, which would shift both the colours and the start of the pixels.
    core.headerSize = 12;
    for (bool fileHeader : {true, false}) {
        info.fileHeader = core.fileHeader = fileHeader;
        auto fromInfo = decode(info.bytes());
        auto fromCore = decode(core.bytes());
        ASSERT_NE(fromInfo, nullptr);
        ASSERT_NE(fromCore, nullptr);
        EXPECT_EQ(fromCore->sizeX, 3);
        EXPECT_EQ(fromCore->sizeY, 2);
        EXPECT_EQ(fromCore->data, fromInfo->data);
        EXPECT_EQ(fromCore->data[0], 0);
        // Three pixels of the bottom row come first, so the top-left pixel starts at byte 9. Its
        // nibble is the F of 0xFE, and entry 15 has blue 200 + 15 = 215.
        EXPECT_EQ(fromCore->data[3 * 3 + 2], 215);  // top-left pixel, index 15, blue
    }
}

TEST(BmpDecode, DirectColourDepths) {
    struct Case {
        const char* name;
        uint16_t bits;
        uint32_t compression;
        std::vector<uint32_t> masks;
        std::vector<uint8_t> pixel;  // one stored pixel
        Colour expected;
    };
    // Stored bytes are little-endian. The 10-bit case reads FF 03 00 20 as 0x200003FF: red is
    // 0x200 = 512 of 10 bits, whose top eight bits are 512 >> 2 = 128, green is 0 and blue is
    // 0x3FF, giving 255. In the 5-5-5 case 1F 80 is 0x801F, whose top bit belongs to no channel.
    // Narrow channels must reach the full 255, and a channel with a zero mask reads as 0.
    const Case cases[] = {
        {"16-bit 5-5-5 white", 16, 0, {}, {0xFF, 0x7F}, {255, 255, 255}},
        {"16-bit 5-5-5 red", 16, 0, {}, {0x00, 0x7C}, {255, 0, 0}},
        {"16-bit 5-5-5 top bit unused", 16, 0, {}, {0x1F, 0x80}, {0, 0, 255}},
        {"16-bit 5-6-5 green", 16, 3, {0xF800, 0x07E0, 0x001F}, {0xE0, 0x07}, {0, 255, 0}},
        {"24-bit B,G,R", 24, 0, {}, {1, 2, 3}, {3, 2, 1}},
        {"32-bit B,G,R,unused", 32, 0, {}, {1, 2, 3, 4}, {3, 2, 1}},
        {"32-bit fields, red in the low byte", 32, 3, {0xFF, 0xFF00, 0xFF0000}, {1, 2, 3, 4}, {1, 2, 3}},
        {"32-bit fields, 10-bit channels keep their top bits", 32, 3,
         {0x3FF00000, 0x000FFC00, 0x000003FF}, {0xFF, 0x03, 0x00, 0x20}, {128, 0, 255}},
        {"32-bit fields, zero mask", 32, 3, {0, 0xFF00, 0xFF}, {1, 2, 3, 4}, {0, 2, 1}},
    };
    for (const Case& c : cases) {
        BmpFixture f;
        f.bits = c.bits;
        f.compression = c.compression;
        f.masks = c.masks;
        // One pixel makes the whole image, padded to a four-byte row, so the decoded data is just
        // that pixel's three channels.
        f.pixels = paddedRows({c.pixel});
        for (bool fileHeader : {true, false}) {
            f.fileHeader = fileHeader;
            auto image = decode(f.bytes());
            ASSERT_NE(image, nullptr) << c.name;
            EXPECT_EQ(image->data, std::vector<uint8_t>(c.expected.begin(), c.expected.end())) << c.name;
        }
    }
}

TEST(BmpDecode, BareBitmapSkipsColourTableOfDirectColourImage) {
    BmpFixture f;
    f.fileHeader = false;
    // Without a file header there is no stored pixel offset, so the start of the pixels has to be
    // computed past the two table entries, although a 24-bit image never looks colours up. Reading
    // too early would return the 9s of the first entry instead of 3, 2, 1.
    f.colourCount = 2;
    f.palette = {{9, 9, 9}, {8, 8, 8}};
    f.pixels = paddedRows({{1, 2, 3}});
    auto image = decode(f.bytes());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->data, (std::vector<uint8_t>{3, 2, 1}));
}

TEST(BmpDecode, HeaderSizesOtherThan12And40AreUnknown) {
    for (uint32_t headerSize : {0u, 16u, 56u, 64u, 108u, 124u}) {
        for (bool fileHeader : {true, false}) {
            // The rest of the picture is valid, so the header size alone causes the refusal. It
            // must be judged before the fields behind it, whose layout depends on it.
            BmpFixture f = rgb24By3x2();
            f.headerSize = headerSize;
            f.fileHeader = fileHeader;
            EXPECT_EQ(decodeError(f), DibError::UnknownFormat) << headerSize << " " << fileHeader;
        }
    }
}

TEST(BmpDecode, MalformedFilesAreConversionErrors) {
    struct Case {
        const char* name;
        void (*edit)(BmpFixture&);
    };
    // Each edit breaks one thing in the valid 3 x 2 picture, or changes the depth and its data
    // together where the fault needs it. The lambdas capture nothing, so they convert to the plain
    // function pointer in Case. INT32_MIN is listed because its absolute value does not fit in 32
    // bits, so it cannot be negated like other top-down heights.
    const Case cases[] = {
        {"pixel data cut short", [](BmpFixture& f) { f.pixels.resize(10); }},
        {"no pixel data", [](BmpFixture& f) { f.pixels.clear(); }},
        {"pixel offset past the end", [](BmpFixture& f) { f.fileHeader = true; f.offsetAdjust = 1000; }},
        {"bit depth 2", [](BmpFixture& f) { f.bits = 2; }},
        {"bit depth 0", [](BmpFixture& f) { f.bits = 0; }},
        {"bit depth 30000", [](BmpFixture& f) { f.bits = 30000; }},
        {"compression 4", [](BmpFixture& f) { f.compression = 4; }},
        {"compression 0x7fffffff", [](BmpFixture& f) { f.compression = 0x7FFFFFFF; }},
        {"RLE8 on 24 bits", [](BmpFixture& f) { f.compression = 1; }},
        {"bit fields on 24 bits", [](BmpFixture& f) { f.compression = 3; f.masks = {0xFF, 0xFF00, 0xFF0000}; }},
        {"zero width", [](BmpFixture& f) { f.width = 0; }},
        {"negative width", [](BmpFixture& f) { f.width = -3; }},
        {"zero height", [](BmpFixture& f) { f.height = 0; }},
        {"most negative height", [](BmpFixture& f) { f.height = INT32_MIN; }},
        {"bit-field masks missing", [](BmpFixture& f) { f.bits = 32; f.compression = 3; f.pixels.clear(); }},
        {"palette cut short", [](BmpFixture& f) { f.bits = 8; f.colourCount = 4; f.palette = {{1, 1, 1}}; f.pixels.clear(); }},
        {"palette index at the colour count", [](BmpFixture& f) {
             // With two colours the valid indices are 0 and 1, so the 2 at the end of the first
             // row is the first value out of range.
             f.bits = 8; f.colourCount = 2; f.palette = {{1, 1, 1}, {2, 2, 2}};
             f.pixels = paddedRows({{0, 1, 2}, {0, 0, 0}}); }},
    };
    for (const Case& c : cases) {
        for (bool fileHeader : {true, false}) {
            BmpFixture f = rgb24By3x2();
            f.fileHeader = fileHeader;
            // The edit runs after the header choice because the offset case turns the file header
            // on itself: a bare bitmap has no offset to spoil.
            c.edit(f);
            EXPECT_EQ(decodeError(f), DibError::ConversionError) << c.name << ", file header " << fileHeader;
        }
    }
}

TEST(BmpDecode, TruncatedHeadersAreRefused) {
    std::vector<uint8_t> full = rgb24By3x2().bytes();
    // The lengths fall around the field edges: 13 and 14 at the end of the file header, 17 inside
    // the header-size field that follows it, and 53 one byte short of the 14 + 40 bytes of both
    // headers. Which error is reported is left open, only that there is one.
    for (size_t length : {0, 1, 2, 5, 13, 14, 17, 20, 53}) {
        std::vector<uint8_t> cut(full.begin(), full.begin() + length);
        DibError error = DibError::None;
        EXPECT_EQ(decode(cut, &error), nullptr) << length;
        EXPECT_NE(error, DibError::None) << length;
    }
    // The error pointer is optional, so a refusal must not write through it when it is null.
    EXPECT_EQ(decodeDib(nullptr, 0, nullptr), nullptr);
}

// ---- Run-length data ----

// Palette where index i is (10 + 10 i, i, 200): never black, so skipped pixels show.
std::vector<Colour> rlePalette() {
    std::vector<Colour> palette;
    for (int i = 0; i < 16; ++i) palette.push_back({uint8_t(10 + 10 * i), uint8_t(i), 200});
    return palette;
}

// Expected data from rows of palette indices, bottom row first; -1 is a skipped (black) pixel.
std::vector<uint8_t> fromIndices(const std::vector<std::vector<int>>& rows) {
    std::vector<Colour> palette = rlePalette();
    std::vector<uint8_t> data;
    for (const auto& row : rows)
        for (int index : row) {
            // Skipped pixels are expected as black, which no palette entry is, so they cannot be
            // mistaken for a drawn index.
            Colour c = index < 0 ? Colour{0, 0, 0} : palette[size_t(index)];
            data.insert(data.end(), c.begin(), c.end());
        }
    return data;
}

struct RleCase {
    const char* name;
    uint32_t compression;  // 1 RLE8, 2 RLE4
    int32_t width, height;
    std::vector<uint8_t> codes;
    std::vector<std::vector<int>> expected;  // empty: refused with the conversion error
};

BmpFixture rleFixture(const RleCase& c) {
    BmpFixture f;
    f.width = c.width;
    f.height = c.height;
    f.bits = c.compression == 1 ? 8 : 4;
    f.compression = c.compression;
    // The count stays at 16 even for 8-bit data, so an RLE8 index of 16 or more lies past the
    // palette and must be refused.
    f.colourCount = 16;
    f.palette = rlePalette();
    f.pixels = c.codes;
    return f;
}

TEST(BmpDecode, RunLengthTable) {
    // Codes are pairs of a count and a value; a count of 0 leads to an end of line (0), end of
    // bitmap (1), a delta (2, then dx and dy) or that many literals, padded to an even number of
    // bytes. For example 0 2 1 1, 3 9 moves from (0, 0) to (1, 1) and draws three 9s, so the first
    // row and one pixel of the second stay skipped. Missing end codes are accepted once the last
    // row is full, but {4, 1} alone leaves a row unfilled and is refused.
    const RleCase cases[] = {
        {"RLE8 encoded runs", 1, 4, 2, {4, 1, 0, 0, 2, 3, 2, 4, 0, 1}, {{1, 1, 1, 1}, {3, 3, 4, 4}}},
        {"RLE8 literal runs, odd one padded", 1, 4, 2, {0, 3, 5, 6, 7, 0, 1, 8, 0, 0, 0, 4, 1, 2, 3, 4, 0, 1},
         {{5, 6, 7, 8}, {1, 2, 3, 4}}},
        {"RLE8 delta skips pixels", 1, 4, 2, {0, 2, 1, 1, 3, 9, 0, 1}, {{-1, -1, -1, -1}, {-1, 9, 9, 9}}},
        {"RLE8 delta to the row end", 1, 4, 2, {0, 2, 4, 0, 0, 0, 4, 2, 0, 1}, {{-1, -1, -1, -1}, {2, 2, 2, 2}}},
        {"RLE8 early end of line and bitmap", 1, 4, 2, {2, 1, 0, 0, 0, 1}, {{1, 1, -1, -1}, {-1, -1, -1, -1}}},
        {"RLE8 ends without end of bitmap", 1, 4, 2, {4, 1, 0, 0, 4, 2}, {{1, 1, 1, 1}, {2, 2, 2, 2}}},
        {"RLE8 end of line after the last row", 1, 4, 2, {4, 1, 0, 0, 4, 2, 0, 0, 0, 0}, {{1, 1, 1, 1}, {2, 2, 2, 2}}},
        {"RLE8 top-down", 1, 4, -2, {4, 1, 0, 0, 4, 2, 0, 1}, {{2, 2, 2, 2}, {1, 1, 1, 1}}},
        {"RLE8 literal pad missing at the end", 1, 3, 1, {0, 3, 5, 6, 7}, {{5, 6, 7}}},
        {"RLE4 encoded run alternates nibbles", 2, 5, 1, {5, 0x12, 0, 1}, {{1, 2, 1, 2, 1}}},
        {"RLE4 literal run", 2, 5, 1, {0, 5, 0x12, 0x34, 0x50, 0, 0, 1}, {{1, 2, 3, 4, 5}}},
        {"RLE4 literal of four, no pad", 2, 5, 1, {0, 4, 0xAB, 0xCD, 1, 0xF0, 0, 1}, {{10, 11, 12, 13, 15}}},
        {"RLE4 delta and runs", 2, 3, 2, {0, 2, 2, 0, 1, 0xE0, 0, 0, 3, 0x77}, {{-1, -1, 14}, {7, 7, 7}}},

        {"RLE8 run past the row end", 1, 4, 2, {5, 1, 0, 1}, {}},
        {"RLE8 run past the row end after pixels", 1, 4, 2, {3, 1, 2, 1, 0, 1}, {}},
        {"RLE8 literal past the row end", 1, 4, 2, {0, 5, 1, 2, 3, 4, 5, 0, 0, 1}, {}},
        {"RLE8 delta to the row after the last", 1, 4, 2, {0, 2, 0, 2, 0, 1}, {{-1, -1, -1, -1}, {-1, -1, -1, -1}}},
        {"RLE8 last delta reaches (0, 2)", 1, 4, 2, {4, 1, 0, 0, 0, 2, 0, 1, 0, 1}, {{1, 1, 1, 1}, {-1, -1, -1, -1}}},

        {"RLE8 delta beyond the row after the last", 1, 4, 2, {0, 2, 0, 3, 0, 1}, {}},
        {"RLE8 delta into the row after the last", 1, 4, 2, {4, 1, 0, 0, 0, 2, 1, 1, 0, 1}, {}},
        {"RLE8 delta right of the row", 1, 4, 2, {0, 2, 5, 0, 0, 1}, {}},
        {"RLE8 pixels after the last row", 1, 4, 2, {4, 1, 0, 0, 4, 2, 0, 0, 1, 1}, {}},
        {"RLE8 code cut off", 1, 4, 2, {4, 1, 0}, {}},
        {"RLE8 delta cut off", 1, 4, 2, {0, 2, 1}, {}},
        {"RLE8 literal cut off", 1, 4, 2, {0, 4, 1, 2}, {}},
        {"RLE8 data ends with rows missing", 1, 4, 2, {4, 1}, {}},
        {"RLE8 no data", 1, 4, 2, {}, {}},
        {"RLE8 palette index past the count", 1, 4, 1, {4, 16, 0, 1}, {}},
        {"RLE8 literal index past the count", 1, 4, 1, {0, 3, 1, 2, 200, 0, 0, 1}, {}},
        {"RLE4 run past the row end", 2, 5, 1, {6, 0x12, 0, 1}, {}},
        {"RLE4 literal past the row end", 2, 5, 1, {0, 6, 0x12, 0x34, 0x56, 0, 0, 1}, {}},
        {"RLE4 literal cut off", 2, 5, 1, {0, 5, 0x12, 0x34}, {}},
    };
    for (const RleCase& c : cases) {
        DibError error = DibError::None;
        auto image = decode(rleFixture(c).bytes(), &error);
        // An empty expectation stands for a refusal, and the loop goes on to the next case because
        // there is no image to inspect.
        if (c.expected.empty()) {
            EXPECT_EQ(image, nullptr) << c.name;
            EXPECT_EQ(error, DibError::ConversionError) << c.name;
            continue;
        }
        ASSERT_NE(image, nullptr) << c.name;
        EXPECT_EQ(image->sizeX, c.width) << c.name;
        // Top-down cases carry a negative height, while the decoded image reports a positive one
        // with its rows put bottom first.
        EXPECT_EQ(image->sizeY, std::abs(c.height)) << c.name;
        EXPECT_EQ(image->data, fromIndices(c.expected)) << c.name;
    }
}

TEST(BmpDecode, RunLengthIndexChecksUseTheHeaderColourCount) {
    // Four bits could index 16 colours, but the header declares 8. A run of two over 0x19 draws
    // index 1 and then 9, and the 9 is past the count.
    RleCase c{"RLE4 low nibble past a count of 8", 2, 2, 1, {2, 0x19, 0, 1}, {}};
    BmpFixture f = rleFixture(c);
    f.colourCount = 8;
    f.palette.resize(8);
    EXPECT_EQ(decodeError(f), DibError::ConversionError);
    // The byte is unchanged, but a run of one never draws its low nibble, so the 9 must not be
    // checked. The width drops to 1 to let the run fill the row.
    f.pixels = {1, 0x19, 0, 1};  // a run of one uses the high nibble only
    f.width = 1;
    EXPECT_NE(decode(f.bytes()), nullptr);
}

TEST(BmpDecode, DeltaToTheRowAfterTheLastActsAsAnEndOfLine) {
    // A 4 x 2 image: a run fills row 0, then row 1 is left, once by a delta from (0, 1) to (0, 2)
    // and once by an end of line on row 1. Whatever follows, both decode alike.
    const std::vector<uint8_t> byDelta = {4, 1, 0, 0, 0, 2, 0, 1};
    const std::vector<uint8_t> byEndOfLine = {4, 1, 0, 0, 0, 0};
    const std::vector<std::vector<uint8_t>> followUps = {
        {}, {0, 1}, {0, 0, 0, 1}, {0, 2, 0, 0, 0, 1},                     // nothing, or only end codes
        {1, 1, 0, 1}, {0, 2, 1, 0, 0, 1}, {0, 2, 0, 1}, {0, 3, 1, 2, 3, 0},  // pixels, or a move
    };
    const std::vector<uint8_t> firstRowOnly = fromIndices({{1, 1, 1, 1}, {-1, -1, -1, -1}});
    for (size_t k = 0; k < followUps.size(); ++k) {
        SCOPED_TRACE("follow-up " + std::to_string(k));
        RleCase delta{"by delta", 1, 4, 2, byDelta, {}};
        RleCase endOfLine{"by end of line", 1, 4, 2, byEndOfLine, {}};
        delta.codes.insert(delta.codes.end(), followUps[k].begin(), followUps[k].end());
        endOfLine.codes.insert(endOfLine.codes.end(), followUps[k].begin(), followUps[k].end());
        DibError deltaError = DibError::None, endOfLineError = DibError::None;
        const auto viaDelta = decode(rleFixture(delta).bytes(), &deltaError);
        const auto viaEndOfLine = decode(rleFixture(endOfLine).bytes(), &endOfLineError);
        // For the follow-ups with pixels or a move, only agreement is required here: the same
        // error, and either two images or none. The null check on both sides also lets the
        // comparison below dereference the second image.
        EXPECT_EQ(deltaError, endOfLineError);
        ASSERT_EQ(viaDelta != nullptr, viaEndOfLine != nullptr);
        if (viaDelta) {
            EXPECT_EQ(viaDelta->data, firstRowOnly);
            EXPECT_EQ(viaDelta->data, viaEndOfLine->data);
        }
        // The first four follow-ups add no pixels and no real move (0 2 0 0 is a delta of
        // nothing), so they must succeed, not merely fail alike.
        if (k < 4) {
            EXPECT_NE(viaDelta, nullptr) << "nothing, or only end codes, follows";
        }
    }
}

TEST(BmpDecode, DecodedSizeIsBoundedTo2To26Pixels) {
    // End-of-bitmap codes describe any size in two bytes: beyond 2^26 pixels the image is refused
    // as out of memory before anything is allocated, and so is an uncompressed header claiming a
    // huge size over a few bytes. The bound is on the pixels, not on each side, so long thin
    // images decode.
    EXPECT_EQ(kMaxDibImageBytes, uint64_t(3) << 26);
    // The first two sizes are one pixel over along each side, and 8193 x 8192 is one row over. The
    // last two have pixel counts beyond a signed 32-bit integer, so a product taken in that type
    // would wrap and could slip under the bound.
    for (const auto& size : {std::pair<int32_t, int32_t>{(1 << 26) + 1, 1}, {1, (1 << 26) + 1}, {8193, 8192},
                             {65535, 65535}, {0x7FFFFFFF, 2}}) {
        RleCase c{"beyond the bound", 1, size.first, size.second, {0, 1}, {}};
        EXPECT_EQ(decodeError(rleFixture(c)), DibError::OutOfMemory) << size.first << " x " << size.second;
    }

    // The shapes of the public suites' long images: 1 x 64000 at 8 bits uncompressed (a palette
    // index and three bytes of padding a row) and 64000 x 1 in RLE8 (runs of 250 and one of 0);
    // and a tile 8200 pixels wide.
    BmpFixture tall;
    tall.width = 1;
    tall.height = 64000;
    tall.bits = 8;
    tall.colourCount = 2;
    tall.palette = {{0, 0, 0}, {200, 100, 50}};
    for (int row = 0; row < 64000; ++row) tall.pixels.insert(tall.pixels.end(), {uint8_t(row % 2), 0, 0, 0});
    RleCase wideRuns{"64000 x 1", 1, 64000, 1, {}, {}};
    // 256 runs of 250 make exactly the 64000 pixels of the row; one more pixel would run past its
    // end and be refused.
    for (int run = 0; run < 256; ++run) wideRuns.codes.insert(wideRuns.codes.end(), {250, uint8_t(run % 16)});
    wideRuns.codes.insert(wideRuns.codes.end(), {0, 1});
    BmpFixture wide;
    wide.width = 8200;
    wide.height = 4;
    for (int k = 0; k < 8200 * 4 * 3; ++k) wide.pixels.push_back(uint8_t(k * 7));   // rows of 24600 bytes, no padding
    const struct {
        const char* name;
        BmpFixture fixture;
    } accepted[] = {{"1 x 64000, 8 bits", tall}, {"64000 x 1, RLE8", rleFixture(wideRuns)}, {"8200 x 4, 24 bits", wide}};
    for (const auto& c : accepted) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<RgbImage> image = decode(c.fixture.bytes());
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->sizeX, c.fixture.width);
        EXPECT_EQ(image->sizeY, c.fixture.height);
        // Fatal, so that later reads into the data never meet a short buffer.
        ASSERT_EQ(image->data.size(), size_t(c.fixture.width) * size_t(c.fixture.height) * 3);
    }
    const std::unique_ptr<RgbImage> tallImage = decode(tall.bytes());
    ASSERT_NE(tallImage, nullptr);
    // Output rows have no padding, so in an image one pixel wide row 1 starts at byte 3.
    EXPECT_EQ(std::vector<uint8_t>(tallImage->data.begin() + 3, tallImage->data.begin() + 6),
              (std::vector<uint8_t>{200, 100, 50}));   // row 1, palette index 1
    for (bool fileHeader : {true, false}) {
        // Both row orders are tried. The claimed image needs about 1.4e19 bytes, more than a
        // signed 64-bit integer holds, and the file has only 24 bytes of pixels: the size bound
        // must be reported, not the missing data.
        for (int32_t height : {0x7FFFFFFF, -0x7FFFFFFF}) {
            BmpFixture f = rgb24By3x2();
            f.fileHeader = fileHeader;
            f.width = 0x7FFFFFFF;
            f.height = height;
            EXPECT_EQ(decodeError(f), DibError::OutOfMemory) << "height " << height << ", file header " << fileHeader;
        }
    }
    // A smaller cap, in bytes of decoded data, is inclusive.
    std::vector<uint8_t> bytes = rleFixture({"small", 1, 10, 10, {0, 1}, {}}).bytes();
    DibError error = DibError::None;
    EXPECT_EQ(decodeDib(bytes.data(), bytes.size(), &error, 299), nullptr);
    EXPECT_EQ(error, DibError::OutOfMemory);
    EXPECT_NE(decodeDib(bytes.data(), bytes.size(), &error, 300), nullptr);
}

TEST(BmpMeasure, SpansOfTheHeadersAndPixels) {
    BmpFixture palette = rgb24By3x2();
    palette.bits = 8;
    palette.colourCount = 3;
    palette.palette = {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}};
    palette.pixels = paddedRows({{0, 1, 2}, {2, 1, 0}});
    BmpFixture gap = palette;
    // Added to the 66 bytes of headers and palette this gives 3000000066, which fits an unsigned
    // 32-bit offset but would turn negative in a signed one.
    gap.offsetAdjust = 3000000000;   // the pixels 3 GB further on
    BmpFixture bare = rgb24By3x2();
    bare.fileHeader = false;
    const BmpFixture runLength = rleFixture({"4 x 2", 1, 4, 2, {4, 1, 0, 0, 4, 2, 0, 1}, {}});
    const struct {
        const char* name;
        BmpFixture fixture;
        DibFileExtent extent;
    } cases[] = {
        {"24 bits", rgb24By3x2(), {54, 54, 24, true}},
        {"bare, 24 bits", bare, {40, 40, 24, false}},
        {"palette", palette, {66, 66, 8, true}},
        {"palette, pixels after a gap", gap, {66, 3000000066, 8, true}},
        {"RLE8: 4 bytes a pixel and a row, and the end code", runLength, {14 + 40 + 64, 118, 4 * 8 + 4 * 2 + 2, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> bytes = c.fixture.bytes();
        DibFileExtent extent;
        // The second argument is how many leading bytes are at hand and the third is the size of
        // the whole file. Taking the smaller of the two sizes keeps the claim within the fixture's
        // buffer.
        ASSERT_EQ(measureDibFile(bytes.data(), std::min(bytes.size(), kDibLeadBytes), bytes.size(), extent),
                  DibError::None);
        EXPECT_EQ(extent.leadBytes, c.extent.leadBytes);
        EXPECT_EQ(extent.pixelOffset, c.extent.pixelOffset);
        EXPECT_EQ(extent.pixelBytes, c.extent.pixelBytes);
        EXPECT_EQ(extent.pixelsMovable, c.extent.pixelsMovable);
    }

    // The header errors are decodeDib's, the size bound included; a lead cut short cannot be judged.
    BmpFixture v4 = rgb24By3x2();
    v4.headerSize = 108;
    BmpFixture wide = rgb24By3x2();   // 2^25 + 1 pixels a row, two rows: past the pixel bound
    wide.width = (1 << 25) + 1;
    BmpFixture depth = rgb24By3x2();
    depth.bits = 2;
    DibFileExtent extent;
    // Each picture is both measured and decoded, so a header check changed in one function but not
    // in the other fails here.
    for (const auto& c : {std::pair<BmpFixture, DibError>{v4, DibError::UnknownFormat}, {wide, DibError::OutOfMemory},
                          {depth, DibError::ConversionError}}) {
        const std::vector<uint8_t> bytes = c.first.bytes();
        EXPECT_EQ(measureDibFile(bytes.data(), kDibLeadBytes, bytes.size(), extent), c.second);
        EXPECT_EQ(decodeError(c.first), c.second);
    }
    const std::vector<uint8_t> bytes = rgb24By3x2().bytes();
    EXPECT_EQ(measureDibFile(bytes.data(), kDibLeadBytes - 1, bytes.size(), extent), DibError::CannotRead);
}

TEST(BmpDecode, ErrorMessages) {
    // Only this message uses the path and ends in a newline; the others ignore the name they are
    // given. The comparison is exact, so punctuation counts.
    EXPECT_EQ(dibErrorMessage(DibError::CannotRead, "a/b.bmp"), "Failed to open DIB file a/b.bmp.\n");
    EXPECT_EQ(dibErrorMessage(DibError::UnknownFormat, "x"), "Unknown DIB file format.");
    EXPECT_EQ(dibErrorMessage(DibError::ConversionError, "x"), "Image file conversion error.");
    EXPECT_EQ(dibErrorMessage(DibError::OutOfMemory, "x"), "Out of memory.");
}

}  // namespace
