// Key decoding and the key table.
#include "app/key_input.h"

#include <GL/freeglut_std.h>

#include <cstdio>

namespace {

// Turns the toolkit's key, button and wheel codes into the viewer's own values and writes the
// texts that describe them. The decoders are pure lookups that send a code they do not know to
// Other or 0, so a caller need not filter first. A decoded function key then finds its full-screen
// mode in this table. The --help text reads the same table by position, so its three entries must
// stay in F1, F2, F3 order.
constexpr GameModeKey kGameModeKeys[] = {
    {ViewerKey::F1, "640x480:32", 640, 480},
    {ViewerKey::F2, "800x600:32", 800, 600},
    {ViewerKey::F3, "1024x768:32", 1024, 768},
};

}  // namespace

// The sizes are spelled out here, not read from kGameModeKeys, so a changed mode must be changed
// in both places.
const char* const kOverlayHelpLines[kOverlayHelpLineCount] = {
    "F1  - Display  640x480 32 bits", "F2  - Display  800x600 32 bits", "F3  - Display  1024x768 32 bits",
    "F4  - Window Mode",              "F12 - Grab Screen",              "Esc - Quit",
};

ViewerKey decodeSpecialKey(int glutKey) {
    switch (glutKey) {
        case GLUT_KEY_F1: return ViewerKey::F1;
        case GLUT_KEY_F2: return ViewerKey::F2;
        case GLUT_KEY_F3: return ViewerKey::F3;
        case GLUT_KEY_F4: return ViewerKey::F4;
        case GLUT_KEY_F12: return ViewerKey::F12;
        case GLUT_KEY_LEFT: return ViewerKey::Left;
        case GLUT_KEY_RIGHT: return ViewerKey::Right;
        case GLUT_KEY_UP: return ViewerKey::Up;
        case GLUT_KEY_DOWN: return ViewerKey::Down;
        case GLUT_KEY_HOME: return ViewerKey::Home;
        default: return ViewerKey::Other;
    }
}

ViewerKey decodeNormalKey(unsigned char key) {
    switch (key) {
        case 27: return ViewerKey::Escape;
        case 'R': case 'r': return ViewerKey::Home;
        // Both characters count, so on a US keyboard the key works with or without Shift.
        case '+': case '=': return ViewerKey::Faster;
        case '-': case '_': return ViewerKey::Slower;
        default: return ViewerKey::Other;
    }
}

MouseButton decodeMouseButton(int glutButton) {
    return glutButton == GLUT_RIGHT_BUTTON ? MouseButton::Right : MouseButton::Other;
}

bool isButtonPress(int glutState) { return glutState == GLUT_DOWN; }

int wheelSteps(int glutButton) {
    if (glutButton == 3) return 1;
    if (glutButton == 4) return -1;
    return 0;
}

const GameModeKey* gameModeForKey(ViewerKey key) {
    for (const GameModeKey& entry : kGameModeKeys) {
        // Points into the static table, so it stays valid for the whole run and must not be freed.
        if (entry.key == key) return &entry;
    }
    return nullptr;
}

std::string keyHelpText() {
    // Holds one formatted line at a time; snprintf would cut a longer one and lose its newline.
    // The longest now, for F1 / F2 / F3, takes 81 characters.
    char line[96];
    std::string text = "Keys, in the window:\n";
    std::snprintf(line, sizeof line, "  %-28smove forward / backward %g unit per frame\n", "Up / Down arrow, held",
                  double(kMoveSpeed));
    text += line;
    std::snprintf(line, sizeof line, "  %-28sturn %g radians per frame\n", "Left / Right arrow, held", double(kTurnRate));
    text += line;
    std::snprintf(line, sizeof line, "  %-28slook around, %g radians per pixel\n", "drag with any mouse button",
                  kLookPerPixel);
    text += line;
    // Spaced by hand to match %-28s: two spaces and a 28-wide field come before each description.
    text += "  right mouse button release  switch between fly and walk\n";
    const GameModeKey& f1 = kGameModeKeys[0];
    const GameModeKey& f2 = kGameModeKeys[1];
    const GameModeKey& f3 = kGameModeKeys[2];
    std::snprintf(line, sizeof line, "  %-28sfull screen at %dx%d, %dx%d, %dx%d, 32 bits\n", "F1 / F2 / F3", f1.width,
                  f1.height, f2.width, f2.height, f3.width, f3.height);
    text += line;
    text += "  F4                          back to the window\n";
    text += "  F12                         save a screenshot\n";
    text += "  Esc                         quit\n";
    text += "Over a HEIGHTMAP the arrows move by time, as at 60 frames a second, and:\n";
    const char* const flightKeys[][2] = {
        {"Shift with an arrow", "ten times as fast"},
        {"+ / - or the mouse wheel", "double / halve the speed"},
        {"Home or R", "back to the start view"},
    };
    for (const auto& key : flightKeys) {
        std::snprintf(line, sizeof line, "  %-28s%s\n", key[0], key[1]);
        text += line;
    }
    return text;
}
