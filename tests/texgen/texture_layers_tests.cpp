// The layer records: colour scaling, tiles and their fallback, and the viewer's table.
#include "texgen/texture_layers.h"
#include "support/fixtures.h"
#include "support/scratch_directory.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <vector>

namespace {

// The eight rule numbers are all different, 1 to 8 in argument order, so two fields swapped on the
// way into the layer fail by value.
TEST(AddLayer, StoresTheColourOn0To1AndTheRuleInRecordOrder) {
    TerrainTextureGenerator generator;
    generator.addLayer(nullptr, 92, 255, 0, 1, 2, 3, 4, 5, 6, 7, 8);
    ASSERT_EQ(generator.layers().size(), 1u);
    const TextureLayer& layer = generator.layers()[0];
    EXPECT_EQ(layer.tile, nullptr);
    // The float comparison is exact, so the layer must hold the same quotient as 92.0f / 255.0f;
    // another route to the value, such as a multiplication by a rounded 1/255, could differ in the
    // last bit.
    EXPECT_EQ(layer.red, 92.0f / 255.0f);
    EXPECT_EQ(layer.green, 1.0f);
    EXPECT_EQ(layer.blue, 0.0f);
    // Arguments: band, height fade, slope band, slope fade, strength, orientation.
    EXPECT_EQ(layer.heightLow, 1);
    EXPECT_EQ(layer.heightHigh, 2);
    EXPECT_EQ(layer.heightFade, 3);
    EXPECT_EQ(layer.slopeLow, 4);
    EXPECT_EQ(layer.slopeHigh, 5);
    EXPECT_EQ(layer.slopeFade, 6);
    EXPECT_EQ(layer.orientationStrength, 7);
    EXPECT_EQ(layer.orientation, 8);
}

// Goes through four kinds of unusable tile: no such file, a malformed file, an image of zero width
// and one with too few bytes. Each must still give a layer, with a null tile, so that shading
// falls back on the rule's colour.
TEST(AddLayer, TilesThatCannotBeUsedLeaveTheFlatColour) {
    test_support::ScratchDirectory scratch;
    {
        std::FILE* file = std::fopen("broken.bmp", "wb");
        ASSERT_NE(file, nullptr);
        // The text opens with the BMP signature "BM" but is only 22 bytes long, less than the 54
        // bytes of the two headers, so a check of the signature alone would let it through.
        std::fputs("BM not really a bitmap", file);
        // Closing flushes the buffered text, so the file is complete before addLayer opens it by
        // name.
        std::fclose(file);
    }
    TerrainTextureGenerator generator;
    generator.addLayer("missing.bmp", 128, 32, 0, 0, 10, 1, 0, 90, 10, 0, 90);
    generator.addLayer("broken.bmp", 128, 32, 0, 0, 10, 1, 0, 90, 10, 0, 90);
    auto empty = std::make_unique<RgbImage>();
    // An image of 0 x 4 pixels needs no bytes at all, so comparing the byte count with the size
    // would not reject it; the dimension itself has to be checked.
    empty->sizeX = 0;
    empty->sizeY = 4;
    generator.addLayer({nullptr, 128, 32, 0, 0, 10, 1, 0, 90, 10, 0, 90}, std::move(empty));
    auto shortData = std::make_unique<RgbImage>();
    shortData->sizeX = 2;
    shortData->sizeY = 2;
    // 2 x 2 pixels of 3 bytes need 12, so the data is one byte short.
    shortData->data.resize(11);
    generator.addLayer({nullptr, 128, 32, 0, 0, 10, 1, 0, 90, 10, 0, 90}, std::move(shortData));
    for (const TextureLayer& layer : generator.layers()) EXPECT_EQ(layer.tile, nullptr);

    // Drawn in the flat colour 128/255, 32/255, 0 under the level-ground light.
    const uint32_t colour = generator.shadeTexel(5.0f, Vec3(0, 1, 0), 1, 1, kTextureLightDirection);
    // Red is in the low byte and green in the next. Both are dimmed by the same light: 86 of 128
    // and 21 of 32 are each about two thirds, and blue stays 0. The four layers share one colour
    // and one set of bands, and height 5 on level ground lies inside them.
    EXPECT_EQ(colour, 86u + 256u * 21u);
}

TEST(AddLayer, KeepsAnInMemoryTile) {
    TerrainTextureGenerator generator;
    auto tile = test_support::patternTile(3, 5, 1);
    // Taken before the move, which leaves the unique_ptr null. The generator must keep this very
    // object, not a copy, and prefer it to the path in the rule.
    const RgbImage* raw = tile.get();
    generator.addLayer({"unused.bmp", 0, 0, 0, 0, 1, 1, 0, 90, 10, 0, 90}, std::move(tile));
    EXPECT_EQ(generator.layers()[0].tile, raw);
}

// The viewer's table, written out here number by number so that a wrong value in the shared
// table cannot hide behind it; the generator must hold the same rules (flat colours here, where
// no tile is present).
TEST(ViewerLayers, SixRulesInOrderWithFlatColoursWhenNoTilesArePresent) {
    struct Row {
        const char* tilePath;
        float red, green, blue, heightLow, heightHigh, heightFade;
        float slopeLow, slopeHigh, slopeFade, strength, orientation;
    };
    const Row table[6] = {
        {nullptr, 255, 255, 255, 14, 32, 1, 0, 60, 10, -3, 90},
        {"textures/steep.bmp", 215, 184, 131, 1, 32, 1, 30, 90, 10, 0, 90},
        {"textures/rock.bmp", 128, 32, 0, 8, 13, 1, 0, 60, 10, -1, 90},
        {"textures/grass.bmp", 92, 192, 92, 2, 8, 1, 0, 10, 10, 0, 90},
        {nullptr, 255, 255, 255, 1, 2, 1, 0, 10, 10, 0, 90},
        {"textures/grass.bmp", 92, 92, 192, 0, 0, 1, 0, 90, 10, 0, 90},
    };
    // Stops the test here on a wrong count, since the loop below indexes the shared table up to 5.
    ASSERT_EQ(kViewerLayerRules.size(), 6u);
    for (int k = 0; k < 6; ++k) {
        SCOPED_TRACE(k + 1);
        const LayerRule& rule = kViewerLayerRules[k];
        const Row& row = table[k];
        if (row.tilePath == nullptr) {
            EXPECT_EQ(rule.tilePath, nullptr);
        } else {
            // Compares the text, because equal string literals in two places need not have the
            // same address.
            EXPECT_STREQ(rule.tilePath, row.tilePath);
        }
        // Both arrays list the fields in the same order, so the n in a failure message names the
        // field: 0 is red, 5 heightFade, 10 orientation. A new field has to go into both arrays
        // and into the loop's count of 11.
        const float ruleValues[] = {rule.red, rule.green, rule.blue, rule.heightLow, rule.heightHigh,
                                    rule.heightFade, rule.slopeLow, rule.slopeHigh, rule.slopeFade,
                                    rule.orientationStrength, rule.orientation};
        const float rowValues[] = {row.red, row.green, row.blue, row.heightLow, row.heightHigh, row.heightFade,
                                   row.slopeLow, row.slopeHigh, row.slopeFade, row.strength, row.orientation};
        for (int n = 0; n < 11; ++n) EXPECT_EQ(ruleValues[n], rowValues[n]) << "value " << n;
    }

    // From here on the working directory has no "textures/", so the four rules that name a file
    // must end up without a tile too.
    test_support::ScratchDirectory scratch;
    TerrainTextureGenerator generator;
    addViewerLayers(generator);
    ASSERT_EQ(generator.layers().size(), 6u);
    for (int k = 0; k < 6; ++k) {
        SCOPED_TRACE(k + 1);
        const TextureLayer& layer = generator.layers()[k];
        const Row& row = table[k];
        EXPECT_EQ(layer.tile, nullptr);
        // Only the colours are rescaled: the second row's red of 215 becomes about 0.843, while
        // heights, slopes and orientation are kept as written.
        EXPECT_EQ(layer.red, row.red / 255.0f);
        EXPECT_EQ(layer.green, row.green / 255.0f);
        EXPECT_EQ(layer.blue, row.blue / 255.0f);
        EXPECT_EQ(layer.heightLow, row.heightLow);
        EXPECT_EQ(layer.heightHigh, row.heightHigh);
        EXPECT_EQ(layer.heightFade, row.heightFade);
        EXPECT_EQ(layer.slopeLow, row.slopeLow);
        EXPECT_EQ(layer.slopeHigh, row.slopeHigh);
        EXPECT_EQ(layer.slopeFade, row.slopeFade);
        EXPECT_EQ(layer.orientationStrength, row.strength);
        EXPECT_EQ(layer.orientation, row.orientation);
    }
}

}  // namespace

namespace {

// A 24-bit uncompressed BMP of 2 x 2 pixels, all (r, g, b).
void writeSmallBmp(const char* path, uint8_t r, uint8_t g, uint8_t b) {
    // The sizes in the headers depend on each other: pixels start at 14 + 40 = 54, two rows of 6
    // colour bytes and 2 of padding make 16, and the whole file is 70 bytes. Numbers are stored
    // low byte first.
    std::vector<uint8_t> bytes = {'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,   // file header
                                  40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0,  // info header
                                  0, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                  0, 0, 0, 0, 0, 0, 0, 0};
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 2; ++column) {
            bytes.push_back(b);   // pixels are stored B, G, R
            bytes.push_back(g);
            bytes.push_back(r);
        }
        bytes.push_back(0);   // rows padded to 4 bytes
        bytes.push_back(0);
    }
    std::FILE* file = std::fopen(path, "wb");
    // A failed ASSERT returns from this helper only, not from the test that called it, and it
    // compiles only while the helper returns void.
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
    std::fclose(file);
}

TEST(ViewerLayers, LoadsTheTilesFromTexturesAndGrassTwice) {
    test_support::ScratchDirectory scratch;
    std::filesystem::create_directory("textures");
    writeSmallBmp("textures/steep.bmp", 10, 20, 30);
    writeSmallBmp("textures/grass.bmp", 40, 50, 60);
    TerrainTextureGenerator generator;
    addViewerLayers(generator);
    const std::vector<TextureLayer>& layers = generator.layers();
    ASSERT_EQ(layers.size(), 6u);
    EXPECT_EQ(layers[0].tile, nullptr);
    ASSERT_NE(layers[1].tile, nullptr);
    // 10 is the red given to writeSmallBmp, although the file stores blue first, so this also
    // shows that loading turns the pixels into R, G, B order.
    EXPECT_EQ(layers[1].tile->data[0], 10);
    EXPECT_EQ(layers[2].tile, nullptr);   // no rock.bmp: flat colour
    ASSERT_NE(layers[3].tile, nullptr);
    ASSERT_NE(layers[5].tile, nullptr);
    // Each rule owns an image of its own, even when two rules name the same file.
    EXPECT_NE(layers[3].tile, layers[5].tile);
    EXPECT_EQ(layers[5].tile->data[0], 40);
    EXPECT_EQ(layers[4].tile, nullptr);
}

// The tiles come from the folder given: its own tiles, none from "textures/" of the working
// directory; the default folder is the table's own paths.
TEST(ViewerLayers, ReadsTheTilesFromTheFolderGiven) {
    EXPECT_EQ(viewerTilePath(kViewerLayerRules[1], kDefaultTexturesFolder), "textures/steep.bmp");
    EXPECT_EQ(viewerTilePath(kViewerLayerRules[1], "/opt/ht/share/heightmapped-terrain/textures/"),
              "/opt/ht/share/heightmapped-terrain/textures/steep.bmp");
    EXPECT_EQ(viewerTilePath(kViewerLayerRules[0], "/any/"), "");
    // A path that does not start with the default folder is left alone, whatever folder is given.
    const LayerRule elsewhere = {"tiles/moss.bmp", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(viewerTilePath(elsewhere, "/any/"), "tiles/moss.bmp");

    test_support::ScratchDirectory scratch;
    std::filesystem::create_directories("textures");
    std::filesystem::create_directories("data/textures");
    // The two rock tiles differ in colour, so a first byte of 70 rather than 1 tells which folder
    // was read.
    writeSmallBmp("textures/rock.bmp", 1, 2, 3);
    writeSmallBmp("data/textures/rock.bmp", 70, 80, 90);
    writeSmallBmp("data/textures/grass.bmp", 100, 110, 120);
    TerrainTextureGenerator generator;
    // The folder is passed with its closing slash, as in the viewerTilePath calls above.
    addViewerLayers(generator, scratch.path() + "/data/textures/");
    const std::vector<TextureLayer>& layers = generator.layers();
    ASSERT_EQ(layers.size(), 6u);
    EXPECT_EQ(layers[1].tile, nullptr);   // no steep.bmp in the folder
    ASSERT_NE(layers[2].tile, nullptr);
    EXPECT_EQ(layers[2].tile->data[0], 70);
    ASSERT_NE(layers[3].tile, nullptr);
    ASSERT_NE(layers[5].tile, nullptr);
    EXPECT_EQ(layers[5].tile->data[0], 100);
}

}  // namespace
