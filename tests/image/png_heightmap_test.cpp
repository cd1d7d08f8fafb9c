// PNG heightmaps: heights and colours of every colour type and bit depth, row order, interlacing,
// colour-management chunks, 16-bit precision, and the files that are refused.
#include "image/png_heightmap.h"

#include "support/png_builder.h"
#include "terrain/height_field.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

// Statuses print as their reasons in failure messages.
void PrintTo(HeightmapStatus status, std::ostream* out) { *out << heightmapStatusText(status); }

namespace {

using png_test::Bytes;
using png_test::PngFixture;

static_assert(kMaxPngHeightmapSamples == kMaxHeightFieldSamples, "PNG and TGA maps share one sample limit");

PngFixture picture(int colourType, int bitDepth, uint32_t width, uint32_t height, std::vector<uint16_t> samples) {
    PngFixture fixture;
    fixture.colourType = colourType;
    fixture.bitDepth = bitDepth;
    fixture.width = width;
    fixture.height = height;
    fixture.samples = std::move(samples);
    return fixture;
}

PngFixture withPalette(PngFixture fixture, std::vector<png_color> palette, std::vector<png_byte> alpha = {}) {
    fixture.palette = std::move(palette);
    fixture.paletteAlpha = std::move(alpha);
    return fixture;
}

PngFixture withColourKey(PngFixture fixture, uint16_t grey, uint16_t red, uint16_t green, uint16_t blue) {
    fixture.colourKey = true;
    fixture.key.gray = grey;
    fixture.key.red = red;
    fixture.key.green = green;
    fixture.key.blue = blue;
    return fixture;
}

Bytes encoded(const PngFixture& fixture) {
    const Bytes file = png_test::encodeFixture(fixture);
    EXPECT_FALSE(file.empty()) << "libpng refused the fixture";
    return file;
}

// The same bytes read through a stream as the decoder goes (fmemopen over them) give the same
// status and the same samples as the bytes in memory.
void expectTheStreamAgrees(const Bytes& file, HeightmapStatus status, const DecodedHeightmap& fromBytes) {
    if (file.empty()) return;   // fmemopen takes no empty buffer
    std::FILE* stream = fmemopen(const_cast<uint8_t*>(file.data()), file.size(), "rb");
    ASSERT_NE(stream, nullptr);
    DecodedHeightmap fromStream;
    EXPECT_EQ(decodePngHeightmapStream(stream, file.size(), fromStream), status);
    std::fclose(stream);
    EXPECT_EQ(fromStream.width, fromBytes.width);
    EXPECT_EQ(fromStream.depth, fromBytes.depth);
    EXPECT_EQ(fromStream.heights, fromBytes.heights);
    EXPECT_EQ(fromStream.colours, fromBytes.colours);
}

HeightmapStatus decode(const Bytes& file, DecodedHeightmap& out) {
    const HeightmapStatus status = decodePngHeightmap(file.data(), file.size(), out);
    expectTheStreamAgrees(file, status, out);
    return status;
}

void expectSameMap(const DecodedHeightmap& actual, const DecodedHeightmap& expected) {
    EXPECT_EQ(actual.width, expected.width);
    EXPECT_EQ(actual.depth, expected.depth);
    EXPECT_EQ(actual.heights, expected.heights);
    EXPECT_EQ(actual.colours, expected.colours);
}

// A picture with some structure in every sample: a deterministic scramble of the position.
std::vector<uint16_t> scrambledSamples(size_t count, unsigned maximum) {
    std::vector<uint16_t> samples(count);
    uint32_t state = 12345;
    for (uint16_t& sample : samples) {
        state = state * 1103515245u + 12345u;
        sample = uint16_t((state >> 8) % (maximum + 1));
    }
    return samples;
}

struct ColourCase {
    const char* name;
    PngFixture fixture;
    std::vector<float> heights;  // field order: the picture's last row first
    std::vector<float> colours;  // empty: no colours
};

TEST(PngHeightmap, TakesHeightsAndColoursByColourTypeAndDepth) {
    const float third = float(1 / 3.0);
    const std::vector<ColourCase> cases = {
        // Grey: sample / (2^depth - 1). Nine 1-bit samples cross a byte boundary.
        {"grey1", picture(PNG_COLOR_TYPE_GRAY, 1, 9, 1, {1, 0, 1, 1, 0, 0, 0, 1, 1}),
         {1, 0, 1, 1, 0, 0, 0, 1, 1}, {}},
        {"grey2", picture(PNG_COLOR_TYPE_GRAY, 2, 4, 1, {0, 1, 2, 3}), {0, third, float(2 / 3.0), 1}, {}},
        {"grey4", picture(PNG_COLOR_TYPE_GRAY, 4, 3, 1, {0, 5, 15}), {0, third, 1}, {}},
        {"grey8", picture(PNG_COLOR_TYPE_GRAY, 8, 3, 1, {0, 51, 255}), {0, 0.2f, 1}, {}},
        {"grey16", picture(PNG_COLOR_TYPE_GRAY, 16, 4, 1, {0, 1, 13107, 65535}), {0, float(1 / 65535.0), 0.2f, 1}, {}},
        // Rows: the picture's bottom row becomes the field's first.
        {"grey8 rows", picture(PNG_COLOR_TYPE_GRAY, 8, 2, 2, {0, 51, 102, 255}), {0.4f, 1, 0, 0.2f}, {}},
        // RGB: (0.3 R + 0.59 G) + 0.11 B truncated; 128 grey gives 127, as a 24-bit TGA map does.
        {"rgb8", picture(PNG_COLOR_TYPE_RGB, 8, 2, 1, {128, 128, 128, 10, 20, 30}), {float(127 / 255.0), float(18 / 255.0)}, {}},
        {"rgb16", picture(PNG_COLOR_TYPE_RGB, 16, 3, 1, {65535, 0, 0, 32896, 32896, 32896, 12345, 54321, 777}),
         {float(19660 / 65535.0), float(32896 / 65535.0), float(35838 / 65535.0)}, {}},
        // Palette colours go through the same rule.
        {"palette2", withPalette(picture(PNG_COLOR_TYPE_PALETTE, 2, 3, 1, {2, 0, 1}), {{128, 128, 128}, {10, 20, 30}, {255, 255, 255}}),
         {1, float(127 / 255.0), float(18 / 255.0)}, {}},
        // Alpha that varies is the height, and R, G, B the colour, as in a 32-bit TGA map.
        {"palette8 tRNS", withPalette(picture(PNG_COLOR_TYPE_PALETTE, 8, 2, 1, {1, 0}), {{255, 0, 51}, {0, 255, 0}}, {102}),
         {1, 0.4f}, {0, 1, 0, 1, 0, 0.2f}},
        {"grey+alpha8", picture(PNG_COLOR_TYPE_GRAY_ALPHA, 8, 2, 1, {255, 102, 51, 0}), {0.4f, 0}, {1, 1, 1, 0.2f, 0.2f, 0.2f}},
        {"grey+alpha16", picture(PNG_COLOR_TYPE_GRAY_ALPHA, 16, 2, 1, {65535, 1, 0, 13107}),
         {float(1 / 65535.0), 0.2f}, {1, 1, 1, 0, 0, 0}},
        {"rgba8", picture(PNG_COLOR_TYPE_RGB_ALPHA, 8, 2, 1, {255, 0, 51, 102, 0, 255, 0, 255}), {0.4f, 1}, {1, 0, 0.2f, 0, 1, 0}},
        {"rgba16", picture(PNG_COLOR_TYPE_RGB_ALPHA, 16, 2, 1, {65535, 0, 13107, 1, 0, 65535, 0, 0}),
         {float(1 / 65535.0), 0}, {1, 0, 0.2f, 0, 1, 0}},
        // Alpha the same everywhere (a fully opaque export) is ignored: grey or RGB as without it.
        {"grey+alpha8 opaque", picture(PNG_COLOR_TYPE_GRAY_ALPHA, 8, 2, 1, {51, 255, 255, 255}), {0.2f, 1}, {}},
        {"rgba8 opaque", picture(PNG_COLOR_TYPE_RGB_ALPHA, 8, 2, 1, {128, 128, 128, 255, 10, 20, 30, 255}),
         {float(127 / 255.0), float(18 / 255.0)}, {}},
        {"rgba16 one alpha", picture(PNG_COLOR_TYPE_RGB_ALPHA, 16, 2, 1, {65535, 0, 0, 7, 0, 0, 0, 7}),
         {float(19660 / 65535.0), 0}, {}},
        // A tRNS that only opaque pixels use, and colour keys on grey or RGB, change nothing.
        {"palette tRNS unused", withPalette(picture(PNG_COLOR_TYPE_PALETTE, 8, 2, 1, {1, 2}), {{0, 0, 0}, {128, 128, 128}, {255, 255, 255}}, {0}),
         {float(127 / 255.0), 1}, {}},
        {"grey8 key", withColourKey(picture(PNG_COLOR_TYPE_GRAY, 8, 2, 1, {51, 255}), 51, 0, 0, 0), {0.2f, 1}, {}},
        {"rgb8 key", withColourKey(picture(PNG_COLOR_TYPE_RGB, 8, 2, 1, {10, 20, 30, 128, 128, 128}), 0, 10, 20, 30),
         {float(18 / 255.0), float(127 / 255.0)}, {}},
    };
    for (const ColourCase& c : cases) {
        SCOPED_TRACE(c.name);
        DecodedHeightmap map;
        ASSERT_EQ(decode(encoded(c.fixture), map), HeightmapStatus::Ok);
        EXPECT_EQ(map.width, int32_t(c.fixture.width));
        EXPECT_EQ(map.depth, int32_t(c.fixture.height));
        EXPECT_EQ(map.heights, c.heights);
        EXPECT_EQ(map.colours, c.colours);
    }
}

TEST(PngHeightmap, InterlacedFilesGiveTheSameMap) {
    // 13 x 11 leaves every Adam7 pass with partial blocks at the right and bottom edges.
    struct Kind {
        int colourType, bitDepth;
    };
    const std::vector<Kind> kinds = {{PNG_COLOR_TYPE_GRAY, 1},  {PNG_COLOR_TYPE_GRAY, 4},       {PNG_COLOR_TYPE_GRAY, 16},
                                     {PNG_COLOR_TYPE_RGB, 8},   {PNG_COLOR_TYPE_GRAY_ALPHA, 16}, {PNG_COLOR_TYPE_RGB_ALPHA, 8},
                                     {PNG_COLOR_TYPE_PALETTE, 4}};
    for (const Kind& kind : kinds) {
        SCOPED_TRACE("colour type " + std::to_string(kind.colourType) + ", " + std::to_string(kind.bitDepth) + " bits");
        const unsigned maximum = kind.colourType == PNG_COLOR_TYPE_PALETTE ? 15u : (1u << kind.bitDepth) - 1u;
        PngFixture plain = picture(kind.colourType, kind.bitDepth, 13, 11,
                                   scrambledSamples(13 * 11 * size_t(png_test::channelsOf(kind.colourType)), maximum));
        if (kind.colourType == PNG_COLOR_TYPE_PALETTE) {
            for (int n = 0; n < 16; ++n) plain.palette.push_back({png_byte(n * 17), png_byte(255 - n * 5), png_byte(n * n)});
            plain.paletteAlpha = {0, 40, 80, 120, 160, 200};
        }
        PngFixture interlaced = plain;
        interlaced.interlaced = true;
        const Bytes interlacedFile = encoded(interlaced);
        ASSERT_GT(interlacedFile.size(), 28u);
        ASSERT_EQ(interlacedFile[28], 1) << "the fixture is not interlaced";

        DecodedHeightmap expected, actual;
        ASSERT_EQ(decode(encoded(plain), expected), HeightmapStatus::Ok);
        ASSERT_EQ(decode(interlacedFile, actual), HeightmapStatus::Ok);
        expectSameMap(actual, expected);
    }
}

TEST(PngHeightmap, ColourManagementChunksChangeNothing) {
    const std::vector<PngFixture> fixtures = {
        picture(PNG_COLOR_TYPE_RGB, 8, 4, 3, scrambledSamples(4 * 3 * 3, 255)),
        picture(PNG_COLOR_TYPE_GRAY, 16, 4, 3, scrambledSamples(4 * 3, 65535)),
        picture(PNG_COLOR_TYPE_RGB_ALPHA, 16, 4, 3, scrambledSamples(4 * 3 * 4, 65535)),
    };
    // gAMA 1.0 (a linear file, which a corrected reader would darken), sRGB, cHRM with made-up
    // primaries, and an iCCP whose profile is not even valid: none may touch a sample. A gAMA with
    // a bad CRC is an ancillary chunk's error, dropped like the chunk itself.
    Bytes chromaticities(32);
    for (size_t n = 0; n < 8; ++n) png_test::putBigEndian32(chromaticities, 4 * n, uint32_t(10000 + 5000 * n));
    const Bytes profile = {'b', 'o', 'g', 'u', 's', 0, 0, 0x78, 0x9c, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01};
    for (const PngFixture& fixture : fixtures) {
        SCOPED_TRACE("colour type " + std::to_string(fixture.colourType));
        const Bytes plainFile = encoded(fixture);
        // An sRGB chunk overrides gAMA in a reader that corrects, so the linear gAMA is also tried alone.
        const Bytes linear = png_test::withChunkAfterHeader(plainFile, "gAMA", {0, 1, 0x86, 0xa0});
        const Bytes managed = png_test::withChunkAfterHeader(
            png_test::withChunkAfterHeader(png_test::withChunkAfterHeader(linear, "sRGB", {0}), "cHRM", chromaticities),
            "iCCP", profile);
        const Bytes badGamma = png_test::withBadCrc(png_test::withChunkAfterHeader(plainFile, "gAMA", {0, 0, 0x4e, 0x20}), "gAMA");

        DecodedHeightmap expected;
        ASSERT_EQ(decode(plainFile, expected), HeightmapStatus::Ok);
        for (const Bytes* file : {&linear, &managed, &badGamma}) {
            DecodedHeightmap actual;
            ASSERT_EQ(decode(*file, actual), HeightmapStatus::Ok);
            expectSameMap(actual, expected);
        }
    }
}

TEST(PngHeightmap, SixteenBitSamplesOfEightBitValuesTimes257GiveTheEightBitMap) {
    // v x 257 / 65535 is v / 255 exactly, so heights and colours must agree to the bit.
    for (int colourType : {PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_GRAY_ALPHA, PNG_COLOR_TYPE_RGB_ALPHA}) {
        SCOPED_TRACE("colour type " + std::to_string(colourType));
        const size_t count = 16 * 16 * size_t(png_test::channelsOf(colourType));
        std::vector<uint16_t> eight = scrambledSamples(count, 255);
        // Every grey level at least once.
        if (colourType == PNG_COLOR_TYPE_GRAY) {
            for (size_t i = 0; i < count; ++i) eight[i] = uint16_t(i);
        }
        std::vector<uint16_t> sixteen(eight);
        for (uint16_t& sample : sixteen) sample = uint16_t(sample * 257);

        DecodedHeightmap from8, from16;
        ASSERT_EQ(decode(encoded(picture(colourType, 8, 16, 16, eight)), from8), HeightmapStatus::Ok);
        ASSERT_EQ(decode(encoded(picture(colourType, 16, 16, 16, sixteen)), from16), HeightmapStatus::Ok);
        expectSameMap(from16, from8);
    }
}

TEST(PngHeightmap, SixteenBitsKeepDetailBelowOneEightBitStep) {
    DecodedHeightmap map;
    ASSERT_EQ(decode(encoded(picture(PNG_COLOR_TYPE_GRAY, 16, 4, 1, {32896, 32897, 32898, 33152})), map),
              HeightmapStatus::Ok);
    // Three distinct heights inside the one 8-bit step from 128 to 129 (32896 to 33153).
    EXPECT_LT(map.heights[0], map.heights[1]);
    EXPECT_LT(map.heights[1], map.heights[2]);
    EXPECT_LT(map.heights[2], map.heights[3]);
    EXPECT_EQ(map.heights[0], float(128 / 255.0));
}

struct RefusedCase {
    const char* name;
    Bytes file;
    HeightmapStatus status;
};

TEST(PngHeightmap, RefusesBrokenFilesCleanly) {
    const Bytes grey = encoded(picture(PNG_COLOR_TYPE_GRAY, 8, 16, 16, scrambledSamples(256, 255)));
    const Bytes palette = encoded(withPalette(picture(PNG_COLOR_TYPE_PALETTE, 8, 2, 2, {0, 1, 1, 0}), {{1, 2, 3}, {4, 5, 6}}));
    const size_t idat = png_test::findChunk(grey, "IDAT");
    const size_t iend = png_test::findChunk(grey, "IEND");
    ASSERT_NE(idat, std::string::npos);
    ASSERT_NE(iend, std::string::npos);
    const Bytes signature(grey.begin(), grey.begin() + 8);
    auto headerOnly = [&](const Bytes& data) {
        Bytes file = signature;
        const Bytes chunk = png_test::makeChunk("IHDR", data);
        file.insert(file.end(), chunk.begin(), chunk.end());
        return file;
    };
    auto cut = [](const Bytes& file, size_t size) { return Bytes(file.begin(), file.begin() + std::ptrdiff_t(size)); };
    // Palette index 2 of a two-entry palette; an IDAT that is no zlib stream.
    const Bytes pastPalette = encoded(withPalette(picture(PNG_COLOR_TYPE_PALETTE, 8, 2, 1, {0, 2}), {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}));
    const Bytes shortPalette = png_test::withChunkData(pastPalette, "PLTE", {1, 2, 3, 4, 5, 6});

    // A file too short for its rows; read at all, its IDAT would be refused as no zlib stream.
    Bytes tallFile = headerOnly(png_test::headerData(1, 1u << 26, 1, PNG_COLOR_TYPE_GRAY));
    for (const Bytes& chunk : {png_test::makeChunk("IDAT", Bytes(20000, 0)), png_test::makeChunk("IEND", {})}) {
        tallFile.insert(tallFile.end(), chunk.begin(), chunk.end());
    }

    const std::vector<RefusedCase> cases = {
        {"zero bytes", {}, HeightmapStatus::NotAnImage},
        {"not an image", Bytes{'h', 'e', 'i', 'g', 'h', 't', 's', ':', ' ', '1', ',', ' ', '2', '\n'}, HeightmapStatus::NotAnImage},
        {"signature cut", cut(grey, 7), HeightmapStatus::NotAnImage},
        {"signature only", signature, HeightmapStatus::CutShort},
        {"cut inside IHDR", cut(grey, 20), HeightmapStatus::CutShort},
        {"cut inside IDAT", cut(grey, idat + 8 + png_test::readBigEndian32(grey, idat) / 2), HeightmapStatus::CutShort},
        {"cut before IEND", cut(grey, iend), HeightmapStatus::CutShort},
        {"cut inside IEND's CRC", cut(grey, grey.size() - 1), HeightmapStatus::CutShort},
        {"bad IHDR CRC", png_test::withBadCrc(grey, "IHDR"), HeightmapStatus::Corrupt},
        {"bad PLTE CRC", png_test::withBadCrc(palette, "PLTE"), HeightmapStatus::Corrupt},
        {"bad IDAT CRC", png_test::withBadCrc(grey, "IDAT"), HeightmapStatus::Corrupt},
        {"bad IEND CRC", png_test::withBadCrc(grey, "IEND"), HeightmapStatus::Corrupt},
        {"IDAT not zlib", png_test::withChunkData(grey, "IDAT", Bytes(40, 0x55)), HeightmapStatus::Corrupt},
        {"palette index past the palette", shortPalette, HeightmapStatus::Corrupt},
        {"palette missing", png_test::withoutChunk(palette, "PLTE"), HeightmapStatus::Corrupt},
        {"zero width", headerOnly(png_test::headerData(0, 4, 8, PNG_COLOR_TYPE_GRAY)), HeightmapStatus::Corrupt},
        // Refused from the header alone: these files end right after IHDR, so any attempt to read
        // pixels would have said "cut short" instead.
        {"100000 x 100000", headerOnly(png_test::headerData(100000, 100000, 8, PNG_COLOR_TYPE_GRAY)), HeightmapStatus::TooManySamples},
        {"8193 x 8192", headerOnly(png_test::headerData(8193, 8192, 1, PNG_COLOR_TYPE_GRAY)), HeightmapStatus::TooManySamples},
        {"2^32-1 x 1", headerOnly(png_test::headerData(0xffffffffu, 1, 8, PNG_COLOR_TYPE_GRAY)), HeightmapStatus::TooManySamples},
        {"bit depth 3", headerOnly(png_test::headerData(4, 4, 3, PNG_COLOR_TYPE_GRAY)), HeightmapStatus::Unsupported},
        {"colour type 5", headerOnly(png_test::headerData(4, 4, 8, 5)), HeightmapStatus::Unsupported},
        {"16-bit palette", headerOnly(png_test::headerData(4, 4, 16, PNG_COLOR_TYPE_PALETTE)), HeightmapStatus::Unsupported},
        {"interlace method 2", headerOnly(png_test::headerData(4, 4, 8, PNG_COLOR_TYPE_GRAY, 2)), HeightmapStatus::Unsupported},
        // At the limit the header is accepted, but 256 MiB of samples cannot come out of 33 bytes,
        // nor 128 MiB of rows (a filter byte and a byte of 1-bit samples each) out of 20 kB.
        {"8192 x 8192, no data", headerOnly(png_test::headerData(8192, 8192, 8, PNG_COLOR_TYPE_RGB_ALPHA)), HeightmapStatus::CutShort},
        {"1 x 2^26 in 20 kB", tallFile, HeightmapStatus::CutShort},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.name);
        DecodedHeightmap map;
        map.width = 99;
        map.heights = {1.0f};
        EXPECT_EQ(decode(c.file, map), c.status);
        EXPECT_EQ(map.width, 0);
        EXPECT_EQ(map.depth, 0);
        EXPECT_TRUE(map.heights.empty());
        EXPECT_TRUE(map.colours.empty());
    }
    DecodedHeightmap map;
    EXPECT_EQ(decodePngHeightmap(nullptr, 0, map), HeightmapStatus::NotAnImage);
}

// Image data that goes on after the last row: a few bytes are let through, as libpng lets them
// through; a stream that goes on far beyond the rows is refused before it is inflated to its end
// (a file of a few megabytes can inflate to gigabytes there).
TEST(PngHeightmap, RefusesImageDataFarBeyondItsRows) {
    const std::vector<uint16_t> samples = scrambledSamples(256, 255);
    const Bytes clean = encoded(picture(PNG_COLOR_TYPE_GRAY, 8, 16, 16, samples));
    DecodedHeightmap expected;
    ASSERT_EQ(decode(clean, expected), HeightmapStatus::Ok);

    // The 16 filtered rows (filter byte 0, then the samples), then the surplus, in one zlib stream.
    auto withSurplus = [&](const Bytes& surplus) {
        Bytes inflated;
        for (int row = 0; row < 16; ++row) {
            inflated.push_back(0);
            for (int column = 0; column < 16; ++column) inflated.push_back(uint8_t(samples[size_t(row * 16 + column)]));
        }
        inflated.insert(inflated.end(), surplus.begin(), surplus.end());
        uLongf size = compressBound(uLong(inflated.size()));
        Bytes deflated(size);
        EXPECT_EQ(compress2(deflated.data(), &size, inflated.data(), uLong(inflated.size()), 9), Z_OK);
        deflated.resize(size);
        return png_test::withChunkData(clean, "IDAT", deflated);
    };
    // Bytes that do not compress, so the compressed surplus is as long as the inflated one.
    auto noise = [](size_t count) {
        Bytes bytes(count);
        uint32_t state = 99;
        for (uint8_t& byte : bytes) {
            state = state * 1103515245u + 12345u;
            byte = uint8_t(state >> 16);
        }
        return bytes;
    };
    const struct {
        const char* name;
        Bytes file;
        HeightmapStatus status;
    } cases[] = {
        {"no surplus", withSurplus({}), HeightmapStatus::Ok},
        {"100 bytes of surplus", withSurplus(noise(100)), HeightmapStatus::Ok},
        {"200 kB of surplus", withSurplus(noise(200000)), HeightmapStatus::Corrupt},
        {"20 MB of zeros, 20 kB compressed", withSurplus(Bytes(20u << 20, 0)), HeightmapStatus::Ok},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DecodedHeightmap map;
        EXPECT_EQ(decode(c.file, map), c.status);
        if (c.status == HeightmapStatus::Ok) expectSameMap(map, expected);
    }
}

TEST(PngHeightmap, Signature) {
    const Bytes grey = encoded(picture(PNG_COLOR_TYPE_GRAY, 8, 1, 1, {0}));
    EXPECT_TRUE(hasPngSignature(grey.data(), grey.size()));
    EXPECT_TRUE(hasPngSignature(grey.data(), 8));
    EXPECT_FALSE(hasPngSignature(grey.data(), 7));
    EXPECT_FALSE(hasPngSignature(nullptr, 8));
    const Bytes tga = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 24, 0, 1, 2, 3};
    EXPECT_FALSE(hasPngSignature(tga.data(), tga.size()));

}

}  // namespace
