// The run's heightmap load: the loader, the size rule for named maps, the map line, the range of
// the map's kind and the rescale with its line, as the viewer, terrain-texgen and make-icon all
// get them.
#include "app/run_heightmap.h"

#include "terrain/heightmap_file.h"

#include "support/raster_builder.h"
#include "support/scratch_directory.h"
#include "support/tga_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using test_support::writeTgaFixture;

SceneSettings namedSettings(const std::string& path, float low, float high) {
    SceneSettings settings;
    settings.source = SceneSource::NamedHeightmap;
    settings.heightmapPath = path;
    settings.heightLow = low;
    settings.heightHigh = high;
    return settings;
}

struct LoadedRun {
    HeightmapStatus status = HeightmapStatus::Ok;
    HeightField field;
    SceneSettings settings;   // as the load left them
    HeightmapDetails details;
    std::string console;
};

LoadedRun runLoad(const SceneSettings& settings) {
    LoadedRun run;
    run.settings = settings;
    testing::internal::CaptureStdout();
    run.status = loadRunHeightmap(run.settings, run.field, &run.details);
    run.console = testing::internal::GetCapturedStdout();
    return run;
}

// The load, the map line, then the rescale to the settings' range with its one line; no normals.
TEST(RunHeightmap, IsTheLoadThenTheRescale) {
    std::vector<uint8_t> grey(12 * 7);
    for (size_t i = 0; i < grey.size(); ++i) grey[i] = uint8_t((i * 37 + i / 12 * 11) % 256);
    const std::string path = writeTgaFixture("run_grey", 3, 8, 12, 7, grey);

    HeightField expected;
    ASSERT_EQ(loadHeightmap(path.c_str(), expected), HeightmapStatus::Ok);
    testing::internal::CaptureStdout();
    scaleHeightField(expected, 40.0f, -5.0f);
    const std::string line = testing::internal::GetCapturedStdout();

    const LoadedRun run = runLoad(namedSettings(path, -5.0f, 40.0f));
    ASSERT_EQ(run.status, HeightmapStatus::Ok);
    EXPECT_EQ(run.console, path + ": 12 x 7 samples\n" + line);
    EXPECT_EQ(run.field.heights, expected.heights);
    EXPECT_FALSE(run.field.hasNormals());
    EXPECT_FALSE(run.settings.trueScale);
    EXPECT_EQ(run.settings.heightLow, -5.0f);
    EXPECT_EQ(run.settings.heightHigh, 40.0f);

    // The default scene prints no map line, only the rescale's.
    SceneSettings defaultScene;
    defaultScene.heightmapPath = path;
    ASSERT_EQ(loadHeightmap(path.c_str(), expected), HeightmapStatus::Ok);
    testing::internal::CaptureStdout();
    scaleHeightField(expected, 0.0f, 40.0f);
    const std::string defaultLine = testing::internal::GetCapturedStdout();
    EXPECT_EQ(runLoad(defaultScene).console, defaultLine);
}

// A georeferenced elevation map is drawn at true scale: its map line first, the range in world
// units (metres / spacing) and the water at sea level where the map reaches it, into the settings.
TEST(RunHeightmap, ElevationDataAtTrueScale) {
    test_support::ScratchDirectory scratch;
    raster_test::RasterFixture fixture;
    fixture.columns = 4;
    fixture.rows = 3;
    // -100 .. 300 m at 10 m: -10 .. 30 units, sea level a quarter of the way up.
    fixture.samples = {-100, 0, 100, 200, 0, 100, 200, 300, 50, 50, 50, 50};
    ASSERT_TRUE(raster_test::writeRaster("coast.tif", "GTiff", fixture));

    const struct Case {
        const char* name;
        float exaggeration;
        bool heightRangeGiven;
        bool trueScale;
        float low, high;
    } cases[] = {
        {"true scale", 1.0f, false, true, -10.0f, 30.0f},
        {"exaggerated", 2.0f, false, true, -20.0f, 60.0f},
        {"range given", 1.0f, true, false, 0.0f, 40.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneSettings settings = namedSettings("coast.tif", 0.0f, 40.0f);
        settings.exaggeration = c.exaggeration;
        settings.heightRangeGiven = c.heightRangeGiven;
        const LoadedRun run = runLoad(settings);
        ASSERT_EQ(run.status, HeightmapStatus::Ok) << run.details.reason;
        EXPECT_EQ(run.settings.trueScale, c.trueScale);
        EXPECT_FLOAT_EQ(run.settings.heightLow, c.low);
        EXPECT_FLOAT_EQ(run.settings.heightHigh, c.high);
        EXPECT_TRUE(run.settings.water);
        EXPECT_FLOAT_EQ(run.settings.waterLevel, 0.25f);
        const std::string mapLine = "coast.tif: 4 x 3 samples 10.0 m apart, heights -100.0 to 300.0 m\n";
        EXPECT_EQ(run.console.substr(0, mapLine.size()), mapLine);
        EXPECT_NE(run.console.find("terrainScale::", mapLine.size()), std::string::npos);
        const auto [lowest, highest] = std::minmax_element(run.field.heights.begin(), run.field.heights.end());
        EXPECT_FLOAT_EQ(*lowest, c.low);
        EXPECT_FLOAT_EQ(*highest, c.high);
    }
}

// A named map needs 2 samples along each side; the default scene takes what its file holds.
TEST(RunHeightmap, NamedMapsNeedTwoSamplesAlongEachSide) {
    struct Case {
        const char* name;
        int width, depth;
        HeightmapStatus named;
    };
    const Case cases[] = {
        {"one_sample", 1, 1, HeightmapStatus::TooSmall},
        {"one_row", 4096, 1, HeightmapStatus::TooSmall},
        {"one_column", 1, 300, HeightmapStatus::TooSmall},
        {"two_by_two", 2, 2, HeightmapStatus::Ok},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path =
            writeTgaFixture(c.name, 3, 8, c.width, c.depth, std::vector<uint8_t>(size_t(c.width) * c.depth, 9));
        const LoadedRun named = runLoad(namedSettings(path, 0.0f, 40.0f));
        EXPECT_EQ(named.status, c.named);
        EXPECT_EQ(named.field.loaded(), c.named == HeightmapStatus::Ok);
        if (c.named != HeightmapStatus::Ok) {
            EXPECT_EQ(named.console, "");   // refused before the rescale
        }

        SceneSettings defaultScene;
        defaultScene.heightmapPath = path;
        const LoadedRun run = runLoad(defaultScene);
        EXPECT_EQ(run.status, HeightmapStatus::Ok);
        EXPECT_EQ(run.field.width, c.width);
    }
}

// A named map may have up to 2^28 samples; the default scene and the demo keep 2^26. The header of
// an 8193 x 8192 TGA with no pixels behind it: past the limit of a named map, it is refused for its
// missing pixels; under the others, for its size.
TEST(RunHeightmap, TheSampleLimitFollowsTheSource) {
    EXPECT_EQ(heightmapSampleLimit(SceneSource::NamedHeightmap), kMaxNamedMapSamples);
    EXPECT_EQ(heightmapSampleLimit(SceneSource::DefaultScene), kMaxHeightFieldSamples);
    EXPECT_EQ(heightmapSampleLimit(SceneSource::Demo), kMaxHeightFieldSamples);
    const std::string path = writeTgaFixture("run_wide_header", 3, 8, 8193, 8192, {});
    struct Case {
        SceneSource source;
        HeightmapStatus expected;
    };
    for (const Case& c : {Case{SceneSource::NamedHeightmap, HeightmapStatus::CutShort},
                          Case{SceneSource::DefaultScene, HeightmapStatus::TooManySamples},
                          Case{SceneSource::Demo, HeightmapStatus::TooManySamples}}) {
        SceneSettings settings = namedSettings(path, 0.0f, 40.0f);
        settings.source = c.source;
        EXPECT_EQ(runLoad(settings).status, c.expected);
    }
}

TEST(RunHeightmap, ARefusedFilePrintsNothing) {
    const LoadedRun run = runLoad(namedSettings(testing::TempDir() + "terrain_no_such_run_map.png", 0.0f, 40.0f));
    EXPECT_EQ(run.status, HeightmapStatus::NoSuchFile);
    EXPECT_EQ(run.console, "");
    EXPECT_FALSE(run.field.loaded());

    // An elevation file refused with GDAL's reason leaves the settings as they were.
    test_support::ScratchDirectory scratch;
    raster_test::RasterFixture holes;
    holes.columns = 3;
    holes.rows = 2;
    holes.hasNodata = true;
    holes.nodata = -1.0;
    holes.samples.assign(6, -1.0);
    ASSERT_TRUE(raster_test::writeRaster("holes.tif", "GTiff", holes));
    const LoadedRun empty = runLoad(namedSettings("holes.tif", 1.0f, 2.0f));
    EXPECT_EQ(empty.status, HeightmapStatus::NoHeights);
    EXPECT_EQ(empty.console, "");
    EXPECT_EQ(empty.settings.heightLow, 1.0f);
    EXPECT_EQ(empty.settings.heightHigh, 2.0f);
    EXPECT_FALSE(empty.settings.trueScale);
}

}  // namespace
