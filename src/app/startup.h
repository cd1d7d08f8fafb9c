// The start-up steps of the viewer that come before the toolkit, the window or GL: the command
// line, the demo folder, and the named heightmap with everything made from it, so that every
// refusal gives its message and status with or without a display.
#pragma once

#include "app/viewer.h"

#include <cstdio>
#include <optional>

// Everything the viewer does before glutInit, in order:
//  - parses the command line (parseViewerCommandLine, the toolkit's own options stepped over):
//    help, version and usage errors are answered here, on out and err;
//  - for --demo (or --desktop with no heightmap), makes and enters the demo folder;
//  - sets viewer.settings;
//  - for a named heightmap or the demo, loads the field (loadViewerHeightField), builds a named
//    heightmap's chunks and checks that what the scene will still need fits in the memory left
//    (memory_budget.h), each refusal with its one line on err;
//  - for a named heightmap, enters the folder img.raw and the screenshots go to: --output-dir
//    (made when missing; 255 with its line when it cannot be made, written or entered), the
//    per-user folder for --desktop, or, when the working directory cannot be written, the per-user
//    folder with one line on err that says so; the tiles' folder is made absolute first.
// Returns the exit status when the run ends here, or nothing when the toolkit is to start. The
// default scene's heightmap is left for after the window, as it always was.
std::optional<int> startBeforeToolkit(Viewer& viewer, int argc, const char* const* argv, std::FILE* out,
                                      std::FILE* err);

// Loads viewer.settings' heightmap into viewer.heightField (loadRunHeightmap), makes its normals,
// and sets viewer.textureSampling and viewer.waterPlacement (fitted to the map for a named
// heightmap, the default scene's otherwise). Returns false when the heightmap cannot be used:
//  - the default scene stays silent, as it always has, whether an array could not be had or the
//    image could not be read, except for one hint line on err when the default heightmap is
//    missing and err is a terminal;
//  - a named heightmap or the demo's prints one line on err naming the file and the reason.
bool loadViewerHeightField(Viewer& viewer, std::FILE* err);
