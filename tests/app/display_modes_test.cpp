// Status line and function-key mode table.
#include "app/display_modes.h"
#include "app/frame_logic.h"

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

}  // namespace
