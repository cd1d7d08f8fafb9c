// Function keys and status line. The mode table, status text and entry record come first and are
// plain code; the key handling below them drives the toolkit.
#include "app/display_modes.h"

#include "app/camera.h"
#include "app/frame.h"
#include "app/glut_callbacks.h"
#include "app/viewer.h"
#include "app/window_focus.h"
#include "image/screenshot.h"

#include <GL/freeglut.h>

#include <cstdio>

namespace {

constexpr GameModeKey kGameModeKeys[] = {
    {GLUT_KEY_F1, "640x480:32", 640, 480},
    {GLUT_KEY_F2, "800x600:32", 800, 600},
    {GLUT_KEY_F3, "1024x768:32", 1024, 768},
};

}  // namespace

const GameModeKey* gameModeForKey(int key) {
    for (const GameModeKey& entry : kGameModeKeys) {
        if (entry.key == key) return &entry;
    }
    return nullptr;
}

void formatStatusText(char* out, size_t size, bool gameModeActive, int width, int height, int refreshRate,
                      int pixelDepth) {
    if (!gameModeActive) {
        std::snprintf(out, size, "Current Mode: Window");
    } else {
        std::snprintf(out, size, "Current Mode: Game Mode %dx%d at %d hertz, %d bpp", width, height, refreshRate,
                      pixelDepth);
    }
}

bool isQueuedSpecialKey(int key) {
    return gameModeForKey(key) != nullptr || key == GLUT_KEY_F4 || key == GLUT_KEY_F12;
}

int windowOnDisplay(const Viewer& viewer) {
    return viewer.displayedWindow != 0 ? viewer.displayedWindow : viewer.startupWindow;
}

bool recordGameModeEntry(Viewer& viewer, const GameModeKey& mode, int enteredWindow) {
    if (enteredWindow <= 0) return false;
    viewer.displayedWindow = enteredWindow;
    std::snprintf(viewer.gameModeString, sizeof viewer.gameModeString, "%s", mode.modeString);
    viewer.windowWidth = mode.width;
    viewer.windowHeight = mode.height;
    return true;
}

namespace {

// The toolkit clears the callbacks of a full-screen window that is replaced or left at once,
// but destroys the window only at the end of its next pass over the events. Keys, releases and
// button events sent to it before the switch are still queued for it then, and would be dropped:
// registering the input callbacks on it again lets them reach the viewer, in order. The window
// made current for that is left current again.
void keepInputOfClosingWindow(int closingWindow, int currentWindow) {
    if (closingWindow == 0) return;
    glutSetWindow(closingWindow);
    registerInputCallbacks();
    if (currentWindow != 0) glutSetWindow(currentWindow);
}

void enterGameMode(Viewer& viewer, const GameModeKey& mode) {
    glutGameModeString(mode.modeString);
    if (glutGameModeGet(GLUT_GAME_MODE_POSSIBLE) == 0) {
        // Hand the toolkit back the string of the last mode entered; nothing else changes.
        glutGameModeString(viewer.gameModeString);
        return;
    }
    // From the window, its place, size and the keyboard focus are kept for the way back; they
    // are recorded only once the entry has worked.
    const bool fromWindow = glutGameModeGet(GLUT_GAME_MODE_ACTIVE) == 0;
    const int replacedWindow = fromWindow ? 0 : viewer.displayedWindow;
    WindowGeometry geometry = viewer.startupGeometry;
    if (fromWindow && glutGetWindow() == viewer.startupWindow) {
        geometry = {true, glutGet(GLUT_WINDOW_X), glutGet(GLUT_WINDOW_Y), glutGet(GLUT_WINDOW_WIDTH),
                    glutGet(GLUT_WINDOW_HEIGHT)};
    }
    const KeyboardFocus focus = fromWindow ? currentKeyboardFocus() : viewer.focusBeforeGameMode;

    // On success the full-screen window is current (a previous one is replaced). A failure,
    // though the mode was reported possible, is left as an impossible mode is.
    if (!recordGameModeEntry(viewer, mode, glutEnterGameMode())) {
        glutGameModeString(viewer.gameModeString);
        return;
    }
    viewer.startupGeometry = geometry;
    viewer.focusBeforeGameMode = focus;
    // The toolkit's deferred full-screen resize can grow the new window to the whole screen
    // (which a mode switch may leave at its larger size) or land on another window; asking for
    // the mode's size keeps the full-screen window, the stored size and F12 in step.
    glutReshapeWindow(mode.width, mode.height);
    keepInputOfClosingWindow(replacedWindow, viewer.displayedWindow);
    registerCallbacks();   // on the full-screen window, with its scene set-up
}

// Back to the start-up window, which the frames are drawn in from now on. It gets back the place
// and size it had (the toolkit's full-screen resize may have landed on it), the keyboard focus
// goes back where it was before the mode, and its size goes through reshape so the viewport,
// projection, overlay and screenshot match it. Its next frame draws its own scene again.
void returnToWindow(Viewer& viewer) {
    const bool wasFullScreen = glutGameModeGet(GLUT_GAME_MODE_ACTIVE) != 0;
    const int leftWindow = wasFullScreen ? viewer.displayedWindow : 0;
    if (wasFullScreen) glutLeaveGameMode();
    if (viewer.startupWindow != 0) glutSetWindow(viewer.startupWindow);
    viewer.displayedWindow = viewer.startupWindow;
    int width = glutGet(GLUT_WINDOW_WIDTH);
    int height = glutGet(GLUT_WINDOW_HEIGHT);
    if (wasFullScreen) {
        const WindowGeometry& saved = viewer.startupGeometry;
        if (saved.saved && (glutGet(GLUT_WINDOW_X) != saved.x || glutGet(GLUT_WINDOW_Y) != saved.y ||
                            width != saved.width || height != saved.height)) {
            glutPositionWindow(saved.x, saved.y);
            glutReshapeWindow(saved.width, saved.height);
            width = saved.width;
            height = saved.height;
        }
        // Waits for the server: every key sent to the full-screen window is queued by now.
        restoreKeyboardFocus(viewer.focusBeforeGameMode);
        keepInputOfClosingWindow(leftWindow, viewer.startupWindow);
    }
    reshape(viewer, width, height);
}

void saveScreenshotOfWindow(Viewer& viewer) {
    // The key has no other way to tell the user that nothing was saved (a read-only directory, a
    // full disk), so a failure gets one line on standard error.
    const int firstNumber = viewer.screenshotCount;
    if (saveScreenshot("zorvikscreen", viewer.screenshotCount, 0, 0, viewer.windowWidth, viewer.windowHeight) !=
        TgaWriteStatus::Ok) {
        if (viewer.screenshotCount > firstNumber) {
            std::fprintf(stderr, "Cannot write the screenshot zorvikscreen%d.tga\n", viewer.screenshotCount - 1);
        } else {
            std::fprintf(stderr, "Cannot take a screenshot of %d x %d pixels\n", viewer.windowWidth,
                         viewer.windowHeight);
        }
    }
}

bool screenshotIsNext(const Viewer& viewer) {
    return !viewer.queuedKeys.empty() && viewer.queuedKeys.front().special &&
           viewer.queuedKeys.front().key == GLUT_KEY_F12;
}

}  // namespace

void pressSpecialKey(Viewer& viewer, int key) {
    // Where the server reports repeats as presses alone, a press of a key still held is one;
    // elsewhere the toolkit has dropped them already.
    if (viewer.keyRepeatsArePresses && !viewer.heldKeys.press(key)) return;
    if (isQueuedSpecialKey(key)) {
        viewer.queuedKeys.push_back({true, key});
        return;
    }
    arrowKeyDown(viewer.camera, key);   // ignores keys other than the arrows
    rebuildStatusText(viewer);
}

void releaseSpecialKey(Viewer& viewer, int key) {
    viewer.heldKeys.release(key);
    arrowKeyUp(viewer.camera, key);
}

void saveQueuedScreenshot(Viewer& viewer) {
    if (!screenshotIsNext(viewer)) return;
    viewer.queuedKeys.pop_front();
    saveScreenshotOfWindow(viewer);
    rebuildStatusText(viewer);
}

void actOnQueuedKey(Viewer& viewer) {
    if (viewer.queuedKeys.empty() || screenshotIsNext(viewer)) return;
    const QueuedKey next = viewer.queuedKeys.front();
    viewer.queuedKeys.pop_front();
    if (!next.special) quitViewer(viewer);   // Esc, the one normal key queued
    if (const GameModeKey* mode = gameModeForKey(next.key)) {
        enterGameMode(viewer, *mode);
    } else {
        returnToWindow(viewer);   // F4
    }
    rebuildStatusText(viewer);
}

void leaveGameModeToQuit(Viewer& viewer) {
    if (glutGameModeGet(GLUT_GAME_MODE_ACTIVE) == 0) return;
    glutLeaveGameMode();
    restoreKeyboardFocus(viewer.focusBeforeGameMode);
}

void rebuildStatusText(Viewer& viewer) {
    if (glutGameModeGet(GLUT_GAME_MODE_ACTIVE) == 0) {
        formatStatusText(viewer.statusText, sizeof viewer.statusText, false, 0, 0, 0, 0);
    } else {
        const int width = glutGameModeGet(GLUT_GAME_MODE_WIDTH);
        const int height = glutGameModeGet(GLUT_GAME_MODE_HEIGHT);
        const int refreshRate = glutGameModeGet(GLUT_GAME_MODE_REFRESH_RATE);
        const int pixelDepth = glutGameModeGet(GLUT_GAME_MODE_PIXEL_DEPTH);
        formatStatusText(viewer.statusText, sizeof viewer.statusText, true, width, height, refreshRate, pixelDepth);
    }
}
