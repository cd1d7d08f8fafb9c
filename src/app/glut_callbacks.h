// The process's one viewer and the GLUT callbacks that forward to it.
#pragma once

// Process entry: settles the command line and a named heightmap before the toolkit starts
// (startBeforeToolkit: help, version, usage errors with 2, a refused map or a scene that cannot
// fit with its line and -1), hands the command line to glutInit, creates the 640 x 480 window
// "Heightmapped Terrain", registers the callbacks and runs GLUT's event loop. With no argument the
// start-up of old: window, then the default heightmap with normals, rescaled to 0..40 (-1,
// silently, when it cannot be loaded). Esc ends the process with 0.
int runViewer(int argc, char** argv);

// Registers every callback on the current window (and the global idle callback), then sets up
// the viewer's scene in that window's rendering context. Runs again for each full-screen window.
void registerCallbacks();

// The first part of registerCallbacks: key-repeat suppression and the keyboard, special-key,
// special-key-up, motion and mouse callbacks on the current window, and nothing else.
void registerInputCallbacks();
