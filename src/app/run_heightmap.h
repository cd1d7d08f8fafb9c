// The run's heightmap: the one load every program makes (the viewer, terrain-texgen, make-icon),
// from the scene settings to a rescaled height field. Pure: no GL; prints the map line and the
// rescale's line on standard output.
#pragma once

#include "app/scene_settings.h"
#include "image/heightmap_status.h"
#include "terrain/height_field.h"
#include "terrain/heightmap_file.h"

#include <cstdint>

// The most samples a run's map may have: kMaxNamedMapSamples for a named heightmap, else (the
// default scene, the demo) kMaxHeightFieldSamples.
uint64_t heightmapSampleLimit(SceneSource source);

// Loads settings.heightmapPath with loadHeightmap (every format, by content) under the source's
// sample limit (heightmapSampleLimit), refuses a named
// heightmap with fewer than 2 samples along a side as TooSmall, prints a named heightmap's map line
// (named_heightmap.h mapLine; the demo's map is no named one), and rescales the field to the range
// mapHeightsFor gives (printing the "terrainScale::" line). settings' heightLow, heightHigh, water,
// waterLevel and trueScale then hold what is drawn. Normals are not made: a caller that draws the
// field makes them next (terrain/normals.h makeVertexNormals). On failure nothing is printed, the
// field holds no samples, settings are as they were, and details (when given) holds GDAL's words
// in its reason for an elevation file.
HeightmapStatus loadRunHeightmap(SceneSettings& settings, HeightField& field, HeightmapDetails* details = nullptr);
