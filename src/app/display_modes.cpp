// Function keys, status line and per-window GL names. The GLUT glue is at the bottom; the mode
// table, status text and scene table above it are plain code.
#include "app/display_modes.h"

#include "app/camera.h"
#include "app/frame.h"
#include "app/viewer.h"
#include "app/window_focus.h"
#include "image/screenshot.h"

#include <GL/freeglut.h>

#include <cstdio>

char gameModeString[kGameModeStringSize] = "640x480";
int startupWindow = 0;
int displayedWindow = 0;

namespace {

constexpr GameModeKey kGameModeKeys[] = {
    {GLUT_KEY_F1, "640x480:32", 640, 480},
    {GLUT_KEY_F2, "800x600:32", 800, 600},
    {GLUT_KEY_F3, "1024x768:32", 1024, 768},
};

WindowSceneTable windowScenes;
int screenshotCount = 0;   // number of the next screenshot file; every attempt of the run uses one
int lastDrawnWindow = 0;   // window whose names are in terrainList, terrainTexture, water.texture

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

void WindowSceneTable::record(const WindowScene& scene) {
    for (WindowScene& entry : scenes_) {
        if (entry.window == scene.window) {
            entry = scene;
            return;
        }
    }
    scenes_.push_back(scene);
}

const WindowScene* WindowSceneTable::find(int window) const {
    for (const WindowScene& entry : scenes_) {
        if (entry.window == window) return &entry;
    }
    return nullptr;
}

void recordCurrentWindowScene() {
    WindowScene scene;
    scene.window = glutGetWindow();
    scene.terrainList = terrainList;
    scene.terrainTexture = terrainTexture;
    scene.waterTexture = water.texture;
    windowScenes.record(scene);
    lastDrawnWindow = scene.window;
}

void restoreCurrentWindowScene() {
    const int window = glutGetWindow();
    if (window == lastDrawnWindow) return;
    // A game mode's set-up left its own context's names in the module values; names are not
    // shared between contexts, so each window goes back to those of its own set-up.
    if (const WindowScene* scene = windowScenes.find(window)) {
        terrainList = scene->terrainList;
        terrainTexture = scene->terrainTexture;
        water.texture = scene->waterTexture;
        lastDrawnWindow = window;
    }
}

namespace {

// Where the start-up window was and how big, when a game mode was entered from it.
struct WindowGeometry {
    bool saved = false;
    int x = 0, y = 0, width = 0, height = 0;
};
WindowGeometry startupGeometry;

void enterGameMode(const GameModeKey& mode) {
    glutGameModeString(mode.modeString);
    if (glutGameModeGet(GLUT_GAME_MODE_POSSIBLE) != 0) {
        if (glutGameModeGet(GLUT_GAME_MODE_ACTIVE) == 0 && glutGetWindow() == startupWindow) {
            startupGeometry = {true, glutGet(GLUT_WINDOW_X), glutGet(GLUT_WINDOW_Y), glutGet(GLUT_WINDOW_WIDTH),
                               glutGet(GLUT_WINDOW_HEIGHT)};
        }
        glutEnterGameMode();   // the full-screen window is now current (a previous one is replaced)
        displayedWindow = glutGetWindow();
        // The toolkit's deferred full-screen resize can grow the new window to the whole screen
        // (which a mode switch may leave at its larger size) or land on another window; asking
        // for the mode's size keeps the full-screen window, the stored size and F12 in step.
        glutReshapeWindow(mode.width, mode.height);
        std::snprintf(gameModeString, sizeof gameModeString, "%s", mode.modeString);
        windowWidth = mode.width;
        windowHeight = mode.height;
        registerCallbacks();
    } else {
        // Hand the toolkit back the string of the last mode entered; nothing else changes.
        glutGameModeString(gameModeString);
    }
}

// Back to the start-up window. The idle callback draws into the current window, so the start-up
// window is made current before the next frame (the full-screen one is gone); it gets back the
// place and size it had (the toolkit's full-screen resize may have landed on it) and the keyboard
// focus, and its size goes through reshape so the viewport, projection, overlay and screenshot
// match it.
void returnToWindow() {
    const bool wasFullScreen = glutGameModeGet(GLUT_GAME_MODE_ACTIVE) != 0;
    if (wasFullScreen) glutLeaveGameMode();
    if (startupWindow != 0) glutSetWindow(startupWindow);
    displayedWindow = startupWindow;
    int width = glutGet(GLUT_WINDOW_WIDTH);
    int height = glutGet(GLUT_WINDOW_HEIGHT);
    if (wasFullScreen) {
        const WindowGeometry& saved = startupGeometry;
        if (saved.saved && (glutGet(GLUT_WINDOW_X) != saved.x || glutGet(GLUT_WINDOW_Y) != saved.y ||
                            width != saved.width || height != saved.height)) {
            glutPositionWindow(saved.x, saved.y);
            glutReshapeWindow(saved.width, saved.height);
            width = saved.width;
            height = saved.height;
        }
        focusCurrentWindow();
    }
    reshape(width, height);
    restoreCurrentWindowScene();
}

}  // namespace

void specialKeyDown(int key, int /*x*/, int /*y*/) {
    if (const GameModeKey* mode = gameModeForKey(key)) {
        enterGameMode(*mode);
    } else if (key == GLUT_KEY_F4) {
        returnToWindow();
    } else if (key == GLUT_KEY_F12) {
        // The key has no other way to tell the user that nothing was saved (a read-only
        // directory, a full disk), so a failure gets one line on standard error.
        const int firstNumber = screenshotCount;
        if (saveScreenshot("zorvikscreen", screenshotCount, 0, 0, windowWidth, windowHeight) != TgaWriteStatus::Ok) {
            if (screenshotCount > firstNumber) {
                std::fprintf(stderr, "Cannot write the screenshot zorvikscreen%d.tga\n", screenshotCount - 1);
            } else {
                std::fprintf(stderr, "Cannot take a screenshot of %d x %d pixels\n", windowWidth, windowHeight);
            }
        }
    } else {
        arrowKeyDown(camera, key);   // ignores keys other than the arrows
    }
    // Rebuilt for every special key, from what the toolkit reports now.
    if (glutGameModeGet(GLUT_GAME_MODE_ACTIVE) == 0) {
        formatStatusText(statusText, sizeof statusText, false, 0, 0, 0, 0);
    } else {
        const int width = glutGameModeGet(GLUT_GAME_MODE_WIDTH);
        const int height = glutGameModeGet(GLUT_GAME_MODE_HEIGHT);
        const int refreshRate = glutGameModeGet(GLUT_GAME_MODE_REFRESH_RATE);
        const int pixelDepth = glutGameModeGet(GLUT_GAME_MODE_PIXEL_DEPTH);
        formatStatusText(statusText, sizeof statusText, true, width, height, refreshRate, pixelDepth);
    }
}
