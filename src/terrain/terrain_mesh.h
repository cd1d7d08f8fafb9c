// The terrain mesh: one triangle strip per pair of neighbouring rows, and the ground-height
// query. Both are pure functions of the field; buildTerrainList (terrain_list.h) replays the
// mesh into a display list.
#pragma once

#include "terrain/height_field.h"

#include <vector>

struct TerrainVertex {
    float red = 1.0f, green = 1.0f, blue = 1.0f;  // only sent when the mesh has colours
    Vec3 normal;                                   // only sent when the mesh has normals
    float s = 0.0f, t = 0.0f;                      // texture coordinates
    float x = 0.0f, y = 0.0f, z = 0.0f;            // world position
};

struct TerrainMesh {
    bool hasColours = false;
    bool hasNormals = false;
    bool colourMaterial = false;   // colour material is turned on only with both colours and normals
    int stripCount = 0;            // depth - 1 strips (0 for fewer than two rows)
    int verticesPerStrip = 0;      // 2 x width
    std::vector<TerrainVertex> vertices;  // strip after strip, vertex of row + 1 then of row, per column
    int triangleCounter = 0;       // the figure printed by buildTerrainList: 2 x depth + 4 + 2 x width x (depth - 1)
};

// The vertex sequence of the field's strips, shifted by (x, y, z). Colours and normals are used
// only when their arrays match the field's size. With no field loaded the mesh is empty and its
// counter 0.
TerrainMesh buildTerrainMesh(const HeightField& field, float x, float y, float z);

// Ground height at integer world coordinates, 0.0 outside the field or with no field loaded.
float terrainHeightAt(const HeightField& field, int x, int z);
