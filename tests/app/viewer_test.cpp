// The viewer record starts in the state the run begins with.
#include "app/viewer.h"

#include <gtest/gtest.h>

namespace {

TEST(Viewer, StartsWithNoFieldNoScenesNoQueuedKeysEmptyTextsAndTheFirstGameModeString) {
    const Viewer viewer;
    EXPECT_FALSE(viewer.heightField.loaded());
    EXPECT_EQ(viewer.windowWidth, 0);
    EXPECT_EQ(viewer.windowHeight, 0);
    EXPECT_EQ(viewer.aspectRatio, 0.0f);
    EXPECT_EQ(viewer.frameCount, 0);
    EXPECT_EQ(viewer.lastFpsTime, 0);
    EXPECT_STREQ(viewer.fpsText, "");
    EXPECT_STREQ(viewer.statusText, "");
    EXPECT_STREQ(viewer.gameModeString, "640x480");
    EXPECT_EQ(viewer.startupWindow, 0);
    EXPECT_EQ(viewer.displayedWindow, 0);
    EXPECT_FALSE(viewer.startupGeometry.saved);
    EXPECT_FALSE(viewer.focusBeforeGameMode.known);
    EXPECT_TRUE(viewer.queuedKeys.empty());
    EXPECT_FALSE(viewer.keyRepeatsArePresses);
    EXPECT_EQ(viewer.screenshotCount, 0);
    EXPECT_EQ(viewer.scenes.find(0), nullptr);
}

}  // namespace
