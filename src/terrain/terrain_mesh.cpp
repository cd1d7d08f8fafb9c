// The terrain's strip layout, its vertex sequence collected for the tests, and the ground-height
// query, all pure functions of the height field.
#include "terrain/terrain_mesh.h"

#include <cstddef>
#include <cstdint>

namespace {

bool hasConsistentHeights(const HeightField& field) {
    return field.width > 0 && field.depth > 0 &&
           field.heights.size() == size_t(field.width) * size_t(field.depth);
}

}  // namespace

TerrainStripLayout terrainStripLayout(const HeightField& field) {
    TerrainStripLayout layout;
    if (!hasConsistentHeights(field)) return layout;

    const size_t count = size_t(field.width) * size_t(field.depth);
    layout.hasColours = field.colours.size() == 3 * count;
    layout.hasNormals = field.normals.size() == count;
    layout.colourMaterial = layout.hasColours && layout.hasNormals;
    layout.stripCount = field.depth - 1;
    layout.verticesPerStrip = 2 * field.width;
    // The printed figure, not the number of triangles in the strips: (depth - 1) x (2 x width - 2).
    // It starts at 2 x depth + 4 and grows by 2 per column of every strip. At most 2^28 samples
    // load (a named map), so it stays below 2^30 + 4, inside 32 bits (2 x width x depth plus twice
    // the depth at most); it is summed in 64 bits so no field can overflow it.
    const int64_t counter = 2 * int64_t(field.depth) + 4 + 2 * int64_t(field.width) * int64_t(field.depth - 1);
    layout.triangleCounter = static_cast<int>(counter);
    return layout;
}

namespace {

// Collects the visited vertices into a mesh.
struct MeshCollector {
    std::vector<TerrainVertex>& vertices;
    void beginStrip() {}
    void vertex(const TerrainVertex& vertex) { vertices.push_back(vertex); }
    void endStrip() {}
};

}  // namespace

TerrainMesh buildTerrainMesh(const HeightField& field, float x, float y, float z) {
    TerrainMesh mesh;
    const TerrainStripLayout layout = terrainStripLayout(field);
    mesh.vertices.reserve(size_t(layout.stripCount) * size_t(layout.verticesPerStrip));
    MeshCollector collector{mesh.vertices};
    static_cast<TerrainStripLayout&>(mesh) = visitTerrainStrips(field, x, y, z, collector);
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
