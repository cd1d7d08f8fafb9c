// The per-frame choice over a chunked terrain: each chunk's level from its distance to the eye
// under the screen-space error bound, the chunks the view frustum meets, nearest first, and the
// far plane that reaches the whole map.
#include "terrain/chunked_terrain.h"

#include "math/angles.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

double errorPixelsPerUnit(const LevelOfDetailParameters& parameters) {
    const double tangent = std::tan(parameters.fieldOfViewY / 2.0 * kPi / 180.0);
    const double height = parameters.viewportHeight > 0 ? parameters.viewportHeight : 1;
    const double aspect = double(parameters.viewportWidth) / height;
    // A displacement of length e at distance D from the eye, seen at (a, b) = tangents of its
    // angles off the view axis, moves at most e x (1 + a^2 + b^2) x focal / D pixels.
    const double focal = height / 2.0 / tangent;
    return focal * (1.0 + tangent * tangent * (1.0 + aspect * aspect));
}

double distanceToBox(const AxisAlignedBox& box, double x, double y, double z) {
    const double dx = std::max({double(box.minX) - x, 0.0, x - double(box.maxX)});
    const double dy = std::max({double(box.minY) - y, 0.0, y - double(box.maxY)});
    const double dz = std::max({double(box.minZ) - z, 0.0, z - double(box.maxZ)});
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

int chooseChunkLevel(const TerrainChunk& chunk, int levelCount, double eyeX, double eyeY, double eyeZ,
                     double pixelsPerUnit, double pixelError) {
    const double allowed = pixelError * distanceToBox(chunk.bounds, eyeX, eyeY, eyeZ);
    for (int level = levelCount - 1; level > 0; --level) {
        if (double(chunk.levels[size_t(level)].error) * pixelsPerUnit <= allowed) return level;
    }
    return 0;
}

std::vector<int> chooseChunkLevels(const ChunkedTerrain& terrain, double eyeX, double eyeY, double eyeZ,
                                   const LevelOfDetailParameters& parameters) {
    const double pixelsPerUnit = errorPixelsPerUnit(parameters);
    std::vector<int> levels(terrain.chunks.size());
    for (size_t k = 0; k < terrain.chunks.size(); ++k) {
        levels[k] = chooseChunkLevel(terrain.chunks[k], terrain.levelCount, eyeX, eyeY, eyeZ, pixelsPerUnit,
                                     parameters.pixelError);
    }
    return levels;
}

ChunkSelection selectChunks(const ChunkedTerrain& terrain, const Frustum& frustum, const std::vector<int>& levels) {
    ChunkSelection selection;
    const size_t count = terrain.chunks.size();
    if (levels.size() != count) return selection;
    std::vector<char> visible(count);
    std::vector<int> level(count);
    for (size_t k = 0; k < count; ++k) {
        visible[k] = classifyBox(frustum, terrain.chunks[k].bounds) != BoxVisibility::Outside;
        level[k] = std::clamp(levels[k], 0, terrain.levelCount - 1);
    }
    for (size_t k = 0; k < count; ++k) {
        if (!visible[k]) continue;
        const TerrainChunk& chunk = terrain.chunks[k];
        ChunkDraw draw;
        draw.chunk = int(k);
        draw.level = level[k];
        const ChunkIndexPattern& pattern = terrain.patterns[size_t(chunk.levels[size_t(draw.level)].pattern)];
        selection.surfaceTriangles += pattern.surfaceCount / 3;
        for (int edge = 0; edge < kChunkEdges; ++edge) {
            const int neighbour = chunk.neighbours[size_t(edge)];
            if (neighbour < 0 || !visible[size_t(neighbour)] || level[size_t(neighbour)] == level[k]) continue;
            draw.skirtEdges |= 1u << edge;
            selection.skirtTriangles += pattern.skirtCount[size_t(edge)] / 3;
        }
        selection.draws.push_back(draw);
    }
    return selection;
}

ChunkSelection selectChunksForView(const ChunkedTerrain& terrain, const ViewParameters& view,
                                   const LevelOfDetailParameters& parameters) {
    const std::vector<int> levels = chooseChunkLevels(terrain, view.eyeX, view.eyeY, view.eyeZ, parameters);
    ChunkSelection selection = selectChunks(terrain, viewFrustum(view), levels);
    // Nearest first, so that the depth test spares the texturing of what lies behind.
    std::vector<std::pair<double, ChunkDraw>> byDistance;
    byDistance.reserve(selection.draws.size());
    for (const ChunkDraw& draw : selection.draws) {
        const AxisAlignedBox& box = terrain.chunks[size_t(draw.chunk)].bounds;
        byDistance.emplace_back(distanceToBox(box, view.eyeX, view.eyeY, view.eyeZ), draw);
    }
    std::stable_sort(byDistance.begin(), byDistance.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t k = 0; k < byDistance.size(); ++k) selection.draws[k] = byDistance[k].second;
    return selection;
}

double farPlaneForTerrain(const ChunkedTerrain& terrain, double minimum) {
    if (terrain.chunks.empty()) return minimum;
    AxisAlignedBox all = terrain.chunks.front().bounds;
    for (const TerrainChunk& chunk : terrain.chunks) {
        all.minX = std::min(all.minX, chunk.bounds.minX);
        all.minY = std::min(all.minY, chunk.bounds.minY);
        all.minZ = std::min(all.minZ, chunk.bounds.minZ);
        all.maxX = std::max(all.maxX, chunk.bounds.maxX);
        all.maxY = std::max(all.maxY, chunk.bounds.maxY);
        all.maxZ = std::max(all.maxZ, chunk.bounds.maxZ);
    }
    const double dx = double(all.maxX) - all.minX, dy = double(all.maxY) - all.minY, dz = double(all.maxZ) - all.minZ;
    return std::max(minimum, std::ceil(std::sqrt(dx * dx + dy * dy + dz * dz)) + 1.0);
}
