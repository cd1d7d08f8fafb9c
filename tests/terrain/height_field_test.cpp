// Height field: heights and colours read from real TGA bytes by the heightmap loader, refusals
// with their statuses, the rescale with its console line, and the normals as the caller's step.
#include "terrain/height_field.h"

#include "terrain/heightmap_file.h"
#include "terrain/normals.h"
#include "image/tga.h"

#include "support/tga_builder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using test_support::writeTgaFixture;

// The tests write small TGA files, load them into a HeightField and compare heights, colours and
// status with values worked out by hand or by a second decoding route. The rescale tests also run
// on fields built in memory, capture the line that the rescale prints and compare it as text. A
// field passes through its stages in order: loadHeightmap fills heights and colours,
// scaleHeightField rewrites the heights in place, and makeVertexNormals derives normals from the
// heights as they then stand. Each test owns its fields, so nothing but the files in the temporary
// directory outlives it.
struct LoadCase {
    const char* name;
    int imageType;
    int bitsPerPixel;
    int width, height;
    std::vector<uint8_t> stored;   // pixel bytes as the file holds them (B, G, R (, A))
    // Compared for exact equality, so each value must be the byte divided by 255.0 in double and
    // then narrowed to float: 51 / 255.0 gives 0.2f.
    std::vector<float> heights;
    std::vector<float> colours;    // empty: the field has no colours
};

const std::vector<LoadCase>& loadCases() {
    static const std::vector<LoadCase> cases = {
        // 8-bit: the byte itself; rows in file order.
        {"grey8", 3, 8, 3, 2, {0, 51, 255, 102, 153, 204}, {0.0f, 0.2f, 1.0f, 0.4f, 0.6f, 0.8f}, {}},
        // 16-bit: the second byte of each pixel.
        {"grey16", 2, 16, 2, 1, {7, 204, 255, 0}, {0.8f, 0.0f}, {}},
        // 24-bit: grey (0.3 R + 0.59 G) + 0.11 B truncated; 128 grey gives 127, stored 30, 20, 10 is
        // R 10, G 20, B 30, which gives 18.
        {"colour24", 2, 24, 2, 1, {128, 128, 128, 30, 20, 10}, {float(127 / 255.0), float(18 / 255.0)}, {}},
        // 32-bit: alpha is the height, R, G, B the colour. Stored B 51, G 0, R 255, A 102.
        {"colour32", 2, 32, 2, 1, {51, 0, 255, 102, 0, 255, 0, 255}, {0.4f, 1.0f}, {1.0f, 0.0f, 0.2f, 0.0f, 1.0f, 0.0f}},
    };
    return cases;
}

// Returns the text printed by the rescale and hands its result back through status, which must not
// be null.
std::string captureScale(HeightField& field, float minimum, float maximum, HeightFieldStatus* status) {
    testing::internal::CaptureStdout();
    *status = scaleHeightField(field, minimum, maximum);
    return testing::internal::GetCapturedStdout();
}

// Takes the heights as given, row after row, without checking that there are width * depth of
// them; the caller must match the two. Colours and normals stay empty.
HeightField fieldOf(int width, int depth, std::vector<float> heights) {
    HeightField field;
    field.width = width;
    field.depth = depth;
    field.heights = std::move(heights);
    return field;
}

TEST(TgaHeightmap, TakesHeightsAndColoursByPixelDepth) {
    for (const LoadCase& c : loadCases()) {
        SCOPED_TRACE(c.name);
        const std::string path = writeTgaFixture(c.name, c.imageType, c.bitsPerPixel, c.width, c.height, c.stored);
        HeightField field;
        // An assertion, not an expectation: the comparisons below mean nothing if the load failed.
        ASSERT_EQ(loadHeightmap(path.c_str(), field), HeightmapStatus::Ok);
        EXPECT_EQ(field.width, c.width);
        EXPECT_EQ(field.depth, c.height);
        EXPECT_EQ(field.heights, c.heights);
        EXPECT_EQ(field.colours, c.colours);
        EXPECT_FALSE(field.hasNormals());
    }
}

// The loader reads a TGA a row at a time; the whole image read at once (tga.h readTga) and the
// heightmap's rules applied to it give the same field for every pixel depth and every corner the
// rows may start at.
TEST(TgaHeightmap, RowsReadOneByOneGiveTheWholeImagesField) {
    using test_support::Tga;
    // Unequal sides, so that swapping width and height or mixing up rows and columns changes the
    // result.
    const int width = 5, height = 3;
    for (int depth : {8, 15, 16, 24, 32, 40}) {
        // Bit 0x10 of a TGA descriptor stores pixels right to left and bit 0x20 stores rows top to
        // bottom, so the four values cover the four starting corners.
        for (uint8_t descriptor : {0x00, 0x10, 0x20, 0x30}) {
            SCOPED_TRACE("depth " + std::to_string(depth) + ", descriptor " + std::to_string(descriptor));
            // Integer division gives whole bytes: depth 15 counts as 1 byte per pixel, 16 as 2 and
            // 40 as 5.
            const size_t bytes = size_t(depth / 8);
            std::vector<uint8_t> stored(size_t(width * height) * bytes);
            // The factor 73 is odd, so the values (19, 92, 165, 238, 55, ...) repeat only after
            // 256 bytes. The largest image here has 15 * 5 = 75 bytes, so no two are equal and any
            // misplaced byte shows.
            for (size_t i = 0; i < stored.size(); ++i) stored[i] = uint8_t(i * 73 + 19);
            Tga header;
            header.imageType(depth == 8 ? 3 : 2).depth(uint8_t(depth)).width(width).height(height).descriptor(descriptor);
            const std::vector<uint8_t> file = header.file(stored);
            const std::string path = testing::TempDir() + "rows.tga";
            FILE* out = std::fopen(path.c_str(), "wb");
            ASSERT_NE(out, nullptr);
            ASSERT_EQ(std::fwrite(file.data(), 1, file.size(), out), file.size());
            // Closing flushes the buffered bytes; the loader opens the same path further down and
            // could otherwise find the file cut short.
            std::fclose(out);

            const std::unique_ptr<TgaImage> image = decodeTga(file.data(), file.size());
            ASSERT_TRUE(image != nullptr && image->status == TgaStatus::Ok);
            if (bytes == 3) {
                ASSERT_TRUE(convertTgaToGreyscale(*image));
            }
            // Read after the greyscale conversion, because the step from pixel to pixel must fit
            // the image as it is now, not as it was stored.
            const size_t kept = image->bitsPerPixel / 8u;
            std::vector<float> heights, colours;
            for (size_t i = 0; i < size_t(width * height); ++i) {
                const uint8_t* pixel = image->pixels.data() + kept * i;
                // The last byte of a pixel is its height at every depth: the only byte at 8 bits,
                // the second at 16, alpha at 32 and the fifth at 40.
                heights.push_back(float(pixel[kept - 1] / 255.0));
                // Only pixels of exactly four bytes carry colour; the 40-bit ones have bytes to
                // spare but yield none, so both colour lists must then be empty.
                if (kept == 4)
                    for (size_t n = 0; n < 3; ++n) colours.push_back(float(pixel[n] / 255.0));
            }

            HeightField field;
            ASSERT_EQ(loadHeightmap(path.c_str(), field), HeightmapStatus::Ok);
            EXPECT_EQ(field.width, width);
            EXPECT_EQ(field.depth, height);
            EXPECT_EQ(field.heights, heights);
            EXPECT_EQ(field.colours, colours);
        }
    }
}

// The loader and the rescale make no normals; the caller makes them, from the heights as they are.
TEST(TgaHeightmap, NormalsAreTheCallersStep) {
    const std::string path = writeTgaFixture("normals", 3, 8, 2, 2, {0, 0, 0, 0});
    HeightField field;
    ASSERT_EQ(loadHeightmap(path.c_str(), field), HeightmapStatus::Ok);
    EXPECT_FALSE(field.hasNormals());
    HeightFieldStatus status = HeightFieldStatus::NoHeights;
    // Equal samples all become the minimum, here 0, so the field stays flat and the normals made
    // below must point straight up.
    captureScale(field, 0.0f, 40.0f, &status);
    EXPECT_FALSE(field.hasNormals());
    ASSERT_TRUE(makeVertexNormals(field));
    ASSERT_EQ(field.normals.size(), 4u);
    for (const Vec3& normal : field.normals) EXPECT_EQ(normal.y, 1.0f);
}

TEST(TgaHeightmap, RefusesUnreadableImages) {
    struct Refusal {
        const char* name;
        int imageType, bitsPerPixel, width, height;
        std::vector<uint8_t> stored;
    };
    const std::vector<Refusal> refusals = {
        {"rle", 10, 24, 1, 1, {1, 2, 3}},
        {"colourmapped", 1, 8, 1, 1, {1}},
        {"fourbits", 3, 4, 2, 1, {1, 2}},
        {"nowidth", 3, 8, 0, 4, {}},
        {"norows", 3, 8, 4, 0, {}},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.name);
        const std::string path = writeTgaFixture(r.name, r.imageType, r.bitsPerPixel, r.width, r.height, r.stored);
        HeightField field;
        EXPECT_EQ(loadHeightmap(path.c_str(), field), HeightmapStatus::Unsupported);
        EXPECT_FALSE(field.loaded());
    }
    HeightField field;
    // A missing file has its own status, apart from the Unsupported given to files that open but
    // hold a kind of image the loader does not take.
    EXPECT_EQ(loadHeightmap((testing::TempDir() + "terrain_missing.tga").c_str(), field), HeightmapStatus::NoSuchFile);
    EXPECT_FALSE(field.loaded());
}

TEST(TgaHeightmap, ReleasesTheEarlierFieldFirst) {
    const std::string colour = writeTgaFixture("first", 2, 32, 1, 1, {51, 0, 255, 102});
    HeightField field;
    ASSERT_EQ(loadHeightmap(colour.c_str(), field), HeightmapStatus::Ok);
    ASSERT_TRUE(makeVertexNormals(field));
    ASSERT_TRUE(field.hasColours());

    // An 8-bit map brings no colours, so any colours or normals found after this load would be
    // left over from the first one.
    const std::string grey = writeTgaFixture("second", 3, 8, 1, 1, {255});
    ASSERT_EQ(loadHeightmap(grey.c_str(), field), HeightmapStatus::Ok);
    EXPECT_EQ(field.heights, std::vector<float>{1.0f});
    EXPECT_FALSE(field.hasColours());
    EXPECT_FALSE(field.hasNormals());

    // Fills the field again so that the failing load below has something to release. The old field
    // is gone even when the file cannot be opened; a caller who wants to keep it must load into
    // another field.
    ASSERT_EQ(loadHeightmap(colour.c_str(), field), HeightmapStatus::Ok);
    ASSERT_TRUE(makeVertexNormals(field));
    EXPECT_EQ(loadHeightmap((testing::TempDir() + "terrain_missing.tga").c_str(), field), HeightmapStatus::NoSuchFile);
    EXPECT_FALSE(field.loaded());
    EXPECT_FALSE(field.hasColours());
    EXPECT_FALSE(field.hasNormals());
}

TEST(TgaHeightmap, RefusesFieldsBeyondTheSampleLimit) {
    // 8193 x 8193 one-byte pixels, one row more than the limit allows; sparse, so it costs no disk.
    const int side = 8193;
    const std::string path = writeTgaFixture("huge", 3, 8, side, side, {});
    const int file = ::open(path.c_str(), O_WRONLY);
    ASSERT_GE(file, 0);
    // The length is the 18-byte header plus one byte for each of the 8193 * 8193 = 67,125,249
    // samples. The file is therefore complete, and the refusal can only come from the count
    // exceeding 2^26 = 67,108,864.
    ASSERT_EQ(::ftruncate(file, off_t(18) + off_t(side) * side), 0);
    ::close(file);
    HeightField field;
    EXPECT_EQ(loadHeightmap(path.c_str(), field), HeightmapStatus::TooManySamples);
    EXPECT_FALSE(field.loaded());
    EXPECT_FALSE(field.hasNormals());
    ::unlink(path.c_str());
}

// The printed numbers are the lower bound, the upper bound, the lowest and highest sample, the
// span between the bounds, and t for the last sample. With bounds 10 and 50, sample 0.5 has t =
// (0.5 - 0.2) / (0.8 - 0.2) = 0.5 and becomes 10 + 0.5 * 40 = 30. Bounds given in reverse are put
// in order first, so 40, 0 gives the same line and heights as 0, 40.
TEST(ScaleHeightField, MapsLowestToMinimumAndHighestToMaximum) {
    struct ScaleCase {
        float minimum, maximum;
        std::vector<float> expected;
        const char* line;
    };
    // The last sample is the middle one, so the printed t is 0.5.
    const std::vector<ScaleCase> cases = {
        {0.0f, 40.0f, {0.0f, 40.0f, 20.0f}, "terrainScale:: 0.000000 40.000000 0.200000 0.800000 40.000000 0.500000\n"},
        {40.0f, 0.0f, {0.0f, 40.0f, 20.0f}, "terrainScale:: 0.000000 40.000000 0.200000 0.800000 40.000000 0.500000\n"},
        {10.0f, 50.0f, {10.0f, 50.0f, 30.0f}, "terrainScale:: 10.000000 50.000000 0.200000 0.800000 40.000000 0.500000\n"},
    };
    for (const ScaleCase& c : cases) {
        SCOPED_TRACE(c.line);
        HeightField field = fieldOf(3, 1, {0.2f, 0.8f, 0.5f});
        HeightFieldStatus status = HeightFieldStatus::NoHeights;
        EXPECT_EQ(captureScale(field, c.minimum, c.maximum, &status), c.line);
        EXPECT_EQ(status, HeightFieldStatus::Ok);
        // The two extremes must land on the bounds exactly; only the sample between them is
        // allowed a rounding error.
        EXPECT_EQ(field.heights[0], c.expected[0]);
        EXPECT_EQ(field.heights[1], c.expected[1]);
        EXPECT_NEAR(field.heights[2], c.expected[2], 1e-5f);
    }
}

TEST(ScaleHeightField, FullByteRangeOfALoadedMap) {
    std::vector<uint8_t> bytes(256);
    for (int i = 0; i < 256; ++i) bytes[i] = static_cast<uint8_t>(i);
    bytes[255] = 51;   // last sample 0.2 of the way up, lowest 0 and highest 255 elsewhere
    bytes[51] = 255;
    const std::string path = writeTgaFixture("ramp", 3, 8, 16, 16, bytes);
    HeightField field;
    ASSERT_EQ(loadHeightmap(path.c_str(), field), HeightmapStatus::Ok);
    HeightFieldStatus status = HeightFieldStatus::NoHeights;
    EXPECT_EQ(captureScale(field, 0.0f, 40.0f, &status),
              "terrainScale:: 0.000000 40.000000 0.000000 1.000000 40.000000 0.200000\n");
    // Sample 51 holds byte 255 and so reaches 40, while the last sample holds 51 and becomes 51 /
    // 255 * 40 = 8.
    EXPECT_EQ(field.heights[0], 0.0f);
    EXPECT_EQ(field.heights[51], 40.0f);
    EXPECT_NEAR(field.heights[255], 8.0f, 1e-5f);
}

// With the lowest and highest sample equal, t has no range to divide by; it is printed as 0 and
// each sample takes the lower bound. The bounds are passed in reverse, so that lower bound is 10,
// the second argument.
TEST(ScaleHeightField, EqualSamplesAllBecomeTheMinimum) {
    for (std::vector<float> heights : {std::vector<float>{0.3f, 0.3f, 0.3f, 0.3f}, std::vector<float>{0.7f}}) {
        // The field gets a copy, so heights still holds the samples from before the rescale when
        // the expected line is built.
        HeightField field = fieldOf(int(heights.size()), 1, heights);
        HeightFieldStatus status = HeightFieldStatus::NoHeights;
        const std::string line = captureScale(field, 50.0f, 10.0f, &status);
        EXPECT_EQ(status, HeightFieldStatus::Ok);
        for (float height : field.heights) EXPECT_EQ(height, 10.0f);
        const std::string level = heights[0] == 0.3f ? "0.300000" : "0.700000";
        EXPECT_EQ(line, "terrainScale:: 10.000000 50.000000 " + level + " " + level + " 40.000000 0.000000\n");
    }
}

TEST(ScaleHeightField, EmptyFieldIsMinusOneAndPrintsNothing) {
    HeightField field;
    HeightFieldStatus status = HeightFieldStatus::Ok;
    // With no samples there is no lowest or highest to report, so the refusal comes before
    // anything is printed.
    EXPECT_EQ(captureScale(field, 0.0f, 40.0f, &status), "");
    EXPECT_EQ(status, HeightFieldStatus::NoHeights);
    EXPECT_FALSE(field.loaded());
}

TEST(HeightFieldLifecycle, LoadScaleAndFree) {
    HeightField field;
    // Both rows go from 0 to 255, a slope of 1 per column once loaded and 40 per column after the
    // rescale. The upward part of the normal thus falls from 1 / sqrt(2), about 0.707, to 1 /
    // sqrt(1601), about 0.025.
    const std::string path = writeTgaFixture("lifecycle", 3, 8, 2, 2, {0, 255, 0, 255});
    ASSERT_EQ(loadHeightmap(path.c_str(), field), HeightmapStatus::Ok);
    ASSERT_TRUE(makeVertexNormals(field));
    // A copy, not a reference, since making the normals again replaces the values in the field.
    const Vec3 before = field.normals[0];
    testing::internal::CaptureStdout();
    EXPECT_EQ(scaleHeightField(field, 0.0f, 40.0f), HeightFieldStatus::Ok);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(field.heights[1], 40.0f);
    // Normals made again follow the new, forty times steeper heights.
    ASSERT_TRUE(makeVertexNormals(field));
    EXPECT_LT(field.normals[0].y, before.y);

    freeHeightField(field);
    EXPECT_FALSE(field.loaded());
    EXPECT_FALSE(field.hasNormals());
    // Freeing drops the samples and normals but keeps the dimensions, so a non-zero width does not
    // mean that the field holds heights; loaded() tells that.
    EXPECT_EQ(field.width, 2);
    EXPECT_EQ(field.depth, 2);
}

}  // namespace
