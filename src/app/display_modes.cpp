// The display modes' record: the key queue's rules, repeat detection and what each switch
// records. No toolkit calls here.
#include "app/display_modes.h"

#include <cstdio>

namespace {

// Queues the keys that switch the display or take a screenshot, hands them back in press order,
// and records what each switch led to. Special keys pass the repeat check before they can be
// queued. Screenshots leave through takeQueuedScreenshot and everything else through
// takeNextAction, so a caller has to use both to empty the queue.
bool isQueuedKey(ViewerKey key) {
    return gameModeForKey(key) != nullptr || key == ViewerKey::F4 || key == ViewerKey::F12;
}

}  // namespace

void formatStatusText(char* out, size_t size, bool gameModeActive, int width, int height, int refreshRate,
                      int pixelDepth) {
    if (!gameModeActive) {
        std::snprintf(out, size, "Current Mode: Window");
    } else {
        std::snprintf(out, size, "Current Mode: Game Mode %dx%d at %d hertz, %d bpp", width, height, refreshRate,
                      pixelDepth);
    }
}

void DisplayModes::start(int startupWindow, bool keyRepeatsArePresses) {
    startupWindow_ = startupWindow;
    keyRepeatsArePresses_ = keyRepeatsArePresses;
}

KeyPress DisplayModes::pressSpecialKey(int code, ViewerKey key) {
    // Where the server reports repeats as presses alone, a press of a key still held is one;
    // elsewhere the toolkit has dropped them already.
    if (keyRepeatsArePresses_ && !heldKeys_.press(code)) return KeyPress::Repeat;
    // Tested after the repeat check, so keys that are never queued are tracked as held too.
    if (!isQueuedKey(key)) return KeyPress::Other;
    queuedKeys_.push_back(key);
    return KeyPress::Queued;
}

void DisplayModes::releaseSpecialKey(int code) { heldKeys_.release(code); }

DisplayChange DisplayModes::pressNormalKey(ViewerKey key) {
    if (key != ViewerKey::Escape) return DisplayChange::None;
    // Function keys pressed before it are acted on first: Esc then waits its turn.
    if (!queuedKeys_.empty()) {
        queuedKeys_.push_back(key);
        return DisplayChange::None;
    }
    return DisplayChange::Quit;
}

void DisplayModes::forgetReleasedKeys(const std::set<int>& keysStillDown) {
    for (auto held = heldKeys_.keys().begin(); held != heldKeys_.keys().end();) {
        // Copies the key and steps on before the release, so that erasing this element cannot
        // leave the loop on an invalid iterator.
        const int key = *held++;
        if (keysStillDown.count(key) == 0) heldKeys_.release(key);
    }
}

bool DisplayModes::screenshotIsNext() const { return !queuedKeys_.empty() && queuedKeys_.front() == ViewerKey::F12; }

bool DisplayModes::takeQueuedScreenshot() {
    if (!screenshotIsNext()) return false;
    queuedKeys_.pop_front();
    return true;
}

DisplayAction DisplayModes::takeNextAction() {
    // An F12 in front holds back whatever follows: with F12 then Escape queued, this gives an
    // empty action until takeQueuedScreenshot has removed the F12, and Quit after that.
    if (queuedKeys_.empty() || screenshotIsNext()) return {};
    const ViewerKey next = queuedKeys_.front();
    queuedKeys_.pop_front();
    // Only an Escape pressed while other keys were waiting gets here; pressNormalKey answers Quit
    // directly when the queue is empty.
    if (next == ViewerKey::Escape) return {DisplayChange::Quit, nullptr};
    if (const GameModeKey* mode = gameModeForKey(next)) return {DisplayChange::EnterFullScreen, mode};
    return {DisplayChange::BackToWindow, nullptr};   // F4
}

bool DisplayModes::recordGameModeEntry(const GameModeKey& mode, int enteredWindow, const WindowGeometry& geometry,
                                       const KeyboardFocus& focus) {
    // Returns before anything is stored, so a failed entry keeps the previous window, mode string,
    // geometry and focus.
    if (enteredWindow <= 0) return false;
    displayedWindow_ = enteredWindow;
    std::snprintf(gameModeString_, sizeof gameModeString_, "%s", mode.modeString);
    startupGeometry_ = geometry;
    focusBeforeGameMode_ = focus;
    return true;
}

void DisplayModes::recordBackToWindow() { displayedWindow_ = startupWindow_; }

void DisplayModes::recordStatus(bool gameModeActive, int width, int height, int refreshRate, int pixelDepth) {
    formatStatusText(statusText_, sizeof statusText_, gameModeActive, width, height, refreshRate, pixelDepth);
}
