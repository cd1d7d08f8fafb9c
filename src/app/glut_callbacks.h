// The process entry and the GLUT callbacks. The process's one Viewer lives in runViewer's frame
// for the whole event loop; every callback is registered with its address as the toolkit's user
// data and forwards to the operation on it, so no callback needs a variable of its own.
#pragma once

struct Viewer;

// Process entry: answers --help and --version before the toolkit starts, hands the command line to
// glutInit, checks what it leaves (a usage error returns 2), enters the demo folder for --demo,
// creates the 640 x 480 window "Heightmapped Terrain", loads the heightmap with normals and
// rescales it (0..40 unless a named heightmap's range is given), registers the callbacks and runs
// GLUT's event loop. Returns -1 when the heightmap cannot be loaded or the demo folder cannot be
// made (before any scene set-up); Esc ends the process with 0. With no argument the start-up of old:
// window, then the default heightmap.
int runViewer(int argc, char** argv);

// Registers every callback on the current window (and the global idle callback), then sets up
// the viewer's scene in that window's rendering context. Runs again for each full-screen window.
void registerCallbacks(Viewer& viewer);

// The first part of registerCallbacks: key-repeat suppression and the keyboard, special-key,
// special-key-up, motion and mouse callbacks on the current window, and nothing else.
void registerInputCallbacks(Viewer& viewer);
