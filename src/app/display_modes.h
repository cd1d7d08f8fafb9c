// Display modes: the record of the function keys (full-screen game modes, back to the window,
// screenshot), the windows they switch between and the status line. Plain code: it decides what
// must change and records what was done; display_switch.cpp carries the changes out with the
// toolkit.
//
// Function keys wait in a queue and the idle step acts on them, one per step, in the order they
// came: entering or leaving a mode destroys the window that keys pressed just before were sent
// to, and a screenshot must read a frame drawn in the window on display. Keys pressed faster than
// a scene set-up takes are thus all handled, in order.
#pragma once

#include "app/key_input.h"
#include "app/window_focus.h"

#include <cstddef>
#include <deque>
#include <set>

constexpr size_t kGameModeStringSize = 16;   // holds "1024x768:32" and its terminating zero
constexpr size_t kStatusTextSize = 84;       // bytes of the display-mode line, terminating zero included

// Place and size of the start-up window, saved when a game mode is entered from it.
struct WindowGeometry {
    bool saved = false;
    int x = 0, y = 0, width = 0, height = 0;
};

// What the idle step must do for the next queued key.
enum class DisplayChange {
    None,              // nothing queued, or F12 next (it waits for a drawn frame)
    Quit,              // Esc
    EnterFullScreen,   // F1, F2 or F3: DisplayAction::mode is the mode and its size
    BackToWindow,      // F4
};

struct DisplayAction {
    DisplayChange change = DisplayChange::None;
    const GameModeKey* mode = nullptr;   // for EnterFullScreen
};

// What a special-key press comes to.
enum class KeyPress {
    Repeat,   // a held key's repeat, dropped
    Queued,   // F1 to F4 or F12, waiting for the idle step
    Other,    // any other key: it acts at once (the arrows steer the camera)
};

// The special keys held down. Where the X server reports a held key's repeats as presses alone,
// this tells a repeat from a new press: a press of a key still held is a repeat. Keys are the
// toolkit's codes, so that two keys the viewer ignores are still told apart.
class HeldKeys {
public:
    // Notes the key as held; false when it was held already (a repeat).
    bool press(int key) { return keys_.insert(key).second; }
    void release(int key) { keys_.erase(key); }
    bool empty() const { return keys_.empty(); }
    const std::set<int>& keys() const { return keys_; }

private:
    std::set<int> keys_;
};

// Writes the status line into out, bounded by size: "Current Mode: Window" when no game mode is
// active, else "Current Mode: Game Mode %dx%d at %d hertz, %d bpp".
void formatStatusText(char* out, size_t size, bool gameModeActive, int width, int height, int refreshRate,
                      int pixelDepth);

// The state of the display modes; written only through these members, by the key callbacks and
// the idle step.
class DisplayModes {
public:
    // At start-up, once the window exists: its GLUT id, and whether the server reports a held
    // key's repeats as presses alone (the viewer then drops repeats itself).
    void start(int startupWindow, bool keyRepeatsArePresses);

    // --- the key callbacks ---
    // A special key pressed (code: the toolkit's, key: decoded). F1 to F4 and F12 join the queue.
    KeyPress pressSpecialKey(int code, ViewerKey key);
    // A special key released: it is no longer held.
    void releaseSpecialKey(int code);
    // A normal key: Esc quits at once when no function key waits, else it joins the queue behind
    // them; every other key does nothing.
    DisplayChange pressNormalKey(ViewerKey key);
    // The held keys the server no longer has down, forgotten: their release went to another
    // window, so the next press of each is a press, not a repeat.
    void forgetReleasedKeys(const std::set<int>& keysStillDown);

    // --- the frame and the idle step ---
    // True when F12 is next in the queue: the frame just drawn is to be saved.
    bool screenshotIsNext() const;
    // Takes F12 off the queue when it is next; true then.
    bool takeQueuedScreenshot();
    // Takes the next queued key off the queue, unless it is F12 (which waits for a drawn frame),
    // and says what it asks for.
    DisplayAction takeNextAction();

    // --- what the switch did ---
    // An entry into mode, given glutEnterGameMode's result: for a window id, that window is on
    // display, the mode's string is the last one entered, geometry and focus are kept for the
    // way back, and the result is true. For 0 (the toolkit failed though it had said the mode was
    // possible) nothing is changed and the result is false.
    bool recordGameModeEntry(const GameModeKey& mode, int enteredWindow, const WindowGeometry& geometry,
                             const KeyboardFocus& focus);
    // The start-up window is on display again.
    void recordBackToWindow();
    // The status line rebuilt from what the toolkit reports (formatStatusText).
    void recordStatus(bool gameModeActive, int width, int height, int refreshRate, int pixelDepth);
    // The screenshot number to use next, after a save attempt.
    void recordScreenshotCount(int count) { screenshotCount_ = count; }

    // --- reading ---
    int startupWindow() const { return startupWindow_; }
    // GLUT window id of the window every frame is drawn in: the full-screen window while a game
    // mode is active, else the start-up window.
    int windowOnDisplay() const { return displayedWindow_ != 0 ? displayedWindow_ : startupWindow_; }
    // 0 until a game mode is entered, then the id of the window on display.
    int displayedWindow() const { return displayedWindow_; }
    const char* gameModeString() const { return gameModeString_; }
    const WindowGeometry& startupGeometry() const { return startupGeometry_; }
    const KeyboardFocus& focusBeforeGameMode() const { return focusBeforeGameMode_; }
    const char* statusText() const { return statusText_; }
    bool keyRepeatsArePresses() const { return keyRepeatsArePresses_; }
    const HeldKeys& heldKeys() const { return heldKeys_; }
    bool keysQueued() const { return !queuedKeys_.empty(); }
    int screenshotCount() const { return screenshotCount_; }

private:
    // Game-mode string of the last game mode entered.
    char gameModeString_[kGameModeStringSize] = "640x480";
    int startupWindow_ = 0;     // GLUT window id of the start-up window
    int displayedWindow_ = 0;   // see displayedWindow()
    WindowGeometry startupGeometry_;
    KeyboardFocus focusBeforeGameMode_;   // the keyboard focus when the first game mode was entered
    // Keys whose action waits for the idle step, oldest first: F1 to F4 and F12, and Esc when it
    // comes while others wait.
    std::deque<ViewerKey> queuedKeys_;
    bool keyRepeatsArePresses_ = false;
    HeldKeys heldKeys_;
    char statusText_[kStatusTextSize] = "";   // overlay line 9, empty until the first special key
    int screenshotCount_ = 0;   // number of the next screenshot file; every write attempt uses one
};
