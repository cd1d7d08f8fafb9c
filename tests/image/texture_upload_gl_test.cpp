// The image module's GL side in an offscreen context: the one texture upload (any row length, the
// caller's pixel-store state kept, linear filtering), the BMP texture loader's name slot, and the
// screenshot's read-back into a numbered TGA file.
#include "image/screenshot.h"
#include "image/texture_upload.h"

#include "support/bmp_builder.h"
#include "support/file_bytes.h"
#include "support/offscreen_gl.h"
#include "support/scratch_directory.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

class ImageGl : public ::testing::Test {
protected:
    void SetUp() override { REQUIRE_OFFSCREEN_GL(gl_); }
    test_support::OffscreenGl gl_;
};

// Level 0 of the bound texture as tightly packed R, G, B rows.
Bytes boundTextureImage(int width, int height) {
    Bytes pixels(size_t(width) * size_t(height) * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    return pixels;
}

GLint integer(GLenum name) {
    GLint value = -1;
    glGetIntegerv(name, &value);
    return value;
}

GLint textureParameter(GLenum name) {
    GLint value = -1;
    glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
    return value;
}

TEST_F(ImageGl, UploadReadsRowsOfAnyWidthAndKeepsTheCallersPixelStore) {
    // Rows of 9 bytes: under the default alignment of 4 the second row would start 3 bytes late.
    const Bytes pixels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 5);   // the caller's state, which must not leak in or get lost
    GLuint name = 0;
    glGenTextures(1, &name);
    uploadRgbTexture(name, 3, 2, pixels.data());

    EXPECT_EQ(integer(GL_TEXTURE_BINDING_2D), GLint(name));
    EXPECT_EQ(boundTextureImage(3, 2), pixels);
    EXPECT_EQ(textureParameter(GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    EXPECT_EQ(textureParameter(GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    EXPECT_EQ(integer(GL_UNPACK_ALIGNMENT), 4);
    EXPECT_EQ(integer(GL_UNPACK_ROW_LENGTH), 5);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(ImageGl, BmpTextureFillsTheSlotOnlyWhenAnImageLoads) {
    test_support::ScratchDirectory scratch;
    test_support::BmpFixture bitmap;
    bitmap.width = 3;
    bitmap.height = 2;
    bitmap.pixels = test_support::paddedRows({{3, 2, 1, 6, 5, 4, 9, 8, 7}, {12, 11, 10, 15, 14, 13, 18, 17, 16}});
    const Bytes file = bitmap.bytes();
    ASSERT_TRUE(test_support::writeFile("tile.bmp", file));

    GLuint slot = 0;
    glDisable(GL_TEXTURE_2D);
    EXPECT_FALSE(loadBmpTexture("missing.bmp", slot));
    EXPECT_EQ(slot, 0u);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));

    ASSERT_TRUE(loadBmpTexture("tile.bmp", slot));
    const GLuint first = slot;
    EXPECT_NE(first, 0u);
    EXPECT_EQ(integer(GL_TEXTURE_BINDING_2D), GLint(first));
    EXPECT_EQ(boundTextureImage(3, 2), (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18}));

    // A second load makes another object and leaves the first; a failed one binds the slot's name.
    ASSERT_TRUE(loadBmpTexture("tile.bmp", slot));
    EXPECT_NE(slot, first);
    EXPECT_TRUE(glIsTexture(first));
    const GLuint second = slot;
    glBindTexture(GL_TEXTURE_2D, first);
    EXPECT_FALSE(loadBmpTexture("missing.bmp", slot));
    EXPECT_EQ(slot, second);
    EXPECT_EQ(integer(GL_TEXTURE_BINDING_2D), GLint(second));
}

TEST(TextureSize, ImagesLargerThanTheLimitAreRefusedWithTheirSizes) {
    // The limit is passed in: decoded tiles stop at 8192 pixels a side, below Mesa's own limit.
    const struct {
        int width, height, limit;
        bool fits;
    } cases[] = {
        {16384, 16384, 16384, true}, {1, 1, 1, true},        {16385, 1, 16384, false},
        {1, 16385, 16384, false},    {8192, 8192, 4096, false}, {4096, 8192, 4096, false},
    };
    for (const auto& c : cases) {
        const std::string problem = textureSizeProblem(c.width, c.height, c.limit);
        EXPECT_EQ(problem.empty(), c.fits) << c.width << " x " << c.height << " in " << c.limit << ": " << problem;
    }
    EXPECT_EQ(textureSizeProblem(8193, 2, 8192),
              "Image of 8193 x 2 pixels is larger than the largest texture, 8192 x 8192.");
}

TEST_F(ImageGl, ScreenshotStoresTheReadBufferAsBgraBottomRowFirst) {
    test_support::ScratchDirectory scratch;
    glClearColor(10 / 255.0f, 20 / 255.0f, 30 / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(0, 0, 0, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 8);   // changed elsewhere: the read-back pins its own
    int screenshotCount = 0;
    ASSERT_EQ(saveScreenshot("zorvikscreen", screenshotCount, 0, 0, 5, 3), TgaWriteStatus::Ok);
    EXPECT_EQ(integer(GL_PACK_ALIGNMENT), 8);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    EXPECT_EQ(screenshotCount, 1);

    const Bytes bytes = test_support::readFile("zorvikscreen0.tga");
    ASSERT_EQ(bytes.size(), 18u + 5 * 3 * 4);
    const Bytes header(bytes.begin(), bytes.begin() + 18);
    EXPECT_EQ(header, (Bytes{0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5, 0, 3, 0, 32, 0}));
    for (size_t pixel = 0; pixel < 15; ++pixel)
        EXPECT_EQ(Bytes(bytes.begin() + 18 + 4 * pixel, bytes.begin() + 22 + 4 * pixel), (Bytes{30, 20, 10, 255}))
            << "pixel " << pixel;
}

// These sizes are refused before any GL call, so no context is needed.
TEST(Screenshot, RefusesSizesTheFormatCannotCarry) {
    test_support::ScratchDirectory scratch;
    int screenshotCount = 0;
    EXPECT_EQ(saveScreenshot("zorvikscreen", screenshotCount, 0, 0, 0, 480), TgaWriteStatus::Failed);
    EXPECT_EQ(saveScreenshot("zorvikscreen", screenshotCount, 0, 0, 640, -1), TgaWriteStatus::Failed);
    EXPECT_EQ(saveScreenshot("zorvikscreen", screenshotCount, 0, 0, 65536, 1), TgaWriteStatus::Failed);
    EXPECT_EQ(saveScreenshot("zorvikscreen", screenshotCount, 0, 0, 1, 65536), TgaWriteStatus::Failed);
    EXPECT_EQ(saveScreenshot(nullptr, screenshotCount, 0, 0, 640, 480), TgaWriteStatus::Failed);
    EXPECT_EQ(screenshotCount, 0);
    EXPECT_FALSE(std::filesystem::exists("zorvikscreen0.tga"));
}

}  // namespace
