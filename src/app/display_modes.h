// Display modes: the function keys of the special-key callback (full-screen game modes, back to
// the window, screenshot), the status line rebuilt after every special key, and the GL names each
// window's own scene set-up made, so every window draws with objects of its own context.
#pragma once

#include <GL/gl.h>

#include <cstddef>
#include <vector>

constexpr size_t kGameModeStringSize = 16;   // holds "1024x768:32" and its terminating zero

// Game-mode string of the last game mode entered; "640x480" until one is.
extern char gameModeString[kGameModeStringSize];

// GLUT window id of the start-up window (set by the process entry).
extern int startupWindow;

// GLUT window id of the window on display: the full-screen window while a game mode is active,
// else the start-up window; 0 (also the start-up window) until a game mode is first entered.
extern int displayedWindow;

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

// The GL names one window's scene set-up made in that window's context.
struct WindowScene {
    int window = 0;              // GLUT window id
    GLuint terrainList = 0;
    GLuint terrainTexture = 0;
    GLuint waterTexture = 0;
};

// The scenes by window; recording a window again replaces its entry.
class WindowSceneTable {
public:
    void record(const WindowScene& scene);
    const WindowScene* find(int window) const;

private:
    std::vector<WindowScene> scenes_;
};

// Records the current names (terrainList, terrainTexture, water.texture) for the current window.
// Called at the end of every scene set-up.
void recordCurrentWindowScene();

// Puts the names recorded for the current window back into terrainList, terrainTexture and
// water.texture when the last window drawn was another one. Called at the start of every frame.
void restoreCurrentWindowScene();

// GLUT special-key callback: F1, F2, F3 enter a game mode (scene set up again in it), F4 returns
// to the start-up window at its real size, F12 saves a screenshot, the arrow keys steer the
// camera; then the status line is rebuilt, for every key.
void specialKeyDown(int key, int x, int y);
