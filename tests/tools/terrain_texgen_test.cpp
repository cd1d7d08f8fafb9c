// terrain-texgen as a whole process on named heightmaps: run from a folder without "textures/"
// (so the tiles come from the data folder beside the program, the build tree's), its texture
// against the literal rendering of the texel rule with the fitted steps, texel for texel; its
// output formats; its thread count; the full-density texture and its regions.
#include "image/png_heightmap.h"
#include "image/tga.h"
#include "terrain/height_field.h"
#include "texgen/synthesis.h"
#include "texgen/texture_pages.h"
#include "texgen/texture_layers.h"

#include "support/file_bytes.h"
#include "support/fixtures.h"
#include "support/literal_reference.h"
#include "support/png_builder.h"
#include "support/raster_builder.h"
#include "support/scratch_directory.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using png_test::Bytes;
using test_support::readFile;
using test_support::writeFile;

const std::string kTexgen = std::string(TERRAIN_BINARY_DIR) + "/terrain-texgen";
const std::string kBuildTextures = std::string(TERRAIN_BINARY_DIR) + "/textures/";

// Runs terrain-texgen with the arguments in the working directory, its standard output dropped;
// returns its exit status (-1 when it did not exit normally).
int runTexgen(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    std::string program = kTexgen;
    argv.push_back(&program[0]);
    std::vector<std::string> copies = arguments;
    for (std::string& argument : copies) argv.push_back(&argument[0]);
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        const int quiet = open("/dev/null", O_WRONLY);
        if (quiet >= 0) dup2(quiet, STDOUT_FILENO);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// A grey picture of synthetic mountains at the bit depth, top row first, as PNG samples; depth 16
// keeps detail below one 8-bit step, and truncateTo8 gives that picture cut to its top 8 bits.
struct Picture {
    int width, depth, bitDepth;
    std::vector<uint16_t> samples;   // top row first
};

Picture mountains(int width, int depth, int bitDepth) {
    const HeightField field = test_support::mountainField(width, depth);   // heights 0..40, row 0 first
    const double maximum = double((1u << bitDepth) - 1u);
    Picture picture{width, depth, bitDepth, {}};
    for (int row = depth - 1; row >= 0; --row)   // the field's last row is the picture's top
        for (int column = 0; column < width; ++column)
            picture.samples.push_back(uint16_t(std::lround(field.heights[size_t(row) * width + column] / 40.0 * maximum)));
    return picture;
}

Picture truncateTo8(const Picture& picture) {
    Picture truncated{picture.width, picture.depth, 8, {}};
    for (uint16_t sample : picture.samples) truncated.samples.push_back(uint16_t(sample >> 8));
    return truncated;
}

Bytes pngOf(const Picture& picture) {
    png_test::PngFixture fixture;
    fixture.width = uint32_t(picture.width);
    fixture.height = uint32_t(picture.depth);
    fixture.bitDepth = picture.bitDepth;
    fixture.samples = picture.samples;
    return png_test::encodeFixture(fixture);
}

// The field the picture stands for, made here from its samples: the picture's last row first,
// sample / (2^depth - 1), rescaled to 0..40.
HeightField fieldOf(const Picture& picture) {
    HeightField field;
    field.width = picture.width;
    field.depth = picture.depth;
    const double maximum = double((1u << picture.bitDepth) - 1u);
    for (int row = picture.depth - 1; row >= 0; --row)
        for (int column = 0; column < picture.width; ++column)
            field.heights.push_back(float(picture.samples[size_t(row) * picture.width + column] / maximum));
    testing::internal::CaptureStdout();
    scaleHeightField(field, 0.0f, 40.0f);
    testing::internal::GetCapturedStdout();
    return field;
}

// Texels of a raw texture that differ from the literal rule with the fitted steps of the field.
long literalMismatches(const Bytes& texture, const HeightField& field) {
    TerrainTextureGenerator generator;
    addViewerLayers(generator, kBuildTextures);
    const float stepX = float(field.width) / 1024.0f, stepY = float(field.depth) / 1024.0f;
    long mismatches = 0;
    for (int i = 0; i < kTerrainTextureSize; ++i) {
        for (int j = 0; j < kTerrainTextureSize; ++j) {
            const uint32_t expected =
                literal::texel(generator.layers(), field, 0.0f, 0.0f, stepX, stepY, i, j, kTextureLightDirection);
            const size_t at = (size_t(i) * kTerrainTextureSize + size_t(j)) * 3;
            const uint32_t got = uint32_t(texture[at]) | (uint32_t(texture[at + 1]) << 8) | (uint32_t(texture[at + 2]) << 16);
            mismatches += got != expected;
        }
    }
    return mismatches;
}

class TerrainTexgen : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(access(kTexgen.c_str(), X_OK), 0) << kTexgen;
        ASSERT_EQ(access((kBuildTextures + "steep.bmp").c_str(), R_OK), 0) << "no default tiles in the build";
        ASSERT_NE(access("textures", F_OK), 0);   // the scratch folder has none of its own
    }
    test_support::ScratchDirectory scratch;
};

// Odd sizes and 16 bits: the fitted texture of the literal rule, with the build tree's tiles; the
// 16-bit map's texture is not its 8-bit truncation's.
TEST_F(TerrainTexgen, NamedMapsGiveTheLiteralFittedTexture) {
    const Picture odd = mountains(200, 120, 8);
    const Picture fine = mountains(300, 170, 16);
    writeFile("odd.png", pngOf(odd));
    writeFile("fine.png", pngOf(fine));
    writeFile("fine-truncated.png", pngOf(truncateTo8(fine)));
    ASSERT_EQ(runTexgen({"odd.png", "odd.raw"}), 0);
    ASSERT_EQ(runTexgen({"fine.png", "fine.raw"}), 0);
    ASSERT_EQ(runTexgen({"fine-truncated.png", "fine-truncated.raw"}), 0);
    const Bytes oddTexture = readFile("odd.raw"), fineTexture = readFile("fine.raw");
    ASSERT_EQ(oddTexture.size(), kTerrainTextureBytes);
    ASSERT_EQ(fineTexture.size(), kTerrainTextureBytes);
    EXPECT_EQ(literalMismatches(oddTexture, fieldOf(odd)), 0);
    EXPECT_EQ(literalMismatches(fineTexture, fieldOf(fine)), 0);
    EXPECT_NE(readFile("fine-truncated.raw"), fineTexture);
}

// The RGB pixels of a PNG file, top row first, through libpng's simplified reader.
Bytes decodePngRgb(const Bytes& file, int& width, int& height) {
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) return {};
    image.format = PNG_FORMAT_RGB;
    Bytes pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return {};
    width = int(image.width);
    height = int(image.height);
    return pixels;
}

// The PNG and TGA outputs hold the raw texture with row 0 at the bottom; any thread count gives
// the same bytes.
TEST_F(TerrainTexgen, OutputFormatsAndThreadCounts) {
    writeFile("map.png", pngOf(mountains(200, 120, 16)));
    ASSERT_EQ(runTexgen({"map.png", "map.raw"}), 0);
    ASSERT_EQ(runTexgen({"--threads", "1", "map.png", "one.raw"}), 0);
    ASSERT_EQ(runTexgen({"map.png", "--threads", "7", "seven.raw"}), 0);
    ASSERT_EQ(runTexgen({"map.png", "map.PNG"}), 0);
    ASSERT_EQ(runTexgen({"map.png", "map.tga"}), 0);
    const Bytes raw = readFile("map.raw");
    ASSERT_EQ(raw.size(), kTerrainTextureBytes);
    EXPECT_EQ(readFile("one.raw"), raw);
    EXPECT_EQ(readFile("seven.raw"), raw);

    const size_t rowBytes = size_t(kTerrainTextureSize) * 3;
    Bytes bottomFirst;
    int width = 0, height = 0;
    const Bytes png = readFile("map.PNG");
    ASSERT_TRUE(hasPngSignature(png.data(), png.size()));
    const Bytes topFirst = decodePngRgb(png, width, height);
    ASSERT_EQ(width, kTerrainTextureSize);
    ASSERT_EQ(height, kTerrainTextureSize);
    for (size_t row = size_t(kTerrainTextureSize); row-- > 0;)
        bottomFirst.insert(bottomFirst.end(), topFirst.begin() + std::ptrdiff_t(row * rowBytes),
                           topFirst.begin() + std::ptrdiff_t((row + 1) * rowBytes));
    EXPECT_EQ(bottomFirst, raw);

    const std::unique_ptr<TgaImage> tga = loadTga("map.tga");
    ASSERT_EQ(tga->status, TgaStatus::Ok);
    EXPECT_EQ(tga->bitsPerPixel, 24);
    EXPECT_EQ(tga->pixels, raw);   // bottom row first, R, G, B: texture row 0 first

    // A file that cannot be used: status 1, nothing written.
    writeFile("cut.png", Bytes(png.begin(), png.begin() + 100));
    EXPECT_EQ(runTexgen({"cut.png", "cut.raw"}), 1);
    EXPECT_NE(access("cut.raw", F_OK), 0);
    EXPECT_EQ(runTexgen({"--threads", "0", "map.png"}), 2);
}

// Texels whose colour differs by more than a rounding's worth between two textures.
long differingTexels(const Bytes& a, const Bytes& b) {
    if (a.size() != b.size()) return long(kTerrainTextureSize) * kTerrainTextureSize;
    long count = 0;
    for (size_t k = 0; k < a.size(); k += 3) {
        const int difference = std::abs(int(a[k]) - int(b[k])) + std::abs(int(a[k + 1]) - int(b[k + 1])) +
                               std::abs(int(a[k + 2]) - int(b[k + 2]));
        if (difference > 6) ++count;
    }
    return count;
}

// Elevation data as terrain-texgen takes it: a UInt16 raster without a place beside the 16-bit
// PNG of the same samples (both rescaled to 0..40), and a UTM map at 10 m whose metres are 10
// times the 0..40 field's heights, so that at true scale it is drawn as that field and gets its
// texture; exaggerated, it is steeper and its texture changes.
TEST_F(TerrainTexgen, ElevationDataGetsTheTextureOfTheFieldItDraws) {
    const Picture fine = mountains(300, 170, 16);
    writeFile("fine.png", pngOf(fine));
    raster_test::RasterFixture raster;
    raster.columns = fine.width;
    raster.rows = fine.depth;
    raster.type = GDT_UInt16;
    raster.hasGeotransform = false;
    raster.epsg = 0;
    raster.samples.assign(fine.samples.begin(), fine.samples.end());
    ASSERT_TRUE(raster_test::writeRaster("fine.tif", "GTiff", raster));

    const Picture metres = mountains(256, 256, 16);
    raster_test::RasterFixture utm;
    utm.columns = metres.width;
    utm.rows = metres.depth;
    for (uint16_t sample : metres.samples) utm.samples.push_back(sample / 65535.0 * 400.0);
    ASSERT_TRUE(raster_test::writeRaster("utm.tif", "GTiff", utm));
    writeFile("utm.png", pngOf(metres));

    ASSERT_EQ(runTexgen({"fine.png", "fine-png.raw"}), 0);
    ASSERT_EQ(runTexgen({"fine.tif", "fine-tif.raw"}), 0);
    ASSERT_EQ(runTexgen({"utm.png", "utm-png.raw"}), 0);
    ASSERT_EQ(runTexgen({"utm.tif", "utm-tif.raw"}), 0);
    ASSERT_EQ(runTexgen({"--exaggeration", "3", "utm.tif", "utm-steep.raw"}), 0);
    EXPECT_LT(differingTexels(readFile("fine-png.raw"), readFile("fine-tif.raw")), 64);
    EXPECT_LT(differingTexels(readFile("utm-png.raw"), readFile("utm-tif.raw")), 64);
    EXPECT_GT(differingTexels(readFile("utm-png.raw"), readFile("utm-steep.raw")), 10000);
}

// --full-density: the whole virtual texture of an odd-sized map, as the pages' synthesis makes it
// on the field the tool reads; a region of it, as raw bytes and as a TGA; regions off the texture
// and a region without --full-density refused, nothing written.
TEST_F(TerrainTexgen, FullDensityWritesTheVirtualTextureOrARegionOfIt) {
    const Picture picture = mountains(150, 90, 16);
    writeFile("map.png", pngOf(picture));
    ASSERT_EQ(runTexgen({"--full-density", "map.png", "full.raw"}), 0);
    ASSERT_EQ(runTexgen({"map.png", "region.raw", "--full-density", "--threads", "3", "--region", "37", "11", "100",
                         "50"}),
              0);
    ASSERT_EQ(runTexgen({"--full-density", "--region", "37", "11", "100", "50", "map.png", "region.tga"}), 0);

    TerrainTextureGenerator generator;
    addViewerLayers(generator, kBuildTextures);
    const int width = 600, height = 360;
    Bytes expected(size_t(width) * height * 3);
    ASSERT_TRUE(synthesizeFullDensityRegion(expected.data(), generator, fieldOf(picture), 0, 0, width, height));
    const Bytes full = readFile("full.raw");
    EXPECT_EQ(full, expected);

    Bytes cut;
    for (int row = 11; row < 61; ++row)
        cut.insert(cut.end(), expected.begin() + std::ptrdiff_t((size_t(row) * width + 37) * 3),
                   expected.begin() + std::ptrdiff_t((size_t(row) * width + 137) * 3));
    EXPECT_EQ(readFile("region.raw"), cut);
    const std::unique_ptr<TgaImage> tga = loadTga("region.tga");
    ASSERT_EQ(tga->status, TgaStatus::Ok);
    EXPECT_EQ(tga->width, 100);
    EXPECT_EQ(tga->height, 50);
    EXPECT_EQ(tga->pixels, cut);

    struct Refused {
        std::vector<std::string> region;
        int status;
    };
    const Refused refused[] = {
        {{"--full-density", "--region", "500", "0", "101", "1"}, 1},   // one column past the right edge
        {{"--full-density", "--region", "0", "360", "1", "1"}, 1},     // below the last row
        {{"--full-density", "--region", "0", "0", "0", "1"}, 2},       // empty
        {{"--region", "0", "0", "1", "1"}, 2},                          // without --full-density
    };
    for (const Refused& c : refused) {
        std::vector<std::string> arguments = c.region;
        arguments.push_back("map.png");
        arguments.push_back("refused.raw");
        EXPECT_EQ(runTexgen(arguments), c.status) << c.region[2];
        EXPECT_NE(access("refused.raw", F_OK), 0);
    }
}

}  // namespace
