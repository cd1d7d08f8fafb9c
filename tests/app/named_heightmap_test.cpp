// The named map's rules: which maps are drawn at true scale, the range and water they get, and
// the one map line.
#include "app/named_heightmap.h"

#include <gtest/gtest.h>

namespace {

HeightmapDetails elevation(bool georeferenced, double spacing, double lowest, double highest, size_t holes = 0) {
    HeightmapDetails details;
    details.elevation = true;
    details.map.georeferenced = georeferenced;
    details.map.spacing = spacing;
    details.map.lowest = lowest;
    details.map.highest = highest;
    details.map.holesFilled = holes;
    return details;
}

}  // namespace

TEST(NamedHeightmap, RangeAndWaterByKindOfMap) {
    MapHeightOptions plain;
    MapHeightOptions exaggerated;
    exaggerated.exaggeration = 2.0f;
    MapHeightOptions ranged;
    ranged.heightRangeGiven = true;
    ranged.heightLow = -5.0f;
    ranged.heightHigh = 120.0f;
    MapHeightOptions levelled;
    levelled.waterLevelGiven = true;
    levelled.waterLevel = 0.5f;
    MapHeightOptions dry;
    dry.water = false;

    const struct Case {
        const char* name;
        HeightmapDetails details;
        MapHeightOptions options;
        bool trueScale;
        float low, high;
        bool water;
        float waterLevel;
    } cases[] = {
        {"png", HeightmapDetails(), plain, false, 0.0f, 40.0f, true, 0.25f},
        {"png exaggerated", HeightmapDetails(), exaggerated, false, 0.0f, 80.0f, true, 0.25f},
        {"no geotransform", elevation(false, 0.0, 10.0, 500.0), plain, false, 0.0f, 40.0f, true, 0.25f},
        // 200 to 3200 m at 80 m: 2.5 to 40 units; no sea level in range, so no water.
        {"mountains", elevation(true, 80.0, 200.0, 3200.0), plain, true, 2.5f, 40.0f, false, 0.25f},
        {"mountains x2", elevation(true, 80.0, 200.0, 3200.0), exaggerated, true, 5.0f, 80.0f, false, 0.25f},
        // -100 to 300 m: sea level a quarter of the way up.
        {"coast", elevation(true, 10.0, -100.0, 300.0), plain, true, -10.0f, 30.0f, true, 0.25f},
        {"coast, level given", elevation(true, 10.0, -100.0, 300.0), levelled, true, -10.0f, 30.0f, true, 0.5f},
        {"coast, no water", elevation(true, 10.0, -100.0, 300.0), dry, true, -10.0f, 30.0f, false, 0.25f},
        {"coast, range given", elevation(true, 10.0, -100.0, 300.0), ranged, false, -5.0f, 120.0f, true, 0.25f},
        {"sea level at the bottom", elevation(true, 10.0, 0.0, 300.0), plain, true, 0.0f, 30.0f, true, 0.0f},
        // A spacing of a nanometre would make heights no float range holds: drawn as 0..40.
        {"absurd spacing", elevation(true, 1e-9, 0.0, 300.0), plain, false, 0.0f, 40.0f, true, 0.25f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MapHeights heights = mapHeightsFor(c.details, c.options);
        EXPECT_EQ(heights.trueScale, c.trueScale);
        EXPECT_FLOAT_EQ(heights.low, c.low);
        EXPECT_FLOAT_EQ(heights.high, c.high);
        EXPECT_EQ(heights.water, c.water);
        if (c.water) {
            EXPECT_FLOAT_EQ(heights.waterLevel, c.waterLevel);
        }
        // A unit of height is the spacing in metres, shared by the exaggeration; none off true scale.
        const double metres = c.trueScale ? c.details.map.spacing / double(c.options.exaggeration) : 0.0;
        EXPECT_DOUBLE_EQ(heights.metresPerHeightUnit, metres);
    }
}

TEST(NamedHeightmap, MapLine) {
    EXPECT_EQ(mapLine("map.png", 512, 256, HeightmapDetails()), "map.png: 512 x 256 samples");
    EXPECT_EQ(mapLine("dem.tif", 3601, 3601, elevation(true, 30.94, 212.0, 4807.46, 118)),
              "dem.tif: 3601 x 3601 samples 30.9 m apart, heights 212.0 to 4807.5 m, 118 holes filled");
    EXPECT_EQ(mapLine("a.asc", 3, 2, elevation(true, 10.0, -1.25, 2.0, 1)),
              "a.asc: 3 x 2 samples 10.0 m apart, heights -1.2 to 2.0 m, 1 hole filled");
    EXPECT_EQ(mapLine("flat.tif", 4, 4, elevation(false, 0.0, 5.0, 5.0)), "flat.tif: 4 x 4 samples, heights 5.0 to 5.0 m");
}
