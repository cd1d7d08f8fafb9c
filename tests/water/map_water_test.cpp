// A named map's water: ripples sized to the map's heights and extent, the fine patch around the
// eye cut to the map, the flat rest, no step at the patch's rim and no rings.
#include "water/map_water.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace {

TEST(MapWater, RipplesInProportionToTheMap) {
    struct Case {
        int width, depth;
        float low, high;
        float amplitude, length, cell;
    };
    const Case cases[] = {
        {256, 256, 0.0f, 40.0f, 2.0f, 31.875f, 4.0f},         // the default map's 2 of 40, rings 32 apart
        {256, 256, 0.0f, 9.3f, 0.465f, 31.875f, 4.0f},        // a DEM rescaled to 0..9.3: 5 % of its range
        {4096, 4096, 0.0f, 1000.0f, 50.0f, 511.875f, 4.0f},
        {1024, 200, -50.0f, 950.0f, 50.0f, 127.875f, 4.0f},   // the longer side decides
        {65, 17, 0.0f, 40.0f, 2.0f, 8.0f, 2.0f},              // short ripples: finer cells
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.depth));
        const WaterPlacement placement = fittedWaterPlacement(c.width, c.depth, c.low, c.high, 0.25f);
        EXPECT_TRUE(placement.fittedToMap);
        EXPECT_EQ(placement.extentX, float(c.width - 1));
        EXPECT_EQ(placement.extentZ, float(c.depth - 1));
        EXPECT_FLOAT_EQ(placement.rippleAmplitude, c.amplitude);
        EXPECT_FLOAT_EQ(placement.rippleLength, c.length);
        EXPECT_FLOAT_EQ(mapWaterCellSize(placement), c.cell);
    }
    // The default scene's sheet is the 64 x 64 grid, not this one.
    EXPECT_FALSE(WaterPlacement().fittedToMap);
    std::vector<WaterVertex> vertices(3);
    mapWaterVertices(WaterPlacement(), 0.0f, 0.0f, 0.0f, vertices);
    EXPECT_TRUE(vertices.empty());
}

double triangleArea(const WaterVertex* v) {
    return std::fabs(double(v[1].x - v[0].x) * double(v[2].z - v[0].z) -
                     double(v[2].x - v[0].x) * double(v[1].z - v[0].z)) / 2.0;
}

// For an eye inside, at the corner of and far beyond a map: the triangles cover the map exactly
// (their areas add up to it, none reaches outside), the heights stay within the amplitude, the
// image coordinates follow the world, and the patch's points lie 4 units apart on the cell grid.
TEST(MapWater, SheetCoversTheMapFineAroundTheEye) {
    const WaterPlacement placement = fittedWaterPlacement(4096, 2049, 0.0f, 1000.0f, 0.25f);
    const float x0 = placement.originX, z0 = placement.originZ;
    const float x1 = x0 + placement.extentX, z1 = z0 + placement.extentZ;
    struct Case {
        float eyeX, eyeZ;
        bool patch;   // some of the patch lies on the map
    };
    const Case cases[] = {
        {10.3f, -20.7f, true},
        {x0 + 1.0f, z1 - 1.0f, true},
        {x1 + 100.0f, z0 - 100.0f, true},    // the patch's corner still reaches over the map
        {x1 + 1000.0f, 0.0f, false},
    };
    std::vector<WaterVertex> vertices;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.eyeX) + ", " + std::to_string(c.eyeZ));
        mapWaterVertices(placement, 1.7f, c.eyeX, c.eyeZ, vertices);
        ASSERT_EQ(vertices.size() % 3, 0u);
        double area = 0.0;
        std::set<float> rippledX;
        for (size_t k = 0; k < vertices.size(); k += 3) area += triangleArea(&vertices[k]);
        for (const WaterVertex& v : vertices) {
            ASSERT_GE(v.x, x0);
            ASSERT_LE(v.x, x1);
            ASSERT_GE(v.z, z0);
            ASSERT_LE(v.z, z1);
            ASSERT_LE(std::fabs(v.y), placement.rippleAmplitude);
            ASSERT_EQ(v.s, v.x / kMapWaterImageSize);
            ASSERT_EQ(v.t, v.z / kMapWaterImageSize);
            if (v.y != 0.0f) rippledX.insert(v.x);
        }
        EXPECT_NEAR(area, double(placement.extentX) * double(placement.extentZ), 1.0);
        EXPECT_EQ(!rippledX.empty(), c.patch);
        if (c.patch && c.eyeX < x1) {
            // Neighbouring rippled columns are one cell apart, on the cell grid.
            float previous = *rippledX.begin();
            for (float x : rippledX) {
                EXPECT_EQ(std::fmod(x, 4.0f), 0.0f) << x;
                if (x != previous) {
                    EXPECT_EQ(x - previous, 4.0f);
                }
                previous = x;
            }
            EXPECT_GT(rippledX.size(), 24u);
        }
    }
    // The whole map in one view, eye anywhere: a few thousand vertices, never the map's millions.
    mapWaterVertices(placement, 0.0f, 0.0f, 0.0f, vertices);
    EXPECT_LE(vertices.size(), size_t(kMapWaterPatchCells) * kMapWaterPatchCells * 6 + 24);
}

// The rim of the patch lies on the level, where the flat sheet takes over; inside, the full
// ripple; in between, a ramp.
TEST(MapWater, PatchFadesToTheLevelAtItsRim) {
    struct Case {
        float x, z, fade;
    };
    const Case cases[] = {
        {0.0f, 0.0f, 1.0f}, {64.0f, -64.0f, 1.0f}, {96.0f, 0.0f, 0.5f}, {0.0f, -112.0f, 0.25f},
        {128.0f, 5.0f, 0.0f}, {-128.0f, -128.0f, 0.0f}, {500.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.z));
        EXPECT_EQ(mapWaterFade(0.0f, 0.0f, 128.0f, c.x, c.z), c.fade);
    }
    const WaterPlacement placement = fittedWaterPlacement(1024, 1024, 0.0f, 400.0f, 0.25f);
    std::vector<WaterVertex> vertices;
    mapWaterVertices(placement, 0.3f, 1.0f, 1.0f, vertices);
    for (const WaterVertex& v : vertices) {
        if (std::fabs(v.x) >= 128.0f || std::fabs(v.z) >= 128.0f) {
            ASSERT_EQ(v.y, 0.0f) << v.x << ", " << v.z;
        }
    }
}

// Crossing plane waves: the crests reach most of the amplitude and move with the phase, and along a
// circle around any point the height varies by much of the amplitude (a ring would keep it
// constant), so there are none.
TEST(MapWater, RipplesCrossWithoutRings) {
    const WaterPlacement placement = fittedWaterPlacement(256, 256, 0.0f, 40.0f, 0.25f);
    const float amplitude = placement.rippleAmplitude;
    float highest = 0.0f;
    for (int k = 0; k < 400; ++k) {
        const float height = mapWaterRipple(placement, 0.0f, float(k % 20) * 1.7f, float(k / 20) * 1.3f);
        EXPECT_LE(std::fabs(height), amplitude);
        highest = std::fmax(highest, std::fabs(height));
    }
    EXPECT_GT(highest, 0.8f * amplitude);
    EXPECT_NE(mapWaterRipple(placement, 0.0f, 3.0f, 4.0f), mapWaterRipple(placement, 0.5f, 3.0f, 4.0f));
    const float centres[][2] = {{0.0f, 0.0f}, {40.0f, -25.0f}};
    for (const auto& centre : centres) {
        for (float radius : {8.0f, 16.0f, 24.0f, 32.0f}) {
            float low = amplitude, high = -amplitude;
            for (int a = 0; a < 36; ++a) {
                const double angle = a * 2.0 * 3.141592653589793 / 36;
                const float height = mapWaterRipple(placement, 0.0f, centre[0] + radius * float(std::cos(angle)),
                                                    centre[1] + radius * float(std::sin(angle)));
                low = std::fmin(low, height);
                high = std::fmax(high, height);
            }
            EXPECT_GT(high - low, 0.5f * amplitude) << "a ring of radius " << radius;
        }
    }
}

}  // namespace
