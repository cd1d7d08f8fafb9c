// Finding and loading the elevation data module (terrain/elevation_module.h) once per process.
// Where it is looked for depends only on where the running executable lies: no environment
// variable and no working directory chooses the code that is loaded.
#pragma once

#include "terrain/elevation_module.h"

#include <string>
#include <vector>

// The module's paths for the executable at executablePath, in search order: beside it (the build
// tree) and in "<folder>/../lib/heightmapped-terrain/" (installed). None when executablePath has
// no '/'.
std::vector<std::string> elevationModuleCandidates(const std::string& executablePath);

// The loaded module's entry point, or why there is none.
struct ElevationModule {
    ElevationEntryPoint read = nullptr;
    std::string failure;   // one line, the dynamic loader's words, when read is null
};

// Loads the module on the first call (RTLD_NOW | RTLD_LOCAL, from the first candidate that exists,
// else the last, so that the failure names the installed path) and returns that same answer on
// every call. The module stays loaded until the process exits.
const ElevationModule& elevationModule();
