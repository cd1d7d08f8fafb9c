// PNG writer: the file read back by libpng's own reader (size, format, every pixel, top row
// first), the same file read as a heightmap (bottom row first), and the arguments refused.
#include "image/png_writer.h"

#include "image/png_heightmap.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <vector>

namespace {

TEST(PngWriter, WritesRgbRowsTopFirst) {
    // 3 x 2: top row red, green, blue; bottom row grey 128, black, white.
    const std::vector<uint8_t> rgb = {255, 0, 0, 0, 255, 0, 0, 0, 255, 128, 128, 128, 0, 0, 0, 255, 255, 255};
    const std::vector<uint8_t> file = encodePngRgb8(3, 2, rgb.data());
    ASSERT_TRUE(hasPngSignature(file.data(), file.size()));
    // IHDR: 8 bits, colour type 2, not interlaced.
    ASSERT_GT(file.size(), 33u);
    EXPECT_EQ(file[24], 8);
    EXPECT_EQ(file[25], PNG_COLOR_TYPE_RGB);
    EXPECT_EQ(file[28], 0);

    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    ASSERT_NE(png_image_begin_read_from_memory(&image, file.data(), file.size()), 0) << image.message;
    EXPECT_EQ(image.width, 3u);
    EXPECT_EQ(image.height, 2u);
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> back(PNG_IMAGE_SIZE(image));
    ASSERT_NE(png_image_finish_read(&image, nullptr, back.data(), 0, nullptr), 0) << image.message;
    EXPECT_EQ(back, rgb);

    // As a heightmap, the bottom row comes first: 127 (128 grey truncated), 0, 255; then the
    // grey levels of red, green and blue.
    DecodedHeightmap map;
    ASSERT_EQ(decodePngHeightmap(file.data(), file.size(), map), HeightmapStatus::Ok);
    const std::vector<float> heights = {float(127 / 255.0), 0.0f, 1.0f, float(76 / 255.0), float(150 / 255.0),
                                        float(28 / 255.0)};
    EXPECT_EQ(map.heights, heights);
}

TEST(PngWriter, RefusesPicturesItCannotWrite) {
    const std::vector<uint8_t> rgb(12, 7);
    EXPECT_TRUE(encodePngRgb8(0, 1, rgb.data()).empty());
    EXPECT_TRUE(encodePngRgb8(1, 0, rgb.data()).empty());
    EXPECT_TRUE(encodePngRgb8(-2, 2, rgb.data()).empty());
    EXPECT_TRUE(encodePngRgb8(2, 2, nullptr).empty());
    // Over 2^31 - 1 bytes: refused before anything is read from rgb.
    EXPECT_TRUE(encodePngRgb8(65536, 16384, rgb.data()).empty());
    EXPECT_FALSE(encodePngRgb8(2, 2, rgb.data()).empty());
}

}  // namespace
