// Display modes: the function keys of the special-key callback (full-screen game modes, back to
// the window, screenshot) and the status line rebuilt after every special key. The mode table and
// the status formatting are plain code; the key handling drives the toolkit.
#pragma once

#include <cstddef>

struct Viewer;

constexpr size_t kGameModeStringSize = 16;   // holds "1024x768:32" and its terminating zero

// A full-screen mode bound to a function key: the toolkit's mode string and the size stored.
struct GameModeKey {
    int key;                  // GLUT_KEY_F1, F2 or F3
    const char* modeString;   // "640x480:32", "800x600:32", "1024x768:32"
    int width;
    int height;
};

// The entry for F1, F2 or F3; null for any other key.
const GameModeKey* gameModeForKey(int key);

// Writes the status line into out, bounded by size: "Current Mode: Window" when no game mode is
// active, else "Current Mode: Game Mode %dx%d at %d hertz, %d bpp".
void formatStatusText(char* out, size_t size, bool gameModeActive, int width, int height, int refreshRate,
                      int pixelDepth);

// Acts on one special key: F1, F2, F3 enter their game mode when the toolkit can, F4 returns to
// the start-up window at its real size, F12 saves a screenshot, the arrow keys steer the camera.
// Returns true when a full-screen window was entered and is current: the caller then registers
// the callbacks on it, which sets its scene up, before the status line is rebuilt.
bool actOnSpecialKey(Viewer& viewer, int key);

// Rebuilds statusText from what the toolkit reports now; done after every special key.
void rebuildStatusText(Viewer& viewer);
