// The frame's phase clock: each mark's time goes to its phase, the gap between frames to Outside,
// and the page lines' fields come out in phase order.
#include "app/frame_phases.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

TEST(FramePhaseClock, GivesEachMarkTheTimeSinceThePreviousOne) {
    FramePhaseClock clock;
    clock.startFrame(1000);
    EXPECT_EQ(clock.frame().microseconds[size_t(FramePhase::Outside)], 0) << "no frame before the first";
    clock.mark(FramePhase::Camera, 1010);
    clock.mark(FramePhase::Draw, 1050);
    clock.mark(FramePhase::Upload, 1250);
    clock.mark(FramePhase::Draw, 1260);   // a phase marked twice adds up
    clock.countUpload();
    clock.mark(FramePhase::Swap, 1400);
    const FramePhaseTimes& first = clock.frame();
    EXPECT_EQ(first.startMicroseconds, 1000);
    EXPECT_EQ(first.microseconds[size_t(FramePhase::Camera)], 10);
    EXPECT_EQ(first.microseconds[size_t(FramePhase::Draw)], 50);
    EXPECT_EQ(first.microseconds[size_t(FramePhase::Upload)], 200);
    EXPECT_EQ(first.microseconds[size_t(FramePhase::Swap)], 140);
    EXPECT_EQ(first.uploads, 1);

    // The next frame starts clean, the time since the last mark being the loop's.
    clock.startFrame(1430);
    const FramePhaseTimes& second = clock.frame();
    EXPECT_EQ(second.startMicroseconds, 1430);
    EXPECT_EQ(second.microseconds[size_t(FramePhase::Outside)], 30);
    EXPECT_EQ(second.microseconds[size_t(FramePhase::Draw)], 0);
    EXPECT_EQ(second.uploads, 0);
}

TEST(FramePhaseClock, TextHasTheUploadsThenEveryPhaseInOrder) {
    FramePhaseTimes times;
    times.uploads = 2;
    for (int phase = 0; phase < kFramePhaseCount; ++phase) times.microseconds[size_t(phase)] = 100 + phase;
    std::istringstream fields(framePhaseText(times));
    std::string name;
    long long value = 0;
    ASSERT_TRUE(fields >> name >> value);
    EXPECT_EQ(name, "uploads");
    EXPECT_EQ(value, 2);
    for (int phase = 0; phase < kFramePhaseCount; ++phase) {
        ASSERT_TRUE(fields >> name >> value) << phase;
        EXPECT_EQ(name, kFramePhaseNames[phase]);
        EXPECT_EQ(value, 100 + phase);
    }
    EXPECT_FALSE(fields >> name) << "nothing after the last phase";
    EXPECT_EQ(framePhaseText(times).front(), ' ');
}

}  // namespace
