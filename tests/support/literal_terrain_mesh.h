// The terrain's strip vertex sequence built the way the display list was first built: every
// vertex pushed into one vector, the layout worked out on the way. The yardstick for the strip
// walk (terrain_mesh.h) and for the list that now emits its vertices straight from the field.
#pragma once

#include "terrain/height_field.h"
#include "terrain/terrain_mesh.h"

namespace literal {

// The mesh of the field shifted by (x, y, z): the rule of buildTerrainList written out in one loop.
TerrainMesh terrainMesh(const HeightField& field, float x, float y, float z);

}  // namespace literal
