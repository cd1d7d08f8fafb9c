// The rules of a loaded heightmap's kind, as the run's load (run_heightmap.h) applies them: the
// range it is rescaled to (true scale for elevation data that says where its samples lie), the
// water rule of that kind, and the one map line a named heightmap prints. Pure: no GL, nothing
// printed.
#pragma once

#include "terrain/heightmap_file.h"

#include <string>

// What the command line says about a named map's heights and water.
struct MapHeightOptions {
    bool heightRangeGiven = false;   // --height-range LOW HIGH was given
    float heightLow = 0.0f;          // the rescale's range for a map that is not at true scale
    float heightHigh = 40.0f;
    float exaggeration = 1.0f;       // --exaggeration: multiplies the drawn heights, above 0
    bool water = true;               // false with --no-water
    bool waterLevelGiven = false;    // --water-level FRACTION was given
    float waterLevel = 0.25f;        // share of the drawn height range the water lies at
};

// How the loaded map is drawn.
struct MapHeights {
    // One world unit is one sample spacing across, heights metres / spacing (times exaggeration).
    bool trueScale = false;
    float low = 0.0f;            // the range the field is rescaled to, in world units
    float high = 40.0f;
    bool water = true;
    float waterLevel = 0.25f;    // share of low..high
    // At true scale, the metres one world unit of height stands for (spacing / exaggeration);
    // 0 when the heights are not in metres.
    double metresPerHeightUnit = 0.0;
};

// The rules, from what the file said:
//  - a georeferenced elevation map without --height-range is at true scale: low and high are its
//    lowest and highest metres x exaggeration / spacing; its water lies at 0 m when the heights
//    reach from at or below sea level to at or above it, and there is none otherwise, unless
//    --water-level or --no-water say otherwise;
//  - any other map is rescaled to --height-range (0..40 by default) x exaggeration, its water at
//    the --water-level share (0.25 by default).
MapHeights mapHeightsFor(const HeightmapDetails& details, const MapHeightOptions& options);

// "<path>: <width> x <depth> samples[ <spacing> m apart][, heights <low> to <high> m][, <n> holes
// filled]", the spacing for a georeferenced map, heights for elevation data, holes when any were
// filled; figures with one decimal.
std::string mapLine(const std::string& path, int width, int depth, const HeightmapDetails& details);
