// A named heightmap as the viewer and terrain-texgen take it: loaded by content, its one map line
// printed, then rescaled to the range its kind calls for (true scale for elevation data that says
// where its samples lie), with the water rule of that kind. Pure: no GL; prints on the stream given.
#pragma once

#include "terrain/height_field.h"
#include "terrain/heightmap_file.h"

#include <cstdio>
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

struct NamedHeightmapLoad {
    HeightmapFileStatus status = HeightmapFileStatus::Ok;
    HeightmapDetails details;   // the reason GDAL gave for a refusal among them
    MapHeights heights;         // meaningful when status is Ok
};

// Loads the heightmap at path (either of the project's formats or any GDAL raster), prints its
// map line on out (none when out is null: the demo's map is no named one), rescales it by mapHeightsFor (the rescale printing its "terrainScale::" line)
// and makes its normals when withNormals is true. On failure nothing is printed and the field
// holds no samples.
NamedHeightmapLoad loadNamedHeightmap(const std::string& path, const MapHeightOptions& options, HeightField& field,
                                      bool withNormals, std::FILE* out);
