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
    return chunkLevelAtDistance(chunk, levelCount, distanceToBox(chunk.bounds, eyeX, eyeY, eyeZ), pixelsPerUnit,
                                pixelError);
}

int chunkLevelAtDistance(const TerrainChunk& chunk, int levelCount, double distance, double pixelsPerUnit,
                         double pixelError) {
    const double allowed = pixelError * distance;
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

namespace {

// World x, z and y of a chunk's level-0 grid point (column, row), counted from its first.
struct GridPoint {
    double x, y, z;
};
GridPoint levelZeroPoint(const ChunkedTerrain& terrain, const TerrainChunk& chunk, int column, int row) {
    const ChunkIndexPattern& pattern = terrain.patterns[size_t(chunk.levels[0].pattern)];
    const size_t vertex = size_t(chunk.levels[0].firstVertex) + size_t(row) * size_t(pattern.columns) + size_t(column);
    const float* position = &chunk.vertices[vertex * size_t(terrain.floatsPerVertex) + size_t(terrain.positionOffset)];
    return GridPoint{position[0], position[1], position[2]};
}

// Where the line from the eye to (x, z) first crosses the map's border (along: the fraction of
// the way) and the surface's height there, or false when the eye is over the map or the line
// misses it. The map's grid points are one world unit apart, from map.minX and map.maxZ.
bool borderHeightOnSightLine(const ChunkedTerrain& terrain, const AxisAlignedBox& map, double eyeX, double eyeZ,
                             double x, double z, double& along, double& height) {
    const bool inside = eyeX >= map.minX && eyeX <= map.maxX && eyeZ >= map.minZ && eyeZ <= map.maxZ;
    if (inside) return false;
    // Where the line enters the map's rectangle: the largest of the entry parameters of its slabs.
    double enter = 0.0, leave = 1.0;
    int enteredEdge = -1;
    const double start[2] = {eyeX, eyeZ}, delta[2] = {x - eyeX, z - eyeZ};
    const double low[2] = {map.minX, map.minZ}, high[2] = {map.maxX, map.maxZ};
    for (int axis = 0; axis < 2; ++axis) {
        if (delta[axis] == 0.0) {
            if (start[axis] < low[axis] || start[axis] > high[axis]) return false;
            continue;
        }
        double first = (low[axis] - start[axis]) / delta[axis], second = (high[axis] - start[axis]) / delta[axis];
        int firstEdge = axis == 0 ? kEdgeFirstColumn : kEdgeLastRow;   // smallest x; smallest z
        if (first > second) {
            std::swap(first, second);
            firstEdge = axis == 0 ? kEdgeLastColumn : kEdgeFirstRow;
        }
        if (first > enter) {
            enter = first;
            enteredEdge = firstEdge;
        }
        leave = std::min(leave, second);
    }
    if (enteredEdge < 0 || enter > leave) return false;
    along = enter;
    const double crossX = eyeX + enter * delta[0], crossZ = eyeZ + enter * delta[1];
    // The border chunk under the crossing, and its level-0 edge there, linear between grid points.
    const bool columnEdge = enteredEdge == kEdgeFirstColumn || enteredEdge == kEdgeLastColumn;
    // Grid points from the map's first column (west) or first row (largest z) to the crossing.
    const double offset = columnEdge ? double(map.maxZ) - crossZ : crossX - double(map.minX);
    const int chunkCount = columnEdge ? terrain.chunkRows : terrain.chunkColumns;
    const int chunkAlong = std::clamp(int(offset / terrain.chunkQuads), 0, chunkCount - 1);
    const int chunkColumn = columnEdge ? (enteredEdge == kEdgeFirstColumn ? 0 : terrain.chunkColumns - 1) : chunkAlong;
    const int chunkRow = columnEdge ? chunkAlong : (enteredEdge == kEdgeFirstRow ? 0 : terrain.chunkRows - 1);
    const TerrainChunk& chunk = terrain.chunks[size_t(chunkRow) * size_t(terrain.chunkColumns) + size_t(chunkColumn)];
    const ChunkIndexPattern& pattern = terrain.patterns[size_t(chunk.levels[0].pattern)];
    const int count = columnEdge ? pattern.rows : pattern.columns;
    const int fixed = enteredEdge == kEdgeLastColumn ? pattern.columns - 1 : enteredEdge == kEdgeLastRow ? pattern.rows - 1 : 0;
    const double within = offset - double(chunkAlong) * terrain.chunkQuads;
    const int k = std::clamp(int(within), 0, count - 2);
    const GridPoint a = columnEdge ? levelZeroPoint(terrain, chunk, fixed, k) : levelZeroPoint(terrain, chunk, k, fixed);
    const GridPoint b = columnEdge ? levelZeroPoint(terrain, chunk, fixed, k + 1) : levelZeroPoint(terrain, chunk, k + 1, fixed);
    const double f = std::clamp(within - double(k), 0.0, 1.0);
    height = a.y + f * (b.y - a.y);
    return true;
}

}  // namespace

ChunkSelection selectChunksForView(const ChunkedTerrain& terrain, const ViewParameters& view,
                                   const LevelOfDetailParameters& parameters) {
    const std::vector<int> levels = chooseChunkLevels(terrain, view.eyeX, view.eyeY, view.eyeZ, parameters);
    ChunkSelection selection = selectChunks(terrain, viewFrustum(view), levels);
    // From beyond the map's edge a skirt can be seen through the culled underside of the chunks
    // in front of it, where the single list shows what lies behind: a skirt whose edge the eye
    // sees through the border from below the border's surface is left out. (Over the map the eye
    // is above the ground, and sees no underside.)
    if (!terrain.chunks.empty()) {
        AxisAlignedBox map = terrain.chunks.front().bounds;
        for (const TerrainChunk& chunk : terrain.chunks) {
            map.minX = std::min(map.minX, chunk.bounds.minX);
            map.maxX = std::max(map.maxX, chunk.bounds.maxX);
            map.minZ = std::min(map.minZ, chunk.bounds.minZ);
            map.maxZ = std::max(map.maxZ, chunk.bounds.maxZ);
        }
        for (ChunkDraw& draw : selection.draws) {
            if (draw.skirtEdges == 0) continue;
            const TerrainChunk& chunk = terrain.chunks[size_t(draw.chunk)];
            const ChunkIndexPattern& pattern = terrain.patterns[size_t(chunk.levels[size_t(draw.level)].pattern)];
            const ChunkIndexPattern& full = terrain.patterns[size_t(chunk.levels[0].pattern)];
            for (int edge = 0; edge < kChunkEdges; ++edge) {
                if ((draw.skirtEdges & (1u << edge)) == 0) continue;
                // The middle of the edge, at level 0.
                const bool columnEdge = edge == kEdgeFirstColumn || edge == kEdgeLastColumn;
                const int middle = (columnEdge ? full.rows : full.columns) / 2;
                const int fixed = edge == kEdgeLastColumn ? full.columns - 1 : edge == kEdgeLastRow ? full.rows - 1 : 0;
                const GridPoint top = columnEdge ? levelZeroPoint(terrain, chunk, fixed, middle)
                                                 : levelZeroPoint(terrain, chunk, middle, fixed);
                double along = 0.0, border = 0.0;
                if (!borderHeightOnSightLine(terrain, map, view.eyeX, view.eyeZ, top.x, top.z, along, border)) continue;
                if (view.eyeY + along * (top.y - view.eyeY) >= border) continue;
                draw.skirtEdges &= ~(1u << edge);
                selection.skirtTriangles -= pattern.skirtCount[size_t(edge)] / 3;
            }
        }
    }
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
