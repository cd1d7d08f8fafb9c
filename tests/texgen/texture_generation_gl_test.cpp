// The terrain texture's GL side in an offscreen context: the name it returns holds the synthesised
// bytes with linear filtering, "img.raw" holds the same bytes, and the console line is printed.
#include "texgen/texture_generation.h"

#include "support/fixtures.h"
#include "support/offscreen_gl.h"
#include "support/scratch_directory.h"
#include "texgen/synthesis.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

namespace {

class TextureGenerationGl : public ::testing::Test {
protected:
    void SetUp() override { REQUIRE_OFFSCREEN_GL(gl_); }
    test_support::OffscreenGl gl_;
};

TEST_F(TextureGenerationGl, UploadsTheSynthesisAndWritesTheSameBytesToImgRaw) {
    test_support::ScratchDirectory scratch;   // no "textures/": the layers keep their flat colours
    const HeightField field = test_support::mountainField(64, 64);
    TerrainTextureGenerator generator;
    addViewerLayers(generator);
    const TextureBytes expected = synthesizeTerrainTexture(generator, field, kTextureLightDirection, 0, 0);

    testing::internal::CaptureStdout();
    const GLuint first = generateTerrainTexture(field);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Creating/Generating texture ... \n");
    ASSERT_NE(first, 0u);

    GLint bound = 0, minFilter = 0, magFilter = 0, alignment = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magFilter);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    EXPECT_EQ(bound, GLint(first));
    EXPECT_EQ(minFilter, GL_LINEAR);
    EXPECT_EQ(magFilter, GL_LINEAR);
    EXPECT_EQ(alignment, 4);

    std::vector<uint8_t> uploaded(kTerrainTextureBytes);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, uploaded.data());
    EXPECT_TRUE(std::equal(uploaded.begin(), uploaded.end(), expected.begin(), expected.end()));

    std::ifstream stream("img.raw", std::ios::binary);
    const std::vector<uint8_t> raw((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(std::equal(raw.begin(), raw.end(), expected.begin(), expected.end()));

    // Each generation makes a new name and leaves the earlier one, which an older list binds.
    testing::internal::CaptureStdout();
    const GLuint second = generateTerrainTexture(field);
    testing::internal::GetCapturedStdout();
    EXPECT_NE(second, first);
    EXPECT_TRUE(glIsTexture(first));
}

}  // namespace
