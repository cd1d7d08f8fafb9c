// Layer weights, the blend and the light factor of one texel, and the tile wrap-around.
#include "texgen/texel_shading.h"
#include "texgen/texture_layers.h"
#include "support/fixtures.h"
#include "support/scratch_directory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Bands of one layer, in the order addLayer takes them after the colour. The cases below fill it
// by position, so reordering these fields would silently change every rule. Slopes and orientation
// are in degrees.
struct Rule {
    float heightLow, heightHigh, heightFade, slopeLow, slopeHigh, slopeFade, orientationStrength, orientation;
};

// Runs a rule through addLayer and prepareLayer, so the weight tests use the same prepared values
// as shading does. The layer is white and untiled because neither colour nor tile enters a weight.
PreparedLayer preparedRule(const Rule& rule) {
    TerrainTextureGenerator generator;
    generator.addLayer(nullptr, 255, 255, 255, rule.heightLow, rule.heightHigh, rule.heightFade, rule.slopeLow,
                       rule.slopeHigh, rule.slopeFade, rule.orientationStrength, rule.orientation);
    return prepareLayer(generator.layers()[0]);
}

// The band parameters of a layer of the viewer's table (layer 1 is kViewerLayerRules[0]).
constexpr Rule viewerLayer(int layer) {
    // Layer numbers start at 1. The constants below are constexpr, so a number outside the table
    // fails to compile instead of reading past it.
    const LayerRule& r = kViewerLayerRules[size_t(layer - 1)];
    return {r.heightLow, r.heightHigh, r.heightFade, r.slopeLow, r.slopeHigh, r.slopeFade, r.orientationStrength,
            r.orientation};
}
constexpr Rule kViewerLayer1 = viewerLayer(1);
constexpr Rule kViewerLayer2 = viewerLayer(2);
constexpr Rule kViewerLayer3 = viewerLayer(3);
constexpr Rule kViewerLayer6 = viewerLayer(6);

const Vec3 kLevel(0.0f, 1.0f, 0.0f);
const Vec3 kSlope37(0.6f, 0.8f, 0.0f);   // orientation factor 4/3 with an orientation of 90 degrees

// One call of layerWeight and its expected result. "Applies" and the weight are separate: a layer
// exactly at the end of its fade applies with weight 0, while one float further out it does not
// apply.
struct WeightCase {
    const char* name;
    Rule rule;
    float height;
    Vec3 normal;
    bool applies;
    float weight;     // when it applies
    float tolerance;  // 0: exact
};

// The fades are linear. Layer 1 shifted to 10..28 with fade 1 gives (9.5 - 9) / 1 = 0.5 at height
// 9.5. Slopes fade in cosines: layer 2 on level ground gives (0.8660254 + 0.1736482 - 1) /
// 0.1736482 = 0.22847. The figures in the threshold names are x² + z² of the normal, for example 2
// x 0.0028² = 0.00001568.
TEST(LayerWeight, CasesOfTheBandsAndFades) {
    // 33, the last height the 0..32 band reaches. Its neighbouring float, from nextafter, must
    // already be outside.
    const float hiPlusFade = 32.0f + 1.0f;
    const std::vector<WeightCase> cases = {
        {"layer 2 on level ground: slope fade only", kViewerLayer2, 5.0f, kLevel, true, 0.2284715f, 1e-7f},
        {"layer 6 has slope factor 1 for an upward normal", kViewerLayer6, 0.0f, kSlope37, true, 1.0f, 0},
        {"layer 6 on level ground", kViewerLayer6, 0.0f, kLevel, true, 1.0f, 0},
        // Orientation factor 4/3: layer 1 moves to 10..28, layer 3 to 6.6666667..11.666667.
        {"layer 1 shifted, inside the band", kViewerLayer1, 10.5f, kSlope37, true, 1.0f, 0},
        {"layer 1 shifted, half into the lower fade", kViewerLayer1, 9.5f, kSlope37, true, 0.5f, 2e-6f},
        {"layer 1 shifted, half into the upper fade", kViewerLayer1, 28.5f, kSlope37, true, 0.5f, 2e-6f},
        {"layer 1 shifted, below the fade", kViewerLayer1, 8.9f, kSlope37, false, 0, 0},
        {"layer 3 shifted, lower fade", kViewerLayer3, 6.1666667f, kSlope37, true, 0.5f, 2e-6f},
        {"layer 3 shifted, upper fade", kViewerLayer3, 12.5f, kSlope37, true, 1.0f / 6.0f, 2e-6f},
        {"layer 3 shifted, above the fade", kViewerLayer3, 12.7f, kSlope37, false, 0, 0},
        {"layer 1 unshifted on level ground, out of reach", kViewerLayer1, 10.0f, kLevel, false, 0, 0},
        // Just above the threshold the factor is about 252.5 and the band drops far below.
        {"threshold: 0.00001568 shifts", kViewerLayer1, 20.0f, Vec3(0.0028f, 0.99999f, 0.0028f), false, 0, 0},
        {"threshold: 0.000008 does not", kViewerLayer1, 20.0f, Vec3(0.002f, 0.999996f, 0.002f), true, 1.0f, 0},
        {"height at hi + fade: weight 0", {0, 32, 1, 0, 90, 10, 0, 90}, hiPlusFade, kLevel, true, 0.0f, 0},
        {"height just above hi + fade", {0, 32, 1, 0, 90, 10, 0, 90}, std::nextafter(hiPlusFade, 40.0f), kLevel,
         false, 0, 0},
        {"height at lo - fade: weight 0", {4, 8, 2, 0, 90, 10, 0, 90}, 2.0f, kLevel, true, 0.0f, 0},
        {"fade 0 at lo", {2, 8, 0, 0, 90, 10, 0, 90}, 2.0f, kLevel, true, 1.0f, 0},
        {"fade 0 at hi", {2, 8, 0, 0, 90, 10, 0, 90}, 8.0f, kLevel, true, 1.0f, 0},
        {"fade 0 just above hi", {2, 8, 0, 0, 90, 10, 0, 90}, std::nextafter(8.0f, 9.0f), kLevel, false, 0, 0},
        {"fade 0 just below lo", {2, 8, 0, 0, 90, 10, 0, 90}, std::nextafter(2.0f, 0.0f), kLevel, false, 0, 0},
        {"slope band 0..10 on a 37 degree slope", {0, 10, 1, 0, 10, 10, 0, 90}, 5.0f, kSlope37, false, 0, 0},
    };
    for (const WeightCase& c : cases) {
        SCOPED_TRACE(c.name);
        const PreparedLayer layer = preparedRule(c.rule);
        // A value no case expects, so a call that returns true without setting the weight fails
        // the comparison.
        float weight = -2.0f;
        const bool applies = layerWeight(layer, c.height, c.normal, orientationShift(c.normal), weight);
        ASSERT_EQ(applies, c.applies);
        // The weight has no expected value when the layer does not apply.
        if (!applies) continue;
        if (c.tolerance == 0.0f)
            EXPECT_EQ(weight, c.weight);
        else
            EXPECT_NEAR(weight, c.weight, c.tolerance);
    }
}

// Height 5 lies well inside 0..10, so only the slope decides. The sweep crosses all three zones of
// the band: full weight up to 60 degrees, a fade until the cosine drops below 0.5 - 0.1736 =
// 0.3264 (about 71 degrees), and nothing beyond.
TEST(LayerWeight, SlopeEdgesInEitherOrderGiveTheSameWeights) {
    const PreparedLayer forward = preparedRule({0, 10, 1, 0, 60, 10, 0, 90});
    const PreparedLayer backward = preparedRule({0, 10, 1, 60, 0, 10, 0, 90});
    // Steps of 0.5 are exact in float, so the loop does reach 90.
    for (float slope = 0.0f; slope <= 90.0f; slope += 0.5f) {
        const float radians = slope * 3.14159265f / 180.0f;
        // A unit normal whose y is the cosine of the slope, which is what the slope band is
        // compared with.
        const Vec3 normal(std::sin(radians), std::cos(radians), 0.0f);
        float a = -1.0f, b = -1.0f;
        const bool appliesA = layerWeight(forward, 5.0f, normal, orientationShift(normal), a);
        const bool appliesB = layerWeight(backward, 5.0f, normal, orientationShift(normal), b);
        ASSERT_EQ(appliesA, appliesB) << slope;
        if (appliesA) {
            EXPECT_EQ(a, b) << slope;
        }
    }
}

// Exact comparisons, because a different rounding of the angles would change texels. The cosine
// falls as the slope grows, so the steep edge gives the minimum and the flat edge the maximum. The
// steep edge's angle is just short of a right angle in float, hence a tiny positive cosine instead
// of 0.
TEST(LayerWeight, PreparedAnglesAreTheRoundedFloats) {
    const PreparedLayer layer = preparedRule(kViewerLayer2);
    EXPECT_EQ(layer.slopeFadeWidth, 0.17364822f);
    EXPECT_EQ(layer.slopeCosineMin, 7.54979013e-08f);   // cos of the float nearest 1.57079628
    EXPECT_EQ(layer.slopeCosineMax, 0.866025448f);
    EXPECT_EQ(layer.orientationCosine, 7.54979013e-08f);
    EXPECT_EQ(layer.orientationSine, 1.0f);
}

// One texel shaded by a list of untiled layers. Each inner list needs all 11 values, since the
// test indexes up to a[10] without checking the size.
struct ShadeCase {
    const char* name;
    std::vector<std::vector<float>> layers;   // addLayer arguments after the tile path
    float height;
    Vec3 normal;
    uint8_t red, green, blue;
};

// The light factor is 0.1 ambient plus the cosine towards the light, and the result is truncated:
// 255 x 0.67735 = 172.7 gives 172, and 255 x 0.1 = 25.5 gives 25. In the last case the exact
// result is only about 0.00001 below 101, so the order of the float sums decides between 100 and
// 101.
TEST(ShadeTexel, CasesOfTheBlendAndLight) {
    // 1 / sqrt(3), the component of a unit vector along the diagonal; (n, n, n) points straight
    // against the light.
    const float n = 0.57735026f;
    const std::vector<ShadeCase> cases = {
        {"level ground, white: light factor 0.67735028", {{255, 255, 255, 0, 10, 1, 0, 90, 10, 0, 90}}, 5.0f,
         kLevel, 172, 172, 172},
        {"facing the light, white saturates", {{255, 255, 255, 0, 10, 1, 0, 90, 10, 0, 90}}, 5.0f, Vec3(n, n, n),
         255, 255, 255},
        {"facing the light, half grey", {{127.5f, 127.5f, 127.5f, 0, 10, 1, 0, 90, 10, 0, 90}}, 5.0f,
         Vec3(n, n, n), 140, 140, 140},
        {"facing away: ambient only", {{255, 255, 255, 0, 10, 1, 0, 90, 10, 0, 90}}, 5.0f, Vec3(-n, n, -n), 25,
         25, 25},
        // Weights 1 and 0.5: (P1 + 0.5 P2) / 1.5 before the light.
        {"two layers, weights 1 and 0.5",
         {{255, 0, 0, 0, 10, 1, 0, 90, 10, 0, 90}, {0, 255, 102, 0, 4.5f, 1, 0, 90, 10, 0, 90}}, 5.0f, kLevel, 115,
         57, 23},
        {"only a weight-0 layer applies: black",
         {{255, 255, 255, 0, 4, 1, 0, 90, 10, 0, 90}}, 5.0f, kLevel, 0, 0, 0},
        {"no layer applies: black", {{255, 255, 255, 20, 30, 1, 0, 90, 10, 0, 90}}, 5.0f, Vec3(n, n, n), 0, 0, 0},
        // Three weights whose blend rounds to 100 summed from the last layer back to the first,
        // and to 101 the other way round.
        {"the blend runs from the last layer to the first",
         {{113, 113, 113, 0, 1, 6, 0, 90, 10, 0, 90},
          {123, 123, 123, 0, 1, 5, 0, 90, 10, 0, 90},
          {212, 212, 212, 0, 1, 5, 0, 90, 10, 0, 90}},
         1.5f, kLevel, 100, 100, 100},
    };
    for (const ShadeCase& c : cases) {
        SCOPED_TRACE(c.name);
        TerrainTextureGenerator generator;
        for (const std::vector<float>& a : c.layers)
            generator.addLayer(nullptr, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9], a[10]);
        // The position (3, 7) has no effect here, because only a tile is looked up by position.
        const uint32_t colour = generator.shadeTexel(c.height, c.normal, 3.0f, 7.0f, kTextureLightDirection);
        // Red is in the lowest byte, then green and blue; the top byte stays 0.
        EXPECT_EQ(colour & 0xFFu, c.red);
        EXPECT_EQ((colour >> 8) & 0xFFu, c.green);
        EXPECT_EQ((colour >> 16) & 0xFFu, c.blue);
        EXPECT_EQ(colour >> 24, 0u);
    }
}

// The single lit pixel tells truncation from rounding: 5.75 rounded to 6 would read column 2, and
// 3.5 rounded to 4 would read row 0, both black.
TEST(ShadeTexel, ReadsTheTileAtTheTruncatedCoordinates) {
    auto tile = std::make_unique<RgbImage>();
    tile->sizeX = 4;
    tile->sizeY = 2;
    tile->data.assign(4 * 2 * 3, 0);
    // Pixel (column 1, row 1) = (255, 0, 255); every other pixel black.
    tile->data[(1 * 4 + 1) * 3 + 0] = 255;
    tile->data[(1 * 4 + 1) * 3 + 2] = 255;
    TerrainTextureGenerator generator;
    // The flat colour is green, so a layer that ignored its tile would show up in the middle byte.
    // The generator takes over the tile, so its pixels are filled in before this call.
    generator.addLayer({nullptr, 0, 255, 0, 0, 10, 1, 0, 90, 10, 0, 90}, std::move(tile));
    // x = 5.75 -> X = 5 -> column 1; y = 3.5 -> Y = 3 -> row 1.
    EXPECT_EQ(generator.shadeTexel(5.0f, kLevel, 5.75f, 3.5f, kTextureLightDirection), 172u + 65536u * 172u);
    // X = 6 is column 2, a black pixel: the tile's black replaces the flat green.
    EXPECT_EQ(generator.shadeTexel(5.0f, kLevel, 6.0f, 3.5f, kTextureLightDirection), 0u);
}

// Coordinates wrap to 0..255 for negative values too: -257 + 2 x 256 = 255, where a plain % would
// give -1 and index before the row.
TEST(SampleTile, WrapsBothCoordinates) {
    auto tile = test_support::patternTile(256, 256, 9);
    const auto expectPixel = [&](int X, int Y, int column, int row) {
        // Outside the 0..1 range of a sampled colour, so a channel left unwritten is noticed.
        float red = -1, green = -1, blue = -1;
        sampleTile(tile.get(), X, Y, red, green, blue);
        const uint8_t* pixel = &tile->data[(size_t(row) * 256 + column) * 3];
        EXPECT_EQ(red, pixel[0] / 255.0f) << X << "," << Y;
        EXPECT_EQ(green, pixel[1] / 255.0f) << X << "," << Y;
        EXPECT_EQ(blue, pixel[2] / 255.0f) << X << "," << Y;
    };
    expectPixel(256, 3, 0, 3);
    expectPixel(255, 511, 255, 255);
    expectPixel(-1, -257, 255, 255);

    // A null tile or an image without pixels must leave the caller's colour as it was, which is
    // how an untiled layer keeps its flat colour. Three different values also reveal swapped
    // channels.
    float red = 0.25f, green = 0.5f, blue = 0.75f;
    sampleTile(nullptr, 1, 1, red, green, blue);
    RgbImage empty;
    sampleTile(&empty, 1, 1, red, green, blue);
    EXPECT_EQ(red, 0.25f);
    EXPECT_EQ(green, 0.5f);
    EXPECT_EQ(blue, 0.75f);
}

}  // namespace
