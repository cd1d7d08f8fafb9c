// The display modes' record: the key queue's rules, what an entry records, the held keys, the
// status line and the mode table.
#include "app/display_modes.h"

#include <GL/freeglut_std.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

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

TEST(GameModeKeys, TableAndDecoding) {
    struct Case {
        int glutKey;
        const char* modeString;
        int width, height;
    };
    const Case cases[] = {
        {GLUT_KEY_F1, "640x480:32", 640, 480},
        {GLUT_KEY_F2, "800x600:32", 800, 600},
        {GLUT_KEY_F3, "1024x768:32", 1024, 768},
    };
    for (const Case& c : cases) {
        const GameModeKey* mode = gameModeForKey(decodeSpecialKey(c.glutKey));
        ASSERT_NE(mode, nullptr) << c.glutKey;
        EXPECT_STREQ(mode->modeString, c.modeString);
        EXPECT_EQ(mode->width, c.width);
        EXPECT_EQ(mode->height, c.height);
        EXPECT_LT(std::strlen(mode->modeString), kGameModeStringSize);
    }
    for (int key : {GLUT_KEY_F4, GLUT_KEY_F12, GLUT_KEY_UP, GLUT_KEY_F5}) {
        EXPECT_EQ(gameModeForKey(decodeSpecialKey(key)), nullptr) << key;
    }
}

// One step of a key sequence: a key from a callback, or the idle step (which draws a frame,
// saving it when F12 is next, and then takes the next action).
struct Step {
    enum Kind { Special, Normal, Idle } kind;
    int key;                  // the toolkit's code, for Special and Normal
    DisplayChange expected;   // what the step asks for: the normal key's change, or the idle action
    bool screenshot;          // for Idle: the frame it draws is saved
};

Step special(int key) { return {Step::Special, key, DisplayChange::None, false}; }
Step normal(unsigned char key, DisplayChange expected) { return {Step::Normal, key, expected, false}; }
Step idle(DisplayChange expected, bool screenshot = false) { return {Step::Idle, 0, expected, screenshot}; }

TEST(KeyQueue, OneKeyPerIdleStepF12AfterADrawnFrameEscInItsTurn) {
    constexpr unsigned char kEscape = 27;
    using C = DisplayChange;
    struct Sequence {
        const char* name;
        std::vector<Step> steps;
    };
    const std::vector<Sequence> sequences = {
        {"Esc alone quits at once", {normal(kEscape, C::Quit)}},
        {"other normal keys do nothing", {normal('a', C::None), idle(C::None)}},
        {"one key per idle step, in order",
         {special(GLUT_KEY_F1), special(GLUT_KEY_F4), special(GLUT_KEY_F3), idle(C::EnterFullScreen),
          idle(C::BackToWindow), idle(C::EnterFullScreen), idle(C::None)}},
        {"F12 waits for the frame drawn after the key before it",
         {special(GLUT_KEY_F3), special(GLUT_KEY_F12), special(GLUT_KEY_F4), idle(C::EnterFullScreen),
          idle(C::BackToWindow, true), idle(C::None)}},
        {"F12 alone: saved by the next frame, nothing else",
         {special(GLUT_KEY_F12), idle(C::None, true), idle(C::None)}},
        {"two F12 in a row: one per frame",
         {special(GLUT_KEY_F12), special(GLUT_KEY_F12), idle(C::None, true), idle(C::None, true), idle(C::None)}},
        {"Esc waits behind the function keys, and whatever comes after it waits for ever",
         {special(GLUT_KEY_F1), normal(kEscape, C::None), special(GLUT_KEY_F2), idle(C::EnterFullScreen),
          idle(C::Quit)}},
        {"Esc behind F12 quits after the screenshot",
         {special(GLUT_KEY_F12), normal(kEscape, C::None), idle(C::Quit, true)}},
        {"arrows and other special keys do not queue",
         {special(GLUT_KEY_LEFT), special(GLUT_KEY_F5), normal(kEscape, C::Quit)}},
    };
    for (const Sequence& sequence : sequences) {
        SCOPED_TRACE(sequence.name);
        DisplayModes modes;
        modes.start(1, false);
        for (size_t index = 0; index < sequence.steps.size(); ++index) {
            SCOPED_TRACE("step " + std::to_string(index));
            const Step& step = sequence.steps[index];
            switch (step.kind) {
                case Step::Special: {
                    const KeyPress press = modes.pressSpecialKey(step.key, decodeSpecialKey(step.key));
                    const bool queued = step.key == GLUT_KEY_F1 || step.key == GLUT_KEY_F2 ||
                                        step.key == GLUT_KEY_F3 || step.key == GLUT_KEY_F4 ||
                                        step.key == GLUT_KEY_F12;
                    EXPECT_EQ(press, queued ? KeyPress::Queued : KeyPress::Other);
                    break;
                }
                case Step::Normal:
                    EXPECT_EQ(modes.pressNormalKey(decodeNormalKey((unsigned char)step.key)), step.expected);
                    break;
                case Step::Idle: {
                    EXPECT_EQ(modes.takeQueuedScreenshot(), step.screenshot);
                    const DisplayAction action = modes.takeNextAction();
                    EXPECT_EQ(action.change, step.expected);
                    EXPECT_EQ(action.mode != nullptr, step.expected == C::EnterFullScreen);
                    break;
                }
            }
        }
        // Every key was taken in its turn; a key behind Esc never is, the process having ended.
        if (sequence.steps.back().expected != C::Quit) {
            EXPECT_FALSE(modes.keysQueued());
        }
    }
}

TEST(KeyQueue, EntriesCarryTheirModeAndSize) {
    DisplayModes modes;
    for (int key : {GLUT_KEY_F2, GLUT_KEY_F1, GLUT_KEY_F3}) modes.pressSpecialKey(key, decodeSpecialKey(key));
    const int widths[] = {800, 640, 1024};
    const int heights[] = {600, 480, 768};
    for (int k = 0; k < 3; ++k) {
        const DisplayAction action = modes.takeNextAction();
        ASSERT_EQ(action.change, DisplayChange::EnterFullScreen);
        EXPECT_EQ(action.mode->width, widths[k]);
        EXPECT_EQ(action.mode->height, heights[k]);
    }
}

TEST(GameModeEntry, AFailedEntryChangesNothingAWorkingOneIsRecorded) {
    // glutEnterGameMode can fail although the mode was reported possible: its 0 changes nothing,
    // so the frames stay in the start-up window.
    DisplayModes modes;
    modes.start(1, false);
    const WindowGeometry geometry{true, 100, 100, 640, 480};
    KeyboardFocus focus;
    focus.known = true;
    focus.window = 77;
    const GameModeKey& f3 = *gameModeForKey(ViewerKey::F3);
    EXPECT_FALSE(modes.recordGameModeEntry(f3, 0, geometry, focus));
    EXPECT_STREQ(modes.gameModeString(), "640x480");
    EXPECT_EQ(modes.displayedWindow(), 0);
    EXPECT_EQ(modes.windowOnDisplay(), 1);
    EXPECT_FALSE(modes.startupGeometry().saved);
    EXPECT_FALSE(modes.focusBeforeGameMode().known);

    // An entry that worked: the full-screen window is on display, the way back is kept.
    EXPECT_TRUE(modes.recordGameModeEntry(f3, 2, geometry, focus));
    EXPECT_STREQ(modes.gameModeString(), "1024x768:32");
    EXPECT_EQ(modes.windowOnDisplay(), 2);
    EXPECT_EQ(modes.startupGeometry().width, 640);
    EXPECT_EQ(modes.focusBeforeGameMode().window, 77ul);
    // A later failure keeps that one.
    EXPECT_FALSE(modes.recordGameModeEntry(*gameModeForKey(ViewerKey::F1), 0, WindowGeometry(), KeyboardFocus()));
    EXPECT_STREQ(modes.gameModeString(), "1024x768:32");
    EXPECT_EQ(modes.windowOnDisplay(), 2);
    EXPECT_EQ(modes.focusBeforeGameMode().window, 77ul);
    // Back to the window.
    modes.recordBackToWindow();
    EXPECT_EQ(modes.windowOnDisplay(), 1);
    EXPECT_EQ(modes.displayedWindow(), 1);
}

TEST(HeldKeys, APressOfAKeyStillHeldIsARepeat) {
    DisplayModes modes;
    modes.start(1, true);
    auto press = [&](int key) { return modes.pressSpecialKey(key, decodeSpecialKey(key)); };
    EXPECT_EQ(press(GLUT_KEY_F1), KeyPress::Queued);
    EXPECT_EQ(press(GLUT_KEY_F1), KeyPress::Repeat);   // repeats, reported as presses alone
    EXPECT_EQ(press(GLUT_KEY_F1), KeyPress::Repeat);
    EXPECT_EQ(press(GLUT_KEY_LEFT), KeyPress::Other);  // another key meanwhile
    modes.releaseSpecialKey(GLUT_KEY_F1);
    EXPECT_EQ(press(GLUT_KEY_F1), KeyPress::Queued);   // pressed again
    EXPECT_EQ(press(GLUT_KEY_LEFT), KeyPress::Repeat);
    modes.releaseSpecialKey(GLUT_KEY_F12);             // a release never pressed here changes nothing
    EXPECT_EQ(press(GLUT_KEY_F12), KeyPress::Queued);
    // Two keys the viewer ignores are told apart by their codes.
    EXPECT_EQ(press(GLUT_KEY_F5), KeyPress::Other);
    EXPECT_EQ(press(GLUT_KEY_F6), KeyPress::Other);

    // F1 and Left held; the server then has only Left down (F1's release went to another
    // window): F1 is forgotten, so its next press is a press, while Left's is still a repeat.
    EXPECT_EQ(press(GLUT_KEY_F1), KeyPress::Repeat);
    modes.forgetReleasedKeys({GLUT_KEY_LEFT});
    EXPECT_EQ(press(GLUT_KEY_F1), KeyPress::Queued);
    EXPECT_EQ(press(GLUT_KEY_LEFT), KeyPress::Repeat);
    modes.forgetReleasedKeys({});
    EXPECT_TRUE(modes.heldKeys().empty());

    // Where the toolkit drops repeats itself, every press counts.
    DisplayModes dropping;
    dropping.start(1, false);
    EXPECT_EQ(dropping.pressSpecialKey(GLUT_KEY_F4, ViewerKey::F4), KeyPress::Queued);
    EXPECT_EQ(dropping.pressSpecialKey(GLUT_KEY_F4, ViewerKey::F4), KeyPress::Queued);
}

}  // namespace
