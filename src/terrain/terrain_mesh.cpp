// The terrain's strip vertex sequence and the ground-height query, both pure functions of the
// height field.
#include "terrain/terrain_mesh.h"

#include <cstddef>
#include <cstdint>

namespace {

bool hasConsistentHeights(const HeightField& field) {
    return field.width > 0 && field.depth > 0 &&
           field.heights.size() == size_t(field.width) * size_t(field.depth);
}

}  // namespace

TerrainMesh buildTerrainMesh(const HeightField& field, float x, float y, float z) {
    TerrainMesh mesh;
    // With no field (or arrays that do not match its size) the mesh has no strips and counts 0.
    if (!hasConsistentHeights(field)) return mesh;

    const int width = field.width;
    const int depth = field.depth;
    const size_t count = size_t(width) * size_t(depth);
    mesh.hasColours = field.colours.size() == 3 * count;
    mesh.hasNormals = field.normals.size() == count;
    mesh.colourMaterial = mesh.hasColours && mesh.hasNormals;
    mesh.stripCount = depth - 1;
    mesh.verticesPerStrip = 2 * width;
    mesh.vertices.reserve(size_t(mesh.stripCount) * size_t(mesh.verticesPerStrip));

    // World placement: column c at x = c - width / 2, row r at z = depth / 2 - r, halves in float
    // (128.5 for 257), so the grid is centred on the origin with rows running along -z.
    const float left = static_cast<float>(width) / 2.0f - static_cast<float>(width);
    const float top = static_cast<float>(depth) / 2.0f;
    // Texture coordinates advance by ds per column and dt per strip, accumulated in float, so
    // the last column and row stop one step short of 1.
    const float ds = 1.0f / static_cast<float>(width);
    const float dt = 1.0f / static_cast<float>(depth);
    float t = 0.0f;
    // The printed figure, not the number of triangles in the strips: (depth - 1) x (2 x width - 2).
    // At most 2^26 samples load, so it stays far inside 32 bits.
    int counter = 2 * depth + 4;

    for (int row = 0; row + 1 < depth; ++row) {
        float s = 0.0f;
        for (int column = 0; column < width; ++column) {
            // Vertex of row + 1 (the smaller z) first, so each strip winds counter-clockwise from above.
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

float terrainHeightAt(const HeightField& field, int x, int z) {
    if (!hasConsistentHeights(field)) return 0.0f;

    // Grid column and row of the world point, in integers with the halves truncated (128 for 257);
    // 64-bit so that no caller's position can overflow.
    const int64_t width = field.width;
    const int64_t depth = field.depth;
    const int64_t column = int64_t(x) + width / 2;
    const int64_t row = depth - (int64_t(z) + depth / 2);
    if (column < 0 || row < 0 || column > width - 1 || row > depth - 1) return 0.0f;

    const float gx = static_cast<float>(column);
    const float gz = static_cast<float>(row);
    const int64_t ix = static_cast<int64_t>(gx);
    const int64_t iz = static_cast<int64_t>(gz);
    const float fx = gx - static_cast<float>(ix);
    const float fz = gz - static_cast<float>(iz);
    const float m = fx * fz;

    // The blend of the cell's four samples. Whole-number positions give fx = fz = 0, so only
    // h(ix, iz) carries weight; a neighbour beyond the last column or row is not read and
    // counts as 0.
    auto sample = [&](int64_t sampleColumn, int64_t sampleRow) {
        if (sampleColumn < 0 || sampleColumn >= width || sampleRow < 0 || sampleRow >= depth) return 0.0f;
        return field.heights[size_t(sampleRow * width + sampleColumn)];
    };
    return (1.0f - fz - fx + m) * sample(ix, iz) + (fx - m) * sample(ix + 1, iz) + m * sample(ix + 1, iz + 1) +
           (fz - m) * sample(ix, iz + 1);
}
