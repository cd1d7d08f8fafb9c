// The start-up steps of the viewer that come before any window or GL: loading the heightmap of
// the run's settings with the messages the command line promises.
#pragma once

#include "app/viewer.h"

#include <cstdio>

// Loads viewer.settings' heightmap into viewer.heightField with normals, rescaled to the settings'
// range, and sets viewer.textureSampling and viewer.waterPlacement (fitted to the map for a named
// heightmap, the default scene's otherwise). Returns false when the heightmap cannot be used:
//  - the default scene stays silent, as it always has, except for one hint line on err when the
//    default heightmap is missing and err is a terminal;
//  - a named heightmap or the demo's prints one line on err naming the file and the reason.
bool loadViewerHeightField(Viewer& viewer, std::FILE* err);
