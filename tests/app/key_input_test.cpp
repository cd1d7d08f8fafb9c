// Key decoding and the key table: the help text written from the table is the one --help prints.
#include "app/command_line.h"
#include "app/key_input.h"

#include <GL/freeglut_std.h>
#include <gtest/gtest.h>

#include <utility>

namespace {

// Special keys and characters need separate decoders because their codes overlap: GLUT_KEY_LEFT is
// 100, which is also the character 'd'.
TEST(KeyDecoding, SpecialNormalAndButtons) {
    struct Case {
        int glutKey;
        ViewerKey key;
    };
    // F5, F11, Page Up and End are real GLUT keys without a binding here; they must come out as
    // Other, not as a neighbouring key.
    const Case cases[] = {
        {GLUT_KEY_F1, ViewerKey::F1},     {GLUT_KEY_F2, ViewerKey::F2},       {GLUT_KEY_F3, ViewerKey::F3},
        {GLUT_KEY_F4, ViewerKey::F4},     {GLUT_KEY_F12, ViewerKey::F12},     {GLUT_KEY_LEFT, ViewerKey::Left},
        {GLUT_KEY_RIGHT, ViewerKey::Right}, {GLUT_KEY_UP, ViewerKey::Up},     {GLUT_KEY_DOWN, ViewerKey::Down},
        {GLUT_KEY_F5, ViewerKey::Other},  {GLUT_KEY_F11, ViewerKey::Other},   {GLUT_KEY_PAGE_UP, ViewerKey::Other},
        {GLUT_KEY_HOME, ViewerKey::Home}, {GLUT_KEY_END, ViewerKey::Other},
    };
    for (const Case& c : cases) EXPECT_EQ(decodeSpecialKey(c.glutKey), c.key) << c.glutKey;
    // GLUT delivers Escape as the ASCII character 27, not as a special key.
    EXPECT_EQ(decodeNormalKey(27), ViewerKey::Escape);
    // The flight's keys, with and without Shift on a US layout.
    const std::pair<unsigned char, ViewerKey> flightKeys[] = {
        {'r', ViewerKey::Home},   {'R', ViewerKey::Home},    {'+', ViewerKey::Faster},
        {'=', ViewerKey::Faster}, {'-', ViewerKey::Slower}, {'_', ViewerKey::Slower},
    };
    for (const auto& [character, key] : flightKeys) EXPECT_EQ(decodeNormalKey(character), key) << character;
    // freeglut reports wheel turns as buttons 3 and 4, giving +1 and -1; ordinary buttons must
    // give 0, or a click would count as a step.
    EXPECT_EQ(wheelSteps(3), 1);
    EXPECT_EQ(wheelSteps(4), -1);
    EXPECT_EQ(wheelSteps(GLUT_LEFT_BUTTON), 0);
    EXPECT_EQ(wheelSteps(GLUT_RIGHT_BUTTON), 0);
    const unsigned char others[] = {'q', ' ', '\r', 0};
    for (const unsigned char key : others) EXPECT_EQ(decodeNormalKey(key), ViewerKey::Other);
    EXPECT_EQ(decodeMouseButton(GLUT_RIGHT_BUTTON), MouseButton::Right);
    EXPECT_EQ(decodeMouseButton(GLUT_LEFT_BUTTON), MouseButton::Other);
    EXPECT_EQ(decodeMouseButton(GLUT_MIDDLE_BUTTON), MouseButton::Other);
    EXPECT_EQ(decodeMouseButton(3), MouseButton::Other);   // a wheel step
    // GLUT_DOWN is 0 and GLUT_UP is 1, so using the state directly as a bool would invert the
    // answer.
    EXPECT_TRUE(isButtonPress(GLUT_DOWN));
    EXPECT_FALSE(isButtonPress(GLUT_UP));
}

TEST(KeyTable, TheHelpTextsKeysAreTheTablesOwn) {
    const std::string keys = keyHelpText();
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test.
    EXPECT_EQ(keys.rfind("Keys, in the window:\n", 0), 0u);
    EXPECT_NE(keys.find("move forward / backward 1 unit per frame"), std::string::npos);
    EXPECT_NE(keys.find("turn 0.005 radians per frame"), std::string::npos);
    EXPECT_NE(keys.find("look around, 0.001 radians per pixel"), std::string::npos);
    EXPECT_NE(keys.find("full screen at 640x480, 800x600, 1024x768, 32 bits"), std::string::npos);
    // --help prints the block, once.
    const std::string help = viewerHelpText();
    EXPECT_NE(help.find(keys), std::string::npos);
    // Equal first and last positions mean one occurrence; two npos results would also be equal,
    // but the checks above rule that out.
    EXPECT_EQ(help.find("Keys, in the window:"), help.rfind("Keys, in the window:"));
}

}  // namespace
