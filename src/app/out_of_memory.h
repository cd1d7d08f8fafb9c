// The viewer's line when start-up or a scene set-up cannot get the memory it needs, and the exit
// status that goes with it. Pure: the caller prints the line on standard error and exits.
#pragma once

#include <string>

// The status the viewer ends with when its memory runs out: the same 255 (-1) as a heightmap
// that cannot be loaded.
constexpr int kOutOfMemoryExitStatus = 255;

// "terrain-viewer: out of memory: cannot allocate <what> for a <width> x <depth> heightmap",
// without a newline; what names the thing being made ("the terrain texture").
std::string outOfMemoryLine(const char* what, int width, int depth);
