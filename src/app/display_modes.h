// Display modes: the function keys of the special-key callback (full-screen game modes, back to
// the window, screenshot) and the status line rebuilt after every special key. The mode table, the
// status formatting and what an entry records are plain code; the key handling drives the toolkit.
//
// Function keys wait in a queue and the frame acts on them, one per frame, in the order they came:
// entering or leaving a mode destroys the window that keys pressed just before were sent to, and
// a screenshot must read a frame drawn in the window on display. Keys pressed faster than a scene
// set-up takes are thus all handled, in order.
#pragma once

#include <cstddef>
#include <set>

struct Viewer;

constexpr size_t kGameModeStringSize = 16;   // holds "1024x768:32" and its terminating zero

// A full-screen mode bound to a function key: the toolkit's mode string and the size stored.
struct GameModeKey {
    int key;                  // GLUT_KEY_F1, F2 or F3
    const char* modeString;   // "640x480:32", "800x600:32", "1024x768:32"
    int width;
    int height;
};

// A key waiting for the frame to act on it.
struct QueuedKey {
    bool special;   // a GLUT special key (F1 to F4, F12); otherwise a normal key (Esc)
    int key;
};

// The special keys held down. Where the X server reports a held key's repeats as presses alone,
// this tells a repeat from a new press: a press of a key still held is a repeat.
class HeldKeys {
public:
    // Notes the key as held; false when it was held already (a repeat).
    bool press(int key) { return keys_.insert(key).second; }
    void release(int key) { keys_.erase(key); }

private:
    std::set<int> keys_;
};

// The entry for F1, F2 or F3; null for any other key.
const GameModeKey* gameModeForKey(int key);

// Writes the status line into out, bounded by size: "Current Mode: Window" when no game mode is
// active, else "Current Mode: Game Mode %dx%d at %d hertz, %d bpp".
void formatStatusText(char* out, size_t size, bool gameModeActive, int width, int height, int refreshRate,
                      int pixelDepth);

// True for the special keys that wait in the queue: F1, F2, F3, F4 and F12.
bool isQueuedSpecialKey(int key);

// GLUT window id of the window on display, which every frame is drawn in: the full-screen window
// while a game mode is active, else the start-up window.
int windowOnDisplay(const Viewer& viewer);

// What entering a game mode records, given glutEnterGameMode's result: for a window id, that
// window as the one on display, the mode's string as the last one entered and its size as the
// stored one, and true. For 0, the toolkit's failure even though it reported the mode possible:
// nothing is changed and the result is false, as for an impossible mode.
bool recordGameModeEntry(Viewer& viewer, const GameModeKey& mode, int enteredWindow);

// The special-key callback: a repeat of a held key is dropped (where keyRepeatsArePresses); F1 to
// F4 and F12 join the queue; any other key acts at once (the arrow keys steer the camera) and the
// status line is rebuilt.
void pressSpecialKey(Viewer& viewer, int key);

// The special-key-up callback: the key is no longer held, and an arrow key's motion stops.
void releaseSpecialKey(Viewer& viewer, int key);

// Called by the frame once it is drawn, before the buffers are swapped: when F12 is next in the
// queue, saves the frame just drawn (the window on display, at the stored size) and rebuilds the
// status line.
void saveQueuedScreenshot(Viewer& viewer);

// Called by the frame after the swap: acts on the next queued key unless it is F12, which waits
// for the next frame. F1, F2, F3 enter their game mode when the toolkit can (registering the
// callbacks on the full-screen window, which sets its scene up); F4 returns to the start-up
// window at its real size; either rebuilds the status line. A queued Esc quits.
void actOnQueuedKey(Viewer& viewer);

// Leaves the game mode, if one is active, and gives the keyboard focus back to where it was
// before the first mode was entered; for Esc, right before the process ends.
void leaveGameModeToQuit(Viewer& viewer);

// Rebuilds statusText from what the toolkit reports now; done after every special key.
void rebuildStatusText(Viewer& viewer);
