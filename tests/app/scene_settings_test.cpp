// The run's scene settings from the command line's options: where the heightmap and the tiles come
// from, and which scenes get the texture and water fitted to their map.
#include "app/scene_settings.h"

#include <gtest/gtest.h>

#include <set>

namespace {

PathExists existing(std::set<std::string> paths) {
    return [paths](const std::string& path) { return paths.count(path) != 0; };
}

const char* const kViewer = "/opt/ht/bin/terrain-viewer";
const std::string kData = "/opt/ht/bin/../share/heightmapped-terrain/";

TEST(SceneSettings, ByScene) {
    const PathExists installed = existing({kData + "textures/", kData + "heightmap/Four Big Mountains.tga"});

    // No argument: the default files in the working directory, never the data folder.
    const SceneSettings plain = sceneSettingsFor(ViewerOptions(), kViewer, installed);
    EXPECT_EQ(plain.source, SceneSource::DefaultScene);
    EXPECT_EQ(plain.heightmapPath, "heightmap/Four Big Mountains.tga");
    EXPECT_EQ(plain.texturesFolder, "textures/");
    EXPECT_EQ(plain.heightLow, 0.0f);
    EXPECT_EQ(plain.heightHigh, 40.0f);
    EXPECT_FALSE(plain.fitToMap);
    EXPECT_TRUE(plain.water);

    // The demo: the default scene's texture and water, from the data folder.
    ViewerOptions demo;
    demo.demo = true;
    const SceneSettings demoSettings = sceneSettingsFor(demo, kViewer, installed);
    EXPECT_EQ(demoSettings.source, SceneSource::Demo);
    EXPECT_EQ(demoSettings.heightmapPath, kData + "heightmap/Four Big Mountains.tga");
    EXPECT_EQ(demoSettings.texturesFolder, kData + "textures/");
    EXPECT_FALSE(demoSettings.fitToMap);
    EXPECT_EQ(demoSettings.heightHigh, 40.0f);

    // A named map: its path, its range and water options, fitted; the working directory's tiles
    // win over the data folder's.
    ViewerOptions named;
    named.heightmapPath = "maps/alps.png";
    named.heightLow = -5.0f;
    named.heightHigh = 300.0f;
    named.waterLevel = 0.5f;
    named.water = false;
    const SceneSettings alps = sceneSettingsFor(named, kViewer, installed);
    EXPECT_EQ(alps.source, SceneSource::NamedHeightmap);
    EXPECT_EQ(alps.heightmapPath, "maps/alps.png");
    EXPECT_EQ(alps.texturesFolder, kData + "textures/");
    EXPECT_EQ(alps.heightLow, -5.0f);
    EXPECT_EQ(alps.heightHigh, 300.0f);
    EXPECT_TRUE(alps.fitToMap);
    EXPECT_FALSE(alps.water);
    EXPECT_EQ(alps.waterLevel, 0.5f);
    EXPECT_EQ(sceneSettingsFor(named, kViewer, existing({"textures/", kData + "textures/"})).texturesFolder,
              "textures/");
}

}  // namespace
