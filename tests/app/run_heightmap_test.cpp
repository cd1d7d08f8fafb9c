// The run's heightmap load: the loader, the size rule for named maps and the rescale with its
// line, as the viewer, terrain-texgen and make-icon all get them.
#include "app/run_heightmap.h"

#include "terrain/heightmap_file.h"

#include "support/tga_builder.h"

#include <gtest/gtest.h>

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
    std::string console;
};

LoadedRun runLoad(const SceneSettings& settings) {
    LoadedRun run;
    testing::internal::CaptureStdout();
    run.status = loadRunHeightmap(settings, run.field);
    run.console = testing::internal::GetCapturedStdout();
    return run;
}

// The load followed by the rescale to the settings' range, with its one line; no normals.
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
    EXPECT_EQ(run.console, line);
    EXPECT_EQ(run.field.heights, expected.heights);
    EXPECT_FALSE(run.field.hasNormals());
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

TEST(RunHeightmap, ARefusedFilePrintsNothing) {
    const LoadedRun run = runLoad(namedSettings(testing::TempDir() + "terrain_no_such_run_map.png", 0.0f, 40.0f));
    EXPECT_EQ(run.status, HeightmapStatus::NoSuchFile);
    EXPECT_EQ(run.console, "");
    EXPECT_FALSE(run.field.loaded());
}

}  // namespace
