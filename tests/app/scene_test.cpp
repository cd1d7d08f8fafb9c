// The per-window scene table: each window draws the objects of its own set-up.
#include "app/scene.h"

#include <gtest/gtest.h>

namespace {

TEST(SceneTable, EachWindowDrawsItsOwnScene) {
    SceneTable table;
    Scene& startup = table.startScene(1);
    startup.terrainList = 1;
    startup.terrainTexture = 1;
    startup.waterTexture = 2;
    // A game mode's context hands out the same numbers...
    Scene& first = table.startScene(2);
    first.terrainList = 1;
    first.waterTexture = 2;
    // ... and its scene set up again starts afresh and replaces them.
    Scene& again = table.startScene(2);
    EXPECT_EQ(again.terrainList, 0u);
    EXPECT_EQ(again.waterTexture, 0u);
    again.terrainList = 3;
    again.terrainTexture = 4;
    again.waterTexture = 5;

    // The references handed out stay valid while others are added.
    EXPECT_EQ(&startup, table.find(1));
    ASSERT_NE(table.find(2), nullptr);
    EXPECT_EQ(table.find(2)->terrainList, 3u);
    EXPECT_EQ(table.find(2)->terrainTexture, 4u);
    EXPECT_EQ(table.find(2)->waterTexture, 5u);
    EXPECT_EQ(table.find(3), nullptr);

    EXPECT_EQ(&table.sceneToDraw(1), &startup);
    EXPECT_EQ(table.sceneToDraw(2).terrainList, 3u);
    // A window with no scene of its own draws the one drawn last.
    EXPECT_EQ(table.sceneToDraw(7).terrainList, 3u);
    table.sceneToDraw(1);
    EXPECT_EQ(&table.sceneToDraw(7), &startup);
}

TEST(SceneTable, BeforeAnySetUpDrawsAnEmptyScene) {
    SceneTable table;
    const Scene& scene = table.sceneToDraw(1);
    EXPECT_EQ(scene.terrainList, 0u);
    EXPECT_EQ(scene.terrainTexture, 0u);
    EXPECT_EQ(scene.waterTexture, 0u);
    EXPECT_EQ(table.find(1), nullptr);
}

}  // namespace
