// Carrying out what the display modes decide, with the toolkit: entering a full-screen game mode,
// going back to the start-up window, quitting, the screenshot of F12, the status line; and the
// idle step that does it, one queued key per step.
#pragma once

#include "app/display_modes.h"

struct Viewer;

// The idle callback: a frame (display), then the next queued key acted on (a game mode entered,
// the start-up window back, or the process ended). Between two mode changes the toolkit thus
// makes a whole pass: the events, among them those still queued for the window a change
// replaced, its deferred work, and the closing of replaced windows.
void idle(Viewer& viewer);

// Carries out one change: EnterFullScreen enters the action's mode when the toolkit can
// (registering the callbacks on the full-screen window, which sets its scene up, and storing the
// mode's size through reshape); BackToWindow returns to the start-up window at its real size;
// Quit ends the process (quitViewer). Entering and going back rebuild the status line.
void carryOut(Viewer& viewer, const DisplayAction& action);

// The special-key callback's work, after decoding: a repeat is dropped; F1 to F4 and F12 join
// the queue; any other key acts at once (the arrows steer the camera) and the status line is
// rebuilt.
void pressSpecialKey(Viewer& viewer, int code);

// The special-key-up callback's work: the key is no longer held, and an arrow key's motion stops.
void releaseSpecialKey(Viewer& viewer, int code);

// The normal-key callback's work: Esc quits at once, or after the function keys queued before it.
void pressNormalKey(Viewer& viewer, unsigned char key);

// Called by the frame once it is drawn, before the buffers are swapped: when F12 is next in the
// queue, saves the frame just drawn (the window on display, at the stored size) and rebuilds the
// status line.
void saveQueuedScreenshot(Viewer& viewer);

// Leaves the game mode, if one is active, and gives the keyboard focus back to where it was
// before the first mode was entered; for Esc, right before the process ends.
void leaveGameModeToQuit(const DisplayModes& modes);

// Leaves any game mode (the keyboard focus going back where it was before), releases the height
// field and ends the process with status 0, drawing no further frame.
[[noreturn]] void quitViewer(Viewer& viewer);
