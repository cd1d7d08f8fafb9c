// The process entry and the GLUT callbacks. The process's one Viewer lives in runViewer's frame
// for the whole event loop; every callback is registered with its address as the toolkit's user
// data and forwards to the operation on it, so no callback needs a variable of its own.
#pragma once

struct Viewer;

// Process entry: settles the command line and a named heightmap before the toolkit starts
// (startBeforeToolkit: help, version, usage errors with 2, a refused map or a scene that cannot
// fit with its line and -1), hands the command line to glutInit, creates the window "Heightmapped
// Terrain" (640 x 480 at 100, 100, or what -geometry gives of these), registers the callbacks and runs GLUT's event loop. With no argument the
// start-up of old: window, then the default heightmap with normals, rescaled to 0..40 (-1,
// silently, when it cannot be loaded). Esc ends the process with 0.
int runViewer(int argc, char** argv);

// Registers every callback on the current window (and the global idle callback), then sets up
// the viewer's scene in that window's rendering context. Runs again for each full-screen window.
void registerCallbacks(Viewer& viewer);

// The first part of registerCallbacks: key-repeat suppression and the keyboard, special-key,
// special-key-up, motion and mouse callbacks on the current window, and nothing else.
void registerInputCallbacks(Viewer& viewer);
