// Status line, function-key mode table, what a game-mode entry records and the held-key record.
#include "app/display_modes.h"
#include "app/frame_logic.h"
#include "app/viewer.h"

#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

namespace {

TEST(StatusText, WindowAndGameMode) {
    char text[kStatusTextSize];
    formatStatusText(text, sizeof text, false, 800, 600, 60, 32);
    EXPECT_STREQ(text, "Current Mode: Window");
    formatStatusText(text, sizeof text, true, 800, 600, 60, 32);
    EXPECT_STREQ(text, "Current Mode: Game Mode 800x600 at 60 hertz, 32 bpp");
    formatStatusText(text, sizeof text, true, 1024, 768, 0, 24);
    EXPECT_STREQ(text, "Current Mode: Game Mode 1024x768 at 0 hertz, 24 bpp");
}

TEST(StatusText, TruncatedWithinItsBuffer) {
    // Four of the widest integers make 85 characters, two more than the buffer's 83 and its zero.
    char text[kStatusTextSize + 8];
    std::memset(text, '#', sizeof text);
    formatStatusText(text, kStatusTextSize, true, INT_MIN, INT_MIN, INT_MIN, INT_MIN);
    const std::string full = "Current Mode: Game Mode -2147483648x-2147483648 at -2147483648 hertz, -2147483648 bpp";
    EXPECT_EQ(std::string(text), full.substr(0, kStatusTextSize - 1));
    for (size_t k = kStatusTextSize; k < sizeof text; ++k) EXPECT_EQ(text[k], '#') << "byte " << k;
}

TEST(GameModeKeys, Table) {
    struct Case {
        int key;
        const char* modeString;
        int width, height;
    };
    const Case cases[] = {
        {GLUT_KEY_F1, "640x480:32", 640, 480},
        {GLUT_KEY_F2, "800x600:32", 800, 600},
        {GLUT_KEY_F3, "1024x768:32", 1024, 768},
    };
    for (const Case& c : cases) {
        const GameModeKey* mode = gameModeForKey(c.key);
        ASSERT_NE(mode, nullptr) << c.key;
        EXPECT_STREQ(mode->modeString, c.modeString);
        EXPECT_EQ(mode->width, c.width);
        EXPECT_EQ(mode->height, c.height);
        EXPECT_LT(std::strlen(mode->modeString), kGameModeStringSize);
    }
    for (int key : {GLUT_KEY_F4, GLUT_KEY_F12, GLUT_KEY_UP, GLUT_KEY_F5}) EXPECT_EQ(gameModeForKey(key), nullptr) << key;
}

TEST(GameModeEntry, AFailedEntryLeavesEverythingAsAnImpossibleMode) {
    // glutEnterGameMode can fail although the mode was reported possible: its 0 changes nothing,
    // so the start-up window keeps its size and the frames stay in it.
    Viewer viewer;
    viewer.startupWindow = 1;
    viewer.windowWidth = 640;
    viewer.windowHeight = 480;
    const GameModeKey& f3 = *gameModeForKey(GLUT_KEY_F3);
    EXPECT_FALSE(recordGameModeEntry(viewer, f3, 0));
    EXPECT_EQ(viewer.windowWidth, 640);
    EXPECT_EQ(viewer.windowHeight, 480);
    EXPECT_STREQ(viewer.gameModeString, "640x480");
    EXPECT_EQ(viewer.displayedWindow, 0);
    EXPECT_EQ(windowOnDisplay(viewer), 1);

    // An entry that worked: the full-screen window is on display, at the mode's size.
    EXPECT_TRUE(recordGameModeEntry(viewer, f3, 2));
    EXPECT_EQ(viewer.windowWidth, 1024);
    EXPECT_EQ(viewer.windowHeight, 768);
    EXPECT_STREQ(viewer.gameModeString, "1024x768:32");
    EXPECT_EQ(windowOnDisplay(viewer), 2);
    // A later failure keeps that one.
    EXPECT_FALSE(recordGameModeEntry(viewer, *gameModeForKey(GLUT_KEY_F1), 0));
    EXPECT_EQ(viewer.windowWidth, 1024);
    EXPECT_STREQ(viewer.gameModeString, "1024x768:32");
    EXPECT_EQ(windowOnDisplay(viewer), 2);
}

TEST(HeldKeys, APressOfAKeyStillHeldIsARepeat) {
    HeldKeys held;
    EXPECT_TRUE(held.press(GLUT_KEY_F1));
    EXPECT_FALSE(held.press(GLUT_KEY_F1));   // repeats, reported as presses alone
    EXPECT_FALSE(held.press(GLUT_KEY_F1));
    EXPECT_TRUE(held.press(GLUT_KEY_LEFT));  // another key meanwhile
    held.release(GLUT_KEY_F1);
    EXPECT_TRUE(held.press(GLUT_KEY_F1));    // pressed again
    EXPECT_FALSE(held.press(GLUT_KEY_LEFT));
    held.release(GLUT_KEY_F12);              // a release never pressed here changes nothing
    EXPECT_TRUE(held.press(GLUT_KEY_F12));
}

}  // namespace
