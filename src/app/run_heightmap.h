// The run's heightmap: the one load every program makes (the viewer, terrain-texgen, make-icon),
// from the scene settings to a rescaled height field. Pure: no GL; the rescale prints its line.
#pragma once

#include "app/scene_settings.h"
#include "image/heightmap_status.h"
#include "terrain/height_field.h"

// Loads settings.heightmapPath with loadHeightmap (either format, by content), refuses a named
// heightmap with fewer than 2 samples along a side as TooSmall, and rescales the field to heightLow..heightHigh
// (printing the "terrainScale::" line). Normals are not made: a caller that draws the field makes
// them next (terrain/normals.h makeVertexNormals). On failure nothing is printed and the field
// holds no samples.
HeightmapStatus loadRunHeightmap(const SceneSettings& settings, HeightField& field);
