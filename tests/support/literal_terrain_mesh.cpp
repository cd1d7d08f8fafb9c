// The strip rule in one loop over rows, columns and the two rows of each strip, pushing every
// vertex into the mesh and counting the printed figure as it goes.
#include "support/literal_terrain_mesh.h"

#include <cstddef>

namespace literal {

// Turns a height field into triangle strip vertices, one strip for each pair of neighbouring rows,
// centred on the map's middle and then shifted by (x, y, z). Bad dimensions or a height count that
// doesn't match them give back the mesh as constructed. Texture coordinates grow by repeated
// addition, so their rounding depends on the loop order.
TerrainMesh terrainMesh(const HeightField& field, float x, float y, float z) {
    TerrainMesh mesh;
    const int width = field.width;
    const int depth = field.depth;
    if (width <= 0 || depth <= 0 || field.heights.size() != size_t(width) * size_t(depth)) return mesh;

    const size_t count = size_t(width) * size_t(depth);
    // Optional arrays count only at their exact size, which keeps the indexing below in range.
    mesh.hasColours = field.colours.size() == 3 * count;
    mesh.hasNormals = field.normals.size() == count;
    mesh.colourMaterial = mesh.hasColours && mesh.hasNormals;
    mesh.stripCount = depth - 1;
    mesh.verticesPerStrip = 2 * width;

    // Equals minus half the width: width 4 gives -2, so columns run from x = -2 to 1.
    const float left = static_cast<float>(width) / 2.0f - static_cast<float>(width);
    const float top = static_cast<float>(depth) / 2.0f;
    const float ds = 1.0f / static_cast<float>(width);
    const float dt = 1.0f / static_cast<float>(depth);
    float t = 0.0f;
    // A 3 x 3 field starts at 10 and gains 2 per column in each of its two strips, ending at 22.
    int counter = 2 * depth + 4;
    for (int row = 0; row + 1 < depth; ++row) {
        float s = 0.0f;
        for (int column = 0; column < width; ++column) {
            // The farther row comes first, so each column gives the pair (row + 1, row) that the
            // strip zigzags through.
            for (int r = row + 1; r >= row; --r) {
                const size_t index = size_t(r) * size_t(width) + size_t(column);
                TerrainVertex vertex;
                if (mesh.hasColours) {
                    vertex.red = field.colours[3 * index];
                    vertex.green = field.colours[3 * index + 1];
                    vertex.blue = field.colours[3 * index + 2];
                }
                if (mesh.hasNormals) vertex.normal = field.normals[index];
                vertex.s = s;
                vertex.t = (r == row) ? t : t + dt;
                vertex.x = (static_cast<float>(column) + left) + x;
                vertex.y = y + field.heights[index];
                vertex.z = (top - static_cast<float>(r)) + z;
                mesh.vertices.push_back(vertex);
            }
            s = s + ds;
            counter = counter + 2;
        }
        t = t + dt;
    }
    mesh.triangleCounter = counter;
    return mesh;
}

}  // namespace literal
