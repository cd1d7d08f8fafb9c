// What one run of the viewer shows and where its files come from, decided once from the command
// line before anything is loaded. Pure: the file system is seen through the PathExists predicate.
#pragma once

#include "app/command_line.h"
#include "app/data_paths.h"
#include "app/texgen_command_line.h"

#include <string>

struct SceneSettings {
    SceneSource source = SceneSource::DefaultScene;
    // The heightmap to load: "heightmap/Four Big Mountains.tga" for the default scene, the named
    // file, or the demo's file in the data folder.
    std::string heightmapPath = kDefaultHeightmapPath;
    // Folder of the tiles and the water image, ending in '/'.
    std::string texturesFolder = kDefaultTexturesFolder;
    // The rescale's range: 0..40, or --height-range for a named heightmap.
    float heightLow = 0.0f;
    float heightHigh = 40.0f;
    // A named heightmap gets the texture fitted to its size and the water spread over its extent;
    // the default scene and the demo keep the default texture and water.
    bool fitToMap = false;
    bool water = true;          // false with --no-water
    float waterLevel = 0.25f;   // share of the height range the fitted water lies at
    // Elevation data: --exaggeration, and whether the range and the water level were given (else
    // true scale and sea level where the map has a place). Once the run's heightmap is loaded
    // (run_heightmap.h), heightLow, heightHigh, water, waterLevel and trueScale hold what is drawn.
    float exaggeration = 1.0f;
    bool heightRangeGiven = false;
    bool waterLevelGiven = false;
    bool trueScale = false;     // set by the load: the map is drawn at true scale
    double metresPerHeightUnit = 0.0;   // set by the load at true scale, else 0 (see MapHeights)
    // The toolkit's -geometry value, for whatever the run shows; empty when none was given.
    std::string windowGeometry;
    // Flying over a named heightmap (the default scene and the demo keep the per-frame camera and
    // the light at the eye): Up and Down's speed, world units per second; the fixed sun, compass
    // degrees and degrees up; distance haze.
    float flySpeed = 60.0f;
    float sunAzimuth = 225.0f;
    float sunElevation = 45.0f;
    bool haze = false;
};

// The settings for options. The demo's paths are absolute when the executable's path is, so they
// hold after the working directory changes to the demo folder; the textures folder is chosen as
// data_paths.h says (texturesFolder), with exists answering for the working directory of the run.
SceneSettings sceneSettingsFor(const ViewerOptions& options, const std::string& executablePath,
                               const PathExists& exists);

// The same for terrain-texgen's options: the heightmap, its range, the fitted texture for a named
// heightmap and the tiles' folder, as the viewer would have them for the same heightmap.
SceneSettings sceneSettingsFor(const TexgenOptions& options, const std::string& executablePath,
                               const PathExists& exists);
