// The viewer's whole state in one record, and its scene set-up and normal-key handling. The
// process's single Viewer lives in glut_callbacks.cpp; everything else takes it as a parameter.
#pragma once

#include "app/camera.h"
#include "app/display_modes.h"
#include "app/frame_logic.h"
#include "app/scene.h"
#include "app/scene_settings.h"
#include "terrain/height_field.h"
#include "texgen/synthesis.h"
#include "water/water.h"

// Place and size of the start-up window, saved when a game mode is entered from it.
struct WindowGeometry {
    bool saved = false;
    int x = 0, y = 0, width = 0, height = 0;
};

// Who writes what: the process entry sets the settings, loads the height field with its texture
// sampling and water placement, and records startupWindow; the input
// callbacks change the camera's speeds, drag and mode; the frame moves the camera, counts frames
// and animates the water; reshape and the function keys store the window size; the
// special-key callback writes statusText, the game-mode data and screenshotCount; every scene
// set-up adds a scene and sets the eye height; Esc releases the height field.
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

    int screenshotCount = 0;   // number of the next screenshot file; every write attempt uses one

    // The one water sheet: its ripples run on whichever window draws, and every scene set-up
    // starts them over; its texture name is the drawn scene's.
    WaterSurface water;

    SceneTable scenes;   // one scene per window, each made in that window's context

    // The synthesised texture's bytes, kept from one scene set-up to the next so that each
    // full-screen entry refills the same pages instead of mapping new ones.
    TextureBytes textureImage;
};

// Sets up a new scene for the current window in its rendering context: GL enables, terrain
// texture, terrain list, eye height at the ground of world (0, 0), light, water. When any of it
// cannot get its memory, ends the process as exitOutOfMemory does.
void initScene(Viewer& viewer);

// Leaves any game mode, prints outOfMemoryLine(what, the field's width and depth) on standard
// error and ends the process with kOutOfMemoryExitStatus (255).
[[noreturn]] void exitOutOfMemory(Viewer& viewer, const char* what);

// With the start-up marks on (timing/startup_times.h), waits for the frame just swapped to be
// drawn and marks the first frame, once per process; otherwise does nothing.
void markFirstFrameDrawn();

// Normal-key handling: Esc leaves any game mode, releases the height field and ends the process
// with status 0; every other key does nothing.
void keyboard(Viewer& viewer, unsigned char key);
