// A PNG heightmap and a bottom-up TGA of the same picture give the same height field: the PNG
// decoder's heights and colours against the TGA path of loadHeightmap, bit for bit, for every
// colour type that has a TGA counterpart.
#include "image/png_heightmap.h"
#include "terrain/height_field.h"
#include "terrain/heightmap_file.h"

#include "support/png_builder.h"
#include "support/tga_builder.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

using png_test::PngFixture;
using Rgba = std::array<uint8_t, 4>;

constexpr uint32_t kWidth = 16;
constexpr uint32_t kHeight = 32;

// Deterministic scramble, so the picture has structure in every channel.
uint8_t scrambled(uint32_t& state) {
    state = state * 1103515245u + 12345u;
    return uint8_t(state >> 16);
}

// 16 x 32 pixels, top row first: the upper half runs through all 256 neutral greys (67 of which
// the TGA greyscale rule truncates one level down), the lower half has scrambled colours; alpha
// is scrambled throughout.
std::vector<Rgba> testPicture() {
    std::vector<Rgba> pixels(kWidth * kHeight);
    uint32_t state = 99;
    for (size_t i = 0; i < pixels.size(); ++i) {
        const uint8_t alpha = scrambled(state);
        if (i < 256) {
            pixels[i] = {uint8_t(i), uint8_t(i), uint8_t(i), alpha};
        } else {
            pixels[i] = {scrambled(state), scrambled(state), scrambled(state), alpha};
        }
    }
    return pixels;
}

// The TGA file bytes of a picture: rows bottom first, B, G, R (, A) per pixel, or the R byte alone.
std::vector<uint8_t> tgaPixels(const std::vector<Rgba>& picture, int bitsPerPixel) {
    std::vector<uint8_t> stored;
    for (uint32_t row = kHeight; row-- > 0;) {
        for (uint32_t column = 0; column < kWidth; ++column) {
            const Rgba& p = picture[row * kWidth + column];
            if (bitsPerPixel == 8) {
                stored.push_back(p[0]);
                continue;
            }
            stored.insert(stored.end(), {p[2], p[1], p[0]});
            if (bitsPerPixel == 32) stored.push_back(p[3]);
        }
    }
    return stored;
}

PngFixture pngOf(const std::vector<Rgba>& picture, int colourType, int bitDepth) {
    PngFixture fixture;
    fixture.width = kWidth;
    fixture.height = kHeight;
    fixture.colourType = colourType;
    fixture.bitDepth = bitDepth;
    const unsigned scale = bitDepth == 16 ? 257u : 1u;
    for (const Rgba& p : picture) {
        switch (colourType) {
            case PNG_COLOR_TYPE_GRAY: fixture.samples.push_back(uint16_t(p[0] * scale)); break;
            case PNG_COLOR_TYPE_GRAY_ALPHA: fixture.samples.insert(fixture.samples.end(), {uint16_t(p[0] * scale), uint16_t(p[3] * scale)}); break;
            case PNG_COLOR_TYPE_RGB: fixture.samples.insert(fixture.samples.end(), {p[0], p[1], p[2]}); break;
            default: fixture.samples.insert(fixture.samples.end(), {p[0], p[1], p[2], p[3]}); break;
        }
    }
    return fixture;
}

// A palette picture of the given depth and its expanded colours: scrambled indices into a palette
// whose first entries are greys; alphaEntries tRNS entries (the rest opaque).
void palettePicture(int bitDepth, size_t alphaEntries, PngFixture& fixture, std::vector<Rgba>& picture) {
    const size_t entries = size_t(1) << bitDepth;
    uint32_t state = 7;
    fixture = PngFixture();
    fixture.width = kWidth;
    fixture.height = kHeight;
    fixture.colourType = PNG_COLOR_TYPE_PALETTE;
    fixture.bitDepth = bitDepth;
    for (size_t n = 0; n < entries; ++n) {
        const bool grey = n < entries / 2;
        const uint8_t level = uint8_t(n * 255 / (entries - 1));
        fixture.palette.push_back(grey ? png_color{level, level, level}
                                       : png_color{scrambled(state), scrambled(state), scrambled(state)});
        if (n < alphaEntries) fixture.paletteAlpha.push_back(scrambled(state));
    }
    picture.assign(kWidth * kHeight, Rgba());
    for (size_t i = 0; i < picture.size(); ++i) {
        const size_t index = i < entries ? i : scrambled(state) % entries;
        fixture.samples.push_back(uint16_t(index));
        const png_color& c = fixture.palette[index];
        picture[i] = {c.red, c.green, c.blue, index < alphaEntries ? fixture.paletteAlpha[index] : uint8_t(255)};
    }
}

struct AgreementCase {
    std::string name;
    PngFixture png;
    int tgaBits;  // 8: the R byte as grey, 24: R, G, B, 32: R, G, B, A
    std::vector<Rgba> picture;
};

TEST(PngTgaAgreement, SamePictureGivesTheSameField) {
    const std::vector<Rgba> picture = testPicture();
    std::vector<Rgba> opaque = picture;
    for (Rgba& p : opaque) p[3] = 255;
    std::vector<Rgba> greyAlpha = picture;
    for (Rgba& p : greyAlpha) p[1] = p[2] = p[0];

    std::vector<AgreementCase> cases = {
        {"grey8", pngOf(picture, PNG_COLOR_TYPE_GRAY, 8), 8, picture},
        {"grey16 of 8-bit values x 257", pngOf(picture, PNG_COLOR_TYPE_GRAY, 16), 8, picture},
        {"rgb8", pngOf(picture, PNG_COLOR_TYPE_RGB, 8), 24, picture},
        {"rgba8", pngOf(picture, PNG_COLOR_TYPE_RGB_ALPHA, 8), 32, picture},
        {"rgba8 opaque", pngOf(opaque, PNG_COLOR_TYPE_RGB_ALPHA, 8), 24, opaque},
        {"grey+alpha8", pngOf(greyAlpha, PNG_COLOR_TYPE_GRAY_ALPHA, 8), 32, greyAlpha},
        {"grey+alpha16 of 8-bit values x 257", pngOf(greyAlpha, PNG_COLOR_TYPE_GRAY_ALPHA, 16), 32, greyAlpha},
    };
    AgreementCase interlaced = cases[3];
    interlaced.name = "rgba8 interlaced";
    interlaced.png.interlaced = true;
    cases.push_back(interlaced);
    for (int bitDepth : {4, 8}) {
        for (size_t alphaEntries : {size_t(0), size_t(5)}) {
            AgreementCase c;
            c.name = "palette" + std::to_string(bitDepth) + (alphaEntries ? " tRNS" : "");
            palettePicture(bitDepth, alphaEntries, c.png, c.picture);
            c.tgaBits = alphaEntries ? 32 : 24;
            cases.push_back(c);
        }
    }

    for (const AgreementCase& c : cases) {
        SCOPED_TRACE(c.name);
        const int imageType = c.tgaBits == 8 ? 3 : 2;
        const std::string tgaPath =
            test_support::writeTgaFixture("agreement", imageType, c.tgaBits, int(kWidth), int(kHeight), tgaPixels(c.picture, c.tgaBits));
        HeightField fromTga;
        ASSERT_EQ(loadHeightmap(tgaPath.c_str(), fromTga), HeightmapStatus::Ok);

        const std::vector<uint8_t> file = png_test::encodeFixture(c.png);
        ASSERT_FALSE(file.empty());
        DecodedHeightmap fromPng;
        ASSERT_EQ(decodePngHeightmap(file.data(), file.size(), fromPng), HeightmapStatus::Ok);

        EXPECT_EQ(fromPng.width, fromTga.width);
        EXPECT_EQ(fromPng.depth, fromTga.depth);
        EXPECT_EQ(fromPng.heights, fromTga.heights);
        EXPECT_EQ(fromPng.colours, fromTga.colours);
        EXPECT_EQ(fromPng.colours.empty(), c.tgaBits != 32);
    }
}

}  // namespace
