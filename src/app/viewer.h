// The viewer's whole state in one record, and its scene set-up and normal-key handling. The
// process's single Viewer lives in glut_callbacks.cpp; everything else takes it as a parameter.
#pragma once

#include "app/camera.h"
#include "app/display_modes.h"
#include "app/frame_logic.h"
#include "app/scene.h"
#include "app/scene_settings.h"
#include "app/window_focus.h"
#include "terrain/chunked_terrain.h"
#include "terrain/chunked_terrain_gl.h"
#include "terrain/height_field.h"
#include "texgen/synthesis.h"
#include "water/water.h"

#include <deque>

// Place and size of the start-up window, saved when a game mode is entered from it.
struct WindowGeometry {
    bool saved = false;
    int x = 0, y = 0, width = 0, height = 0;
};

// How a named heightmap's terrain is drawn: in chunks with levels of detail (chunked_terrain.h),
// built once from the loaded and rescaled field. The vertex arrays live outside any rendering
// context, so a full-screen window draws them with nothing but a texture of its own. Inactive for
// the default scene and the demo, which draw the single display list.
struct ChunkedTerrainState {
    bool active = false;       // set once the chunks are built: frames draw them, not the list
    bool tintLevels = false;   // --lod-tint: each chunk in the colour of its level
    ChunkedTerrain terrain;
    double farPlane = 1000.0;  // world units; reaches the whole map from any point of it
    // What the latest frame drew of the terrain, for benchmarks and tests; not shown on screen.
    ChunkDrawStatistics lastFrame;
};

// Who writes what: the process entry sets the settings, loads the height field with its texture
// sampling and water placement, and records startupWindow; the input
// callbacks change the camera's speeds, drag and mode; the frame moves the camera, counts frames
// and animates the water; reshape and the function keys store the window size; the key
// callbacks queue the function keys (and an Esc behind them), which the frame acts on one at a
// time, writing statusText, the game-mode data and screenshotCount; every scene set-up adds a
// scene and sets the eye height; Esc releases the height field.
struct Viewer {
    // What the run shows and where its files are, set by the process entry before the heightmap
    // is loaded; with no argument the default scene's.
    SceneSettings settings;
    HeightField heightField;   // loaded and rescaled (0..40 by default) once, before the first scene set-up
    // Where the texture samples the field and where the water lies: the default scene's own for
    // it, fitted to the map for a named heightmap; set with the field.
    TextureSampling textureSampling;
    WaterPlacement waterPlacement;
    Camera camera;

    // Size in pixels used for the viewport, the overlay and the screenshot.
    int windowWidth = 0;
    int windowHeight = 0;
    float aspectRatio = 0.0f;   // windowWidth / windowHeight, for the perspective projection

    int frameCount = 0;                  // frames since the last frame-rate update, the latest included
    int lastFpsTime = 0;                 // toolkit elapsed time (ms) of the last frame-rate update
    char fpsText[kFpsTextSize] = "";     // overlay line 2, empty until the first update
    char statusText[kStatusTextSize] = "";   // overlay line 9, empty until the first special key

    // Game-mode string of the last game mode entered.
    char gameModeString[kGameModeStringSize] = "640x480";
    int startupWindow = 0;   // GLUT window id of the start-up window
    // GLUT window id of the window on display: the full-screen window while a game mode is
    // active, else the start-up window; 0 (also the start-up window) until a game mode is entered.
    int displayedWindow = 0;
    WindowGeometry startupGeometry;
    KeyboardFocus focusBeforeGameMode;   // the keyboard focus when the first game mode was entered

    // Keys whose action waits for the frame, oldest first: F1 to F4 and F12, and Esc when it
    // comes while others wait (see display_modes.h).
    std::deque<QueuedKey> queuedKeys;
    // True when the X server reports a held key's repeats as presses alone: the viewer then
    // drops repeats itself (heldKeys) and the toolkit passes every key event on.
    bool keyRepeatsArePresses = false;
    HeldKeys heldKeys;

    int screenshotCount = 0;   // number of the next screenshot file; every write attempt uses one

    // The one water sheet: its ripples run on whichever window draws, and every scene set-up
    // starts them over; its texture name is the drawn scene's.
    WaterSurface water;

    SceneTable scenes;   // one scene per window, each made in that window's context

    // The synthesised texture's bytes, kept from one scene set-up to the next so that each
    // full-screen entry refills the same pages instead of mapping new ones.
    TextureBytes textureImage;

    ChunkedTerrainState chunked;   // a named heightmap's terrain; written by useChunkedTerrain
};

// Sets up a new scene for the current window in its rendering context: GL enables, terrain
// texture, terrain list (for chunks, only the line the list would print), eye height at the
// ground of world (0, 0), light, water. When any of it cannot get its memory, ends the process
// as exitOutOfMemory does.
void initScene(Viewer& viewer);

// Leaves any game mode, prints outOfMemoryLine(what, the field's width and depth) on standard
// error and ends the process with kExitFailure (255).
[[noreturn]] void exitOutOfMemory(Viewer& viewer, const char* what);

// With the start-up marks on (timing/startup_times.h), waits for the frame just swapped to be
// drawn and marks the first frame, once per process; otherwise does nothing.
void markFirstFrameDrawn();

// For a named heightmap, once it is loaded and rescaled: builds the chunks of viewer.heightField
// and makes every scene set-up and frame from then on use them instead of the single list, with
// the levels tinted when tintLevels is set. Returns buildChunkedTerrain's status; on failure
// (ChunkedTerrainStatus::OutOfMemory for a map too large for the memory) the viewer is unchanged.
ChunkedTerrainStatus useChunkedTerrain(Viewer& viewer, bool tintLevels);

// Normal-key handling: Esc quits at once, or after the function keys queued before it have been
// acted on; every other key does nothing.
void keyboard(Viewer& viewer, unsigned char key);

// Leaves any game mode (the keyboard focus going back where it was before), releases the height
// field and ends the process with status 0, drawing no further frame.
[[noreturn]] void quitViewer(Viewer& viewer);
