// The viewer's line when start-up or a scene set-up cannot get the memory it needs. Pure: the
// caller prints the line on standard error and ends with kExitFailure (app/command_line.h), the
// same 255 as a heightmap that cannot be loaded.
#pragma once

#include <string>

// "terrain-viewer: out of memory: cannot allocate <what> for a <width> x <depth> heightmap",
// without a newline; what names the thing being made ("the terrain texture").
std::string outOfMemoryLine(const char* what, int width, int depth);
