// The viewer's terrain texture job in an offscreen context: the name it binds holds the
// synthesised bytes with linear filtering once finish returns, "img.raw" holds the same bytes,
// the console line is printed, and the tiles come from the folder it is given.
#include "texgen/texture_generation.h"

#include "support/bmp_builder.h"
#include "support/fixtures.h"
#include "support/offscreen_gl.h"
#include "support/scratch_directory.h"
#include "support/synthesized.h"
#include "texgen/synthesis.h"

#include <GL/gl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

class TextureGenerationGl : public ::testing::Test {
protected:
    void SetUp() override { REQUIRE_OFFSCREEN_GL(gl_); }
    test_support::OffscreenGl gl_;
};

std::vector<uint8_t> readBytes(const std::string& path) {
    std::ifstream stream(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
}

// A 3 x 2 tile of distinct colours, as a 24-bit file.
void writeTile(const std::string& path) {
    test_support::BmpFixture tile;
    tile.width = 3;
    tile.height = 2;
    tile.pixels = test_support::paddedRows({{10, 20, 30, 40, 50, 60, 70, 80, 90}, {200, 150, 100, 5, 6, 7, 250, 0, 128}});
    const std::vector<uint8_t> bytes = tile.bytes();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

TEST_F(TextureGenerationGl, FinishedJobHoldsTheSynthesisInItsTextureAndInImgRaw) {
    struct Case {
        const char* name;
        int width, depth;
        bool fitted;          // fittedTextureSampling, as for a named map; else the default sampling
        const char* folder;   // where the tiles are read; a grass tile is written there when not "textures/"
    };
    const Case cases[] = {
        {"default sampling, no tiles", 64, 64, false, "textures/"},
        {"fitted sampling, no tiles", 300, 200, true, "textures/"},
        {"tiles from a folder of their own", 64, 64, false, "tiles/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test_support::ScratchDirectory scratch;   // no "textures/": those layers keep their flat colours
        const std::string folder = c.folder;
        if (folder != "textures/") {
            ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
            writeTile(folder + "grass.bmp");
        }
        const HeightField field = test_support::mountainField(c.width, c.depth);
        const TextureSampling sampling = c.fitted ? fittedTextureSampling(c.width, c.depth) : TextureSampling();
        TerrainTextureGenerator generator;
        addViewerLayers(generator, folder);
        const TextureBytes expected =
            test_support::synthesized(generator, field, test_support::synthesisOptions(sampling));

        TextureBytes image;
        testing::internal::CaptureStdout();
        TerrainTextureJob job(field, sampling, image, folder);
        GLint bound = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        EXPECT_NE(job.name(), 0u);
        EXPECT_EQ(bound, GLint(job.name()));   // bound before the image is there
        job.finish();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Creating/Generating texture ... \n");

        GLint minFilter = 0, magFilter = 0, alignment = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magFilter);
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
        EXPECT_EQ(bound, GLint(job.name()));
        EXPECT_EQ(minFilter, GL_LINEAR);
        EXPECT_EQ(magFilter, GL_LINEAR);
        EXPECT_EQ(alignment, 4);

        EXPECT_TRUE(image == expected);
        std::vector<uint8_t> uploaded(kTerrainTextureBytes);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, uploaded.data());
        EXPECT_TRUE(std::equal(uploaded.begin(), uploaded.end(), expected.begin(), expected.end()));
        const std::vector<uint8_t> raw = readBytes("img.raw");
        EXPECT_TRUE(std::equal(raw.begin(), raw.end(), expected.begin(), expected.end()));
    }
}

TEST_F(TextureGenerationGl, EachJobMakesANewNameAndLeavesTheEarlierOne) {
    test_support::ScratchDirectory scratch;
    const HeightField field = test_support::mountainField(32, 32);
    TextureBytes image;
    testing::internal::CaptureStdout();
    TerrainTextureJob first(field, TextureSampling(), image);
    first.finish();
    const uint8_t* pages = image.data();
    // The earlier name stays a texture: the display list of an earlier set-up binds it.
    TerrainTextureJob second(field, TextureSampling(), image);
    second.finish();
    testing::internal::GetCapturedStdout();
    EXPECT_NE(second.name(), first.name());
    EXPECT_TRUE(glIsTexture(first.name()));
    EXPECT_EQ(image.data(), pages);   // the caller's buffer is reused, not reallocated
}

TEST_F(TextureGenerationGl, ImgRawThatCannotBeWrittenIsReportedAndTheTextureStillUploaded) {
    test_support::ScratchDirectory scratch;
    ASSERT_EQ(mkdir("img.raw", 0755), 0);   // a directory in the file's place
    const HeightField field = test_support::mountainField(32, 32);
    TerrainTextureGenerator generator;
    addViewerLayers(generator);
    const TextureBytes expected = test_support::synthesized(generator, field);
    TextureBytes image;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    TerrainTextureJob job(field, TextureSampling(), image);
    job.finish();
    testing::internal::GetCapturedStdout();
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("img.raw"), std::string::npos) << errors;
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    std::vector<uint8_t> uploaded(kTerrainTextureBytes);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, uploaded.data());
    EXPECT_TRUE(std::equal(uploaded.begin(), uploaded.end(), expected.begin(), expected.end()));
}

}  // namespace
