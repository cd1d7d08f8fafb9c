// The frame: camera motion, the scene, the water, the frame-rate figure and the text overlay,
// drawn by one function that is both the display and the idle callback; and the reshape callback
// that keeps the viewport, projection and stored window size.
#pragma once

#include "app/frame_logic.h"

// Size in pixels used for the viewport, the overlay and the screenshot; set by reshape and by
// the display-mode keys.
extern int windowWidth;
extern int windowHeight;
extern float aspectRatio;   // windowWidth / windowHeight, for the perspective projection

extern int frameCount;      // frames since the last frame-rate update, the latest included
extern int lastFpsTime;     // toolkit elapsed time (ms) of the last frame-rate update
extern char fpsText[kFpsTextSize];        // overlay line 2, empty until the first update
extern char statusText[kStatusTextSize];  // overlay line 9, written by the special-key callback

// Font of every overlay line: GLUT_BITMAP_8_BY_13.
void* overlayFont();

// GLUT display and idle callback: one whole frame.
void display();

// GLUT reshape callback: stores the size (height 0 taken as 1), sets the viewport, a 45-degree
// perspective (near 0.1, far 1000) and the camera's view.
void reshape(int width, int height);

// Switches the projection to overlay coordinates (origin top-left, y down, one unit per stored
// pixel), saving the previous projection; leaves the model-view matrix selected.
void beginOverlay();

// Restores the projection saved by beginOverlay; leaves the model-view matrix selected.
void endOverlay();

// One line of bitmap text, baseline starting at (x, y) in the current coordinates, in the
// current colour.
void drawText(float x, float y, void* font, const char* text);
