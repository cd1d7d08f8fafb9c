// The terrain mesh: one triangle strip per pair of neighbouring rows, and the ground-height
// query. Both are pure functions of the field. visitTerrainStrips walks the strips vertex by
// vertex without storing them: buildTerrainList (terrain_list.h) emits each vertex as it comes,
// and buildTerrainMesh collects the same sequence for the tests.
#pragma once

#include "terrain/height_field.h"

#include <cstddef>
#include <vector>

struct TerrainVertex {
    float red = 1.0f, green = 1.0f, blue = 1.0f;  // only sent when the mesh has colours
    Vec3 normal;                                   // only sent when the mesh has normals
    float s = 0.0f, t = 0.0f;                      // texture coordinates
    float x = 0.0f, y = 0.0f, z = 0.0f;            // world position
};

// What the strips of a field carry, and how many there are.
struct TerrainStripLayout {
    bool hasColours = false;
    bool hasNormals = false;
    bool colourMaterial = false;   // colour material is turned on only with both colours and normals
    int stripCount = 0;            // depth - 1 strips (0 for fewer than two rows)
    int verticesPerStrip = 0;      // 2 x width
    int triangleCounter = 0;       // the figure printed by buildTerrainList: 2 x depth + 4 + 2 x width x (depth - 1)
};

// The layout of the field's strips. Colours and normals are used only when their arrays match the
// field's size. With no field loaded (or heights that do not match its size) there are no strips
// and the counter is 0.
TerrainStripLayout terrainStripLayout(const HeightField& field);

// Calls visitor.beginStrip(), then visitor.vertex(const TerrainVertex&) for each vertex of the
// strip, then visitor.endStrip(), for each strip of the field shifted by (x, y, z) in order: for
// each row from 0 to depth - 2, for each column, the vertex of row + 1, then that of row. A vertex's
// colour and normal are the field's only where the layout has them (else white and zero). Returns
// the layout. Allocates nothing.
template <typename Visitor>
TerrainStripLayout visitTerrainStrips(const HeightField& field, float x, float y, float z, Visitor& visitor);

struct TerrainMesh : TerrainStripLayout {
    std::vector<TerrainVertex> vertices;  // strip after strip, as visitTerrainStrips gives them
};

// The vertex sequence of the field's strips, shifted by (x, y, z), collected in one vector:
// stripCount x verticesPerStrip vertices (none with no field loaded).
TerrainMesh buildTerrainMesh(const HeightField& field, float x, float y, float z);

// Ground height at integer world coordinates, 0.0 outside the field or with no field loaded.
float terrainHeightAt(const HeightField& field, int x, int z);

template <typename Visitor>
TerrainStripLayout visitTerrainStrips(const HeightField& field, float x, float y, float z, Visitor& visitor) {
    const TerrainStripLayout layout = terrainStripLayout(field);
    if (layout.stripCount == 0) return layout;

    const int width = field.width;
    const int depth = field.depth;
    const GridPlacement placement = gridPlacement(width, depth);
    const float left = placement.left;
    const float top = placement.top;
    // Texture coordinates advance by ds per column and dt per strip, accumulated in float, so
    // the last column and row stop one step short of 1.
    const float ds = 1.0f / static_cast<float>(width);
    const float dt = 1.0f / static_cast<float>(depth);
    float t = 0.0f;

    const float* const heights = field.heights.data();
    const float* const colours = layout.hasColours ? field.colours.data() : nullptr;
    const Vec3* const normals = layout.hasNormals ? field.normals.data() : nullptr;
    for (int row = 0; row + 1 < depth; ++row) {
        visitor.beginStrip();
        float s = 0.0f;
        // The strip's two rows: row + 1 (the smaller z) first, so each strip winds
        // counter-clockwise seen from above.
        const size_t upperRow = size_t(row + 1) * size_t(width);
        const size_t lowerRow = size_t(row) * size_t(width);
        const float upperZ = (top - static_cast<float>(row + 1)) + z;
        const float lowerZ = (top - static_cast<float>(row)) + z;
        const float upperT = t + dt;
        for (int column = 0; column < width; ++column) {
            const float vertexX = (static_cast<float>(column) + left) + x;
            for (int upper = 1; upper >= 0; --upper) {
                const size_t index = (upper != 0 ? upperRow : lowerRow) + size_t(column);
                TerrainVertex vertex;
                if (colours != nullptr) {
                    vertex.red = colours[3 * index];
                    vertex.green = colours[3 * index + 1];
                    vertex.blue = colours[3 * index + 2];
                }
                if (normals != nullptr) vertex.normal = normals[index];
                vertex.s = s;
                vertex.t = upper != 0 ? upperT : t;
                vertex.x = vertexX;
                vertex.y = y + heights[index];
                vertex.z = upper != 0 ? upperZ : lowerZ;
                visitor.vertex(vertex);
            }
            s = s + ds;
        }
        visitor.endStrip();
        t = t + dt;
    }
    return layout;
}
