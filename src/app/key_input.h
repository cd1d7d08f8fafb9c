// The viewer's own names for the keys and buttons it acts on, the one place the toolkit's codes
// are turned into them, and the key table that the overlay's help lines and the --help text are
// written from. Plain code: the toolkit's codes are compile-time constants of its header.
#pragma once

#include <string>

// A key the viewer acts on; Other for every key it ignores (special or normal).
// Home (Home, R or r), Faster (+ or =) and Slower (- or _) act over named maps only.
enum class ViewerKey { Other, F1, F2, F3, F4, F12, Escape, Left, Right, Up, Down, Home, Faster, Slower };

// A mouse button as the camera tells them apart: the right one toggles fly and walk.
enum class MouseButton { Right, Other };

// A GLUT special-key code (GLUT_KEY_*), and a normal key's character.
ViewerKey decodeSpecialKey(int glutKey);
ViewerKey decodeNormalKey(unsigned char key);
// A GLUT button code; and whether a GLUT button state is GLUT_DOWN (a press).
MouseButton decodeMouseButton(int glutButton);
bool isButtonPress(int glutState);
// The wheel as the toolkit reports it, as button presses: +1 for a step up (button 3), -1 for a
// step down (button 4), 0 for any other button.
int wheelSteps(int glutButton);

// The camera's rates, stated once for the camera and the --help text.
constexpr float kTurnRate = 0.005f;      // radians per frame while Left or Right is held
constexpr float kMoveSpeed = 1.0f;       // world units per frame while Up or Down is held
constexpr double kLookPerPixel = 0.001;  // radians per pixel of pointer travel

// A full-screen mode bound to a function key: the toolkit's mode string and the size stored.
struct GameModeKey {
    ViewerKey key;            // F1, F2 or F3
    const char* modeString;   // "640x480:32", "800x600:32", "1024x768:32"
    int width;
    int height;
};

// The entry for F1, F2 or F3; null for any other key.
const GameModeKey* gameModeForKey(ViewerKey key);

// The overlay's six help lines, in drawing order (F1, F2, F3, F4, F12, Esc).
constexpr int kOverlayHelpLineCount = 6;
extern const char* const kOverlayHelpLines[kOverlayHelpLineCount];

// The "Keys, in the window:" part of --help: its heading and one line per key or button, each
// ending in a newline, the rates and the mode sizes taken from the constants above.
std::string keyHelpText();
