// The out-of-memory line of the viewer.
#include "app/out_of_memory.h"

std::string outOfMemoryLine(const char* what, int width, int depth) {
    return "terrain-viewer: out of memory: cannot allocate " + std::string(what) + " for a " + std::to_string(width) +
           " x " + std::to_string(depth) + " heightmap";
}
