// Frame-rate rule, reshape arithmetic and the overlay's line table.
#include "app/frame_logic.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

// The viewer's record with a shorter call for the tables below.
struct CountedFrameRate : FrameRate {
    bool frameAt(int now) { return countFrame(*this, now); }
};

TEST(FrameRate, UpdatesOnlyAfterMoreThanOneSecond) {
    CountedFrameRate rate;
    rate.lastFpsTime = 5000;
    EXPECT_FALSE(rate.frameAt(6000));   // exactly 1000 ms: no update
    EXPECT_EQ(rate.frameCount, 1);
    EXPECT_STREQ(rate.fpsText, "");
    EXPECT_TRUE(rate.frameAt(6001));
    EXPECT_EQ(rate.lastFpsTime, 6001);
    EXPECT_EQ(rate.frameCount, 0);
    EXPECT_STREQ(rate.fpsText, "FPS:2.00");   // 2 x 1000.0 / 1001, "%4.2f"
}

TEST(FrameRate, SixtyFramesOverTwelveHundredMillisecondsThenRestart) {
    CountedFrameRate rate;
    for (int frame = 1; frame < 60; ++frame) ASSERT_FALSE(rate.frameAt(frame * 16));
    EXPECT_TRUE(rate.frameAt(1200));
    EXPECT_STREQ(rate.fpsText, "FPS:50.00");
    EXPECT_EQ(rate.frameCount, 0);
    EXPECT_FALSE(rate.frameAt(1216));
    EXPECT_EQ(rate.frameCount, 1);
    EXPECT_STREQ(rate.fpsText, "FPS:50.00");   // kept until the next update
}

TEST(FrameRate, FirstFigureCountsFromClockStart) {
    CountedFrameRate rate;
    EXPECT_TRUE(rate.frameAt(4000));   // measured from lastFpsTime 0: start-up time included
    EXPECT_STREQ(rate.fpsText, "FPS:0.25");
}

TEST(FrameRate, IntervalWrapsWithTheToolkitsClock) {
    // The toolkit's elapsed time is an int that wraps to negative after 24.8 days: the interval
    // is the wrapping 32-bit difference, so updates go on across the wrap.
    CountedFrameRate rate;
    rate.lastFpsTime = INT_MAX - 499;
    EXPECT_FALSE(rate.frameAt(INT_MIN + 500));   // 1000 ms later: no update
    EXPECT_TRUE(rate.frameAt(INT_MIN + 501));    // 1001 ms later
    EXPECT_EQ(rate.lastFpsTime, INT_MIN + 501);
    EXPECT_STREQ(rate.fpsText, "FPS:2.00");
    EXPECT_TRUE(rate.frameAt(INT_MIN + 1502));
    EXPECT_STREQ(rate.fpsText, "FPS:1.00");
}

TEST(FrameRate, CountStopsAtTheLargestInt) {
    // A clock that does not move past the interval never resets the count: it stays at INT_MAX.
    CountedFrameRate rate;
    rate.lastFpsTime = 100;
    rate.frameCount = INT_MAX - 1;
    EXPECT_FALSE(rate.frameAt(200));
    EXPECT_EQ(rate.frameCount, INT_MAX);
    EXPECT_FALSE(rate.frameAt(300));
    EXPECT_EQ(rate.frameCount, INT_MAX);
    EXPECT_TRUE(rate.frameAt(1200));
    EXPECT_STREQ(rate.fpsText, "FPS:1952257860.91");   // INT_MAX x 1000.0 / 1100
    EXPECT_EQ(rate.frameCount, 0);
}

TEST(Reshape, HeightZeroAndWidthZero) {
    const WindowSize zeroHeight = reshapeSize(800, 0);
    EXPECT_EQ(zeroHeight.width, 800);
    EXPECT_EQ(zeroHeight.height, 1);
    EXPECT_EQ(zeroHeight.aspectRatio, 800.0f);
    const WindowSize zeroWidth = reshapeSize(0, 480);
    EXPECT_EQ(zeroWidth.width, 0);
    EXPECT_EQ(zeroWidth.height, 480);
    EXPECT_EQ(zeroWidth.aspectRatio, 0.0f);
    // width x 1.0 / height in double, then rounded once to a float.
    EXPECT_EQ(reshapeSize(640, 480).aspectRatio, float(640 * 1.0 / 480));
    EXPECT_EQ(reshapeSize(1, 3).aspectRatio, float(1.0 / 3));
}

TEST(Overlay, LevelOfDetailLineBelowTheNine) {
    EXPECT_EQ(lodOverlayText(1.0, 0), "LOD: bound 1.00 px, 0 triangles");
    EXPECT_EQ(lodOverlayText(12.345, 119876), "LOD: bound 12.35 px, 119876 triangles");
    EXPECT_EQ(lodOverlayText(4096.0, 5000000000), "LOD: bound 4096.00 px, 5000000000 triangles");
    EXPECT_EQ(kLodOverlayLine.x, 30.0f);
    EXPECT_GT(kLodOverlayLine.y, overlayLines("", "")[kOverlayLineCount - 1].y);
}

TEST(Overlay, LineTable) {
    const char* fps = "FPS:59.94";
    const char* status = "Current Mode: Window";
    const auto lines = overlayLines(fps, status);
    const std::string expected[kOverlayLineCount] = {
        "Heightmapped Terrain",
        "FPS:59.94",
        "F1  - Display  640x480 32 bits",
        "F2  - Display  800x600 32 bits",
        "F3  - Display  1024x768 32 bits",
        "F4  - Window Mode",
        "F12 - Grab Screen",
        "Esc - Quit",
        "Current Mode: Window",
    };
    for (int line = 0; line < kOverlayLineCount; ++line) {
        SCOPED_TRACE("line " + std::to_string(line + 1));
        EXPECT_EQ(lines[line].x, 30.0f);
        EXPECT_EQ(lines[line].y, 15.0f * (line + 1));
        EXPECT_EQ(lines[line].text, expected[line]);
    }
    // Lines 2 and 9 show the live buffers, not copies.
    EXPECT_EQ(lines[1].text, fps);
    EXPECT_EQ(lines[8].text, status);
}

}  // namespace
