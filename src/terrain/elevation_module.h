// The contract between the terrain library and its elevation data module
// (heightmapped-terrain-gdal.so), the one piece of the program that links GDAL. The terrain
// library loads the module with dlopen the first time a file is neither a PNG nor a TGA, so that
// the default scene and PNG and TGA maps never map GDAL and its hundred-odd libraries. The module
// and the program are built together by one build with one compiler, so the entry point takes
// the project's own types; a module of another build is not to be loaded.
#pragma once

#include "image/heightmap_status.h"
#include "terrain/height_field.h"
#include "terrain/heightmap_file.h"

// The module's file name, beside the executable in the build tree.
constexpr const char* kElevationModuleFileName = "heightmapped-terrain-gdal.so";
// The installed module's folder, relative to the executable's folder (bin/ beside lib/); the
// install rules (cmake/Install.cmake) put it there.
constexpr const char* kInstalledElevationModuleFolder = "../lib/heightmapped-terrain/";
// The entry point's symbol name, resolved with dlsym.
constexpr const char* kElevationEntryPointName = "heightmappedTerrainReadElevation";

// The entry point. For the file at path (which the caller found to be neither a PNG nor a TGA
// whose size matches its header):
//  - when GDAL recognises no raster or vector file there, or only through its own TGA or PNG
//    driver, returns NotAnImage with details->elevation false and field untouched: the caller
//    reads the file as a TGA;
//  - otherwise sets details->elevation and returns what reading band 1 gave (Ok with field and
//    details->map filled; else a refusal with field holding no samples and details->reason
//    holding GDAL's words, if any). field must hold no samples and details must be reset (as
//    HeightmapDetails()) on entry; path must not be null. A raster (or its warp) of more than
//    maxSamples samples is refused as TooManySamples before its heights are read.
// GDAL's messages never reach the terminal.
using ElevationEntryPoint = HeightmapStatus (*)(const char* path, HeightField* field, HeightmapDetails* details,
                                                uint64_t maxSamples);

extern "C" HeightmapStatus heightmappedTerrainReadElevation(const char* path, HeightField* field,
                                                            HeightmapDetails* details, uint64_t maxSamples);
