// Hooks for the end-to-end tests, read from the environment. A normal run sets none of these
// variables, and then nothing here changes what the viewer does: in particular no clear colour is
// ever set, so frames clear to OpenGL's initial black.
#pragma once

#include <optional>

// TERRAIN_TEST_CLEAR_COLOUR="R G B", three numbers from 0 to 1 separated by spaces: the colour
// every scene set-up gives glClearColor, so that a test can pick a colour the terrain never has
// and count the pixels the terrain leaves uncovered (cracks, or the background around the map).
constexpr const char* kTestClearColourVariable = "TERRAIN_TEST_CLEAR_COLOUR";

struct ClearColour {
    float red = 0.0f, green = 0.0f, blue = 0.0f;
};

// Reads "R G B" (C-locale decimal numbers, each from 0 to 1, separated by one or more spaces,
// nothing else). Nothing for a null text or anything else.
std::optional<ClearColour> parseClearColour(const char* text);

// The hook's colour, from the environment; nothing when the variable is unset or not "R G B" (a
// malformed value is ignored rather than drawn, so a test that relies on it sees no such pixels).
std::optional<ClearColour> testClearColour();

// TERRAIN_TEST_FAIL_SWITCH_IN_FULL_SCREEN=1: every full-screen entry made from full screen is
// taken as failed, as when the toolkit cannot change the video mode though it said it could, so
// that a test can see the viewer's way out of it.
constexpr const char* kTestFailSwitchVariable = "TERRAIN_TEST_FAIL_SWITCH_IN_FULL_SCREEN";

// True when that variable is "1".
bool testFailsSwitchInFullScreen();

// TERRAIN_TEST_FRAME_DELAY_MS=N (1 to 1000): every frame waits N ms after it is drawn, so that a
// test can run the viewer at a lower frame rate.
constexpr const char* kTestFrameDelayVariable = "TERRAIN_TEST_FRAME_DELAY_MS";

// The hook's delay in ms; 0 when the variable is unset or not a count from 1 to 1000.
int testFrameDelayMs();

// TERRAIN_TEST_CAMERA_LINES=1: each press and release of an arrow key prints
// "camera X Y Z at T ms" (the eye in world units, the toolkit's elapsed time) on standard output,
// so that a test can measure how far the camera went and in what time.
constexpr const char* kTestCameraLinesVariable = "TERRAIN_TEST_CAMERA_LINES";
bool testPrintsCameraLines();

// TERRAIN_TEST_DEFAULT_START_VIEW=1: a named heightmap starts at the default scene's eye (world
// (0, 5), eye height above the ground of (0, 0), looking along -z), so that a test can compare its
// chunks with the single list from the same eye.
constexpr const char* kTestDefaultStartViewVariable = "TERRAIN_TEST_DEFAULT_START_VIEW";
bool testUsesDefaultStartView();

// TERRAIN_TEST_DEFAULT_LIGHT=1: a named heightmap is lit as the default scene is (its light fixed
// beside the eye, not the map's sun), so that a test can compare its picture with the default
// scene's pixel for pixel.
constexpr const char* kTestDefaultLightVariable = "TERRAIN_TEST_DEFAULT_LIGHT";
bool testUsesDefaultLight();

// TERRAIN_TEST_PAGE_LINES=1: every frame over a named map prints, once it is swapped,
// "pages E A W at T ms triangles N uploads U outside X camera X ... swap X" on standard output:
// how many of its nodes drew with their own texture page (E), with a coarser page while theirs
// was being made (A), with the whole-map texture (W); T, when the frame started, a steady clock's
// milliseconds with three decimals (from an arbitrary origin); the terrain's triangles drawn, the
// pages uploaded, and each phase's microseconds in the order of app/frame_phases.h (outside: the
// time since the previous frame ended). So a measure can follow the pages during a flight and
// tell where a slow frame's time went.
constexpr const char* kTestPageLinesVariable = "TERRAIN_TEST_PAGE_LINES";
bool testPrintsPageLines();
