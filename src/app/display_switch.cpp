// The toolkit side of the display modes: game-mode entry and exit, the start-up window's return,
// the screenshot and the status line, carried out in the idle step.
#include "app/display_switch.h"

#include "app/frame.h"
#include "app/glut_callbacks.h"
#include "app/test_hooks.h"
#include "app/viewer.h"
#include "app/window_focus.h"
#include "image/screenshot.h"

#include <GL/freeglut.h>

#include <cstdio>
#include <cstdlib>

namespace {

// Rebuilds the status line from what the toolkit reports now; done after every special key.
void rebuildStatusText(DisplayModes& modes) {
    if (glutGameModeGet(GLUT_GAME_MODE_ACTIVE) == 0) {
        modes.recordStatus(false, 0, 0, 0, 0);
    } else {
        modes.recordStatus(true, glutGameModeGet(GLUT_GAME_MODE_WIDTH), glutGameModeGet(GLUT_GAME_MODE_HEIGHT),
                           glutGameModeGet(GLUT_GAME_MODE_REFRESH_RATE), glutGameModeGet(GLUT_GAME_MODE_PIXEL_DEPTH));
    }
}

// The toolkit clears the callbacks of a full-screen window that is replaced or left at once,
// but destroys the window only at the end of its next pass over the events. Keys, releases and
// button events sent to it before the switch are still queued for it then, and would be dropped:
// registering the input callbacks on it again lets them reach the viewer, in order. The window
// made current for that is left current again.
void keepInputOfClosingWindow(Viewer& viewer, int closingWindow, int currentWindow) {
    if (closingWindow == 0) return;
    glutSetWindow(closingWindow);
    registerInputCallbacks(viewer);
    if (currentWindow != 0) glutSetWindow(currentWindow);
}

// Back to the start-up window, which the frames are drawn in from now on, from the full-screen
// window leftWindow (0: from the window itself). Any game mode still active is left. The
// start-up window gets back the place and size it had (the toolkit's full-screen resize may have
// landed on it), the keyboard focus goes back where it was before the mode, and its size goes
// through reshape so the viewport, projection, overlay and screenshot match it. Its next frame
// draws its own scene again.
void returnToWindow(Viewer& viewer, int leftWindow) {
    DisplayModes& modes = viewer.displayModes;
    const bool wasFullScreen = leftWindow != 0;
    if (glutGameModeGet(GLUT_GAME_MODE_ACTIVE) != 0) glutLeaveGameMode();
    if (modes.startupWindow() != 0) glutSetWindow(modes.startupWindow());
    modes.recordBackToWindow();
    int width = glutGet(GLUT_WINDOW_WIDTH);
    int height = glutGet(GLUT_WINDOW_HEIGHT);
    if (wasFullScreen) {
        const WindowGeometry& saved = modes.startupGeometry();
        if (saved.saved && (glutGet(GLUT_WINDOW_X) != saved.x || glutGet(GLUT_WINDOW_Y) != saved.y ||
                            width != saved.width || height != saved.height)) {
            glutPositionWindow(saved.x, saved.y);
            glutReshapeWindow(saved.width, saved.height);
            width = saved.width;
            height = saved.height;
        }
        // Waits for the server: every key sent to the full-screen window is queued by now.
        restoreKeyboardFocus(modes.focusBeforeGameMode());
        // Where the focus follows the pointer (PointerRoot), keys would still go to the left
        // window, which stays on the screen until the toolkit destroys it at the end of its next
        // pass: those that reach it after that pass are dropped with it. Unmapped now, it takes
        // no more, and the keys sent to it before are queued for its input callbacks.
        glutSetWindow(leftWindow);
        unmapCurrentWindow();
        keepInputOfClosingWindow(viewer, leftWindow, modes.startupWindow());
    }
    reshape(viewer, width, height);
}

void enterGameMode(Viewer& viewer, const GameModeKey& mode) {
    DisplayModes& modes = viewer.displayModes;
    glutGameModeString(mode.modeString);
    if (glutGameModeGet(GLUT_GAME_MODE_POSSIBLE) == 0) {
        // Hand the toolkit back the string of the last mode entered; nothing else changes.
        glutGameModeString(modes.gameModeString());
        return;
    }
    // From the window, its place, size and the keyboard focus are kept for the way back; they
    // are recorded only once the entry has worked.
    const bool fromWindow = glutGameModeGet(GLUT_GAME_MODE_ACTIVE) == 0;
    const int replacedWindow = fromWindow ? 0 : modes.displayedWindow();
    WindowGeometry geometry = modes.startupGeometry();
    if (fromWindow && glutGetWindow() == modes.startupWindow()) {
        geometry = {true, glutGet(GLUT_WINDOW_X), glutGet(GLUT_WINDOW_Y), glutGet(GLUT_WINDOW_WIDTH),
                    glutGet(GLUT_WINDOW_HEIGHT)};
    }
    const KeyboardFocus focus = fromWindow ? currentKeyboardFocus() : modes.focusBeforeGameMode();

    // From full screen, the mode on display is left first. The toolkit's own switch from one
    // mode to the next puts the full-screen window on its destroy list before it tries the new
    // mode and, when that fails, keeps pointing at the destroyed window as its game-mode window;
    // no later call could leave that mode safely. Left first, a failed entry leaves the toolkit
    // with no game mode, and the way out is the start-up window, as for F4.
    if (!fromWindow) glutLeaveGameMode();
    // A mouse button held down (a drag to look around) holds the pointer for the window it was
    // pressed in, and the toolkit would wait for its release before it grabs the pointer for the
    // full-screen window, drawing nothing meanwhile. The grab is let go first; the button's
    // release then comes from the full-screen window.
    releasePointerGrab();
    // On success the full-screen window is current. A failure from the window, though the mode
    // was reported possible, is left as an impossible mode is.
    int entered = glutEnterGameMode();
    if (!fromWindow && testFailsSwitchInFullScreen()) entered = 0;
    if (!modes.recordGameModeEntry(mode, entered, geometry, focus)) {
        glutGameModeString(modes.gameModeString());
        if (!fromWindow) returnToWindow(viewer, replacedWindow);
        return;
    }
    // The toolkit's deferred full-screen resize can grow the new window to the whole screen
    // (which a mode switch may leave at its larger size) or land on another window; asking for
    // the mode's size keeps the full-screen window, the stored size and F12 in step.
    glutReshapeWindow(mode.width, mode.height);
    keepInputOfClosingWindow(viewer, replacedWindow, modes.displayedWindow());
    registerCallbacks(viewer);   // on the full-screen window, with its scene set-up
    // The mode's size is the stored one from now on, as the window's own reshape will report it.
    reshape(viewer, mode.width, mode.height);
}

void saveScreenshotOfWindow(Viewer& viewer) {
    // The key has no other way to tell the user that nothing was saved (a read-only directory, a
    // full disk), so a failure gets one line on standard error.
    DisplayModes& modes = viewer.displayModes;
    const WindowSize& size = viewer.windowSize;
    const int firstNumber = modes.screenshotCount();
    int count = firstNumber;
    const TgaWriteStatus status = saveScreenshot("zorvikscreen", count, 0, 0, size.width, size.height);
    modes.recordScreenshotCount(count);
    if (status != TgaWriteStatus::Ok) {
        if (count > firstNumber) {
            std::fprintf(stderr, "Cannot write the screenshot zorvikscreen%d.tga\n", count - 1);
        } else {
            std::fprintf(stderr, "Cannot take a screenshot of %d x %d pixels\n", size.width, size.height);
        }
    }
}

}  // namespace

void idle(Viewer& viewer) {
    // A held key whose release went to another window (the focus moved while it was down) is
    // forgotten once the server has it up, so that its next press here is a press, not a
    // repeat. Asked only while a key is held.
    DisplayModes& modes = viewer.displayModes;
    if (!modes.heldKeys().empty()) modes.forgetReleasedKeys(specialKeysDown(modes.heldKeys().keys()));
    display(viewer);
    // Only here, never from a redraw: the toolkit runs redraws in its pass over the windows'
    // deferred work, where a new full-screen window's first redraw would act on the next key
    // before the events sent to the replaced window were read.
    carryOut(viewer, viewer.displayModes.takeNextAction());
}

void carryOut(Viewer& viewer, const DisplayAction& action) {
    switch (action.change) {
        case DisplayChange::None: return;
        case DisplayChange::Quit: quitViewer(viewer);
        case DisplayChange::EnterFullScreen: enterGameMode(viewer, *action.mode); break;
        case DisplayChange::BackToWindow: {
            const bool fullScreen = glutGameModeGet(GLUT_GAME_MODE_ACTIVE) != 0;
            returnToWindow(viewer, fullScreen ? viewer.displayModes.displayedWindow() : 0);
            break;
        }
    }
    rebuildStatusText(viewer.displayModes);
}

namespace {

bool isArrowKey(ViewerKey key) {
    return key == ViewerKey::Left || key == ViewerKey::Right || key == ViewerKey::Up || key == ViewerKey::Down;
}

// The end-to-end tests' camera line (test_hooks.h) for an arrow key's press or release.
void printCameraLine(const Camera& camera, ViewerKey key) {
    if (!isArrowKey(key) || !testPrintsCameraLines()) return;
    std::printf("camera %.3f %.3f %.3f at %d ms\n", double(camera.eyeX), double(camera.eyeY), double(camera.eyeZ),
                glutGet(GLUT_ELAPSED_TIME));
    std::fflush(stdout);
}

}  // namespace

void pressSpecialKey(Viewer& viewer, int code) {
    const ViewerKey key = decodeSpecialKey(code);
    if (viewer.displayModes.pressSpecialKey(code, key) != KeyPress::Other) return;
    // Over a named map: Home, and whether Shift goes with an arrow.
    flightKeyDown(viewer.camera, key, (glutGetModifiers() & GLUT_ACTIVE_SHIFT) != 0);
    printCameraLine(viewer.camera, key);
    arrowKeyDown(viewer.camera, key);   // ignores keys other than the arrows
    rebuildStatusText(viewer.displayModes);
}

void releaseSpecialKey(Viewer& viewer, int code) {
    viewer.displayModes.releaseSpecialKey(code);
    const ViewerKey key = decodeSpecialKey(code);
    arrowKeyUp(viewer.camera, key);
    printCameraLine(viewer.camera, key);
}

void pressNormalKey(Viewer& viewer, unsigned char key) {
    const ViewerKey decoded = decodeNormalKey(key);
    flightKeyDown(viewer.camera, decoded, false);   // R, + and - over a named map
    carryOut(viewer, {viewer.displayModes.pressNormalKey(decoded), nullptr});
}

void saveQueuedScreenshot(Viewer& viewer) {
    if (!viewer.displayModes.takeQueuedScreenshot()) return;
    saveScreenshotOfWindow(viewer);
    rebuildStatusText(viewer.displayModes);
}

void leaveGameModeToQuit(const DisplayModes& modes) {
    if (glutGameModeGet(GLUT_GAME_MODE_ACTIVE) == 0) return;
    glutLeaveGameMode();
    restoreKeyboardFocus(modes.focusBeforeGameMode());
}

void quitViewer(Viewer& viewer) {
    // No GL object is released and no further frame is drawn. A full-screen mode is left first
    // so the display gets its own video mode back (the process ending does not restore it).
    leaveGameModeToQuit(viewer.displayModes);
    // The chunks' builders read the field: they stop first.
    if (viewer.chunked.cache) viewer.chunked.cache->stop();
    viewer.chunked.pageMaker.reset();   // the page makers too
    freeHeightField(viewer.heightField);
    std::exit(0);
}
