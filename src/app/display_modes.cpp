// Function keys and status line. The mode table and status text come first and are plain code;
// the key handling below them drives the toolkit.
#include "app/display_modes.h"

#include "app/camera.h"
#include "app/frame.h"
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

namespace {

// True when the mode was entered: the full-screen window is then current.
bool enterGameMode(Viewer& viewer, const GameModeKey& mode) {
    glutGameModeString(mode.modeString);
    if (glutGameModeGet(GLUT_GAME_MODE_POSSIBLE) == 0) {
        // Hand the toolkit back the string of the last mode entered; nothing else changes.
        glutGameModeString(viewer.gameModeString);
        return false;
    }
    if (glutGameModeGet(GLUT_GAME_MODE_ACTIVE) == 0 && glutGetWindow() == viewer.startupWindow) {
        viewer.startupGeometry = {true, glutGet(GLUT_WINDOW_X), glutGet(GLUT_WINDOW_Y), glutGet(GLUT_WINDOW_WIDTH),
                                  glutGet(GLUT_WINDOW_HEIGHT)};
    }
    glutEnterGameMode();   // the full-screen window is now current (a previous one is replaced)
    viewer.displayedWindow = glutGetWindow();
    // The toolkit's deferred full-screen resize can grow the new window to the whole screen
    // (which a mode switch may leave at its larger size) or land on another window; asking for
    // the mode's size keeps the full-screen window, the stored size and F12 in step.
    glutReshapeWindow(mode.width, mode.height);
    std::snprintf(viewer.gameModeString, sizeof viewer.gameModeString, "%s", mode.modeString);
    viewer.windowWidth = mode.width;
    viewer.windowHeight = mode.height;
    return true;
}

// Back to the start-up window. The idle callback draws into the current window, so the start-up
// window is made current before the next frame (the full-screen one is gone); it gets back the
// place and size it had (the toolkit's full-screen resize may have landed on it) and the keyboard
// focus, and its size goes through reshape so the viewport, projection, overlay and screenshot
// match it. Its next frame draws its own scene again.
void returnToWindow(Viewer& viewer) {
    const bool wasFullScreen = glutGameModeGet(GLUT_GAME_MODE_ACTIVE) != 0;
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
        focusCurrentWindow();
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

}  // namespace

bool actOnSpecialKey(Viewer& viewer, int key) {
    if (const GameModeKey* mode = gameModeForKey(key)) return enterGameMode(viewer, *mode);
    if (key == GLUT_KEY_F4) {
        returnToWindow(viewer);
    } else if (key == GLUT_KEY_F12) {
        saveScreenshotOfWindow(viewer);
    } else {
        arrowKeyDown(viewer.camera, key);   // ignores keys other than the arrows
    }
    return false;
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
