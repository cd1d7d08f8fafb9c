// The per-frame choice over the chunked terrain's quadtree: the walk from the root under the
// screen-space error bound, culled by the view frustum, the nodes drawn in place of children not
// yet built, the skirts each drawn node needs, nearest first; the morph towards the parents'
// surfaces; and the far plane that reaches the whole map.
#include "terrain/chunked_terrain.h"

#include "math/angles.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <unordered_set>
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

bool nodeFineEnough(const ChunkNode& node, double distance, double pixelsPerUnit, double pixelError) {
    return node.level == 0 || double(node.error) * pixelsPerUnit <= pixelError * distance;
}

namespace {

// The node of the given level at (column, row) among its level's nodes, or -1 off the map.
int nodeAt(const ChunkedTerrain& terrain, int level, int column, int row) {
    if (column < 0 || row < 0 || column >= terrain.levelColumns[size_t(level)] || row >= terrain.levelRows[size_t(level)])
        return -1;
    return terrain.levelFirstNode[size_t(level)] + row * terrain.levelColumns[size_t(level)] + column;
}

// The node across the edge at the same level, or -1.
int sameLevelNeighbour(const ChunkedTerrain& terrain, const ChunkNode& node, int edge) {
    const int dc = edge == kEdgeFirstColumn ? -1 : edge == kEdgeLastColumn ? 1 : 0;
    const int dr = edge == kEdgeFirstRow ? -1 : edge == kEdgeLastRow ? 1 : 0;
    return nodeAt(terrain, node.level, node.column + dc, node.row + dr);
}

// World x, y, z of the field's grid point.
struct GridPoint {
    double x, y, z;
};
GridPoint gridPoint(const ChunkedTerrain& terrain, int column, int row) {
    const HeightField& field = *terrain.field;
    return GridPoint{(static_cast<float>(column) + terrain.left) + terrain.shiftX,
                     terrain.shiftY + field.heights[size_t(row) * size_t(field.width) + size_t(column)],
                     (terrain.top - static_cast<float>(row)) + terrain.shiftZ};
}

// Where the line from the eye to (x, z) first crosses the map's border (along: the fraction of
// the way) and the surface's height there, or false when the eye is over the map or the line
// misses it. The map's grid points are one world unit apart, from map.minX and map.maxZ.
bool borderHeightOnSightLine(const ChunkedTerrain& terrain, double eyeX, double eyeZ, double x, double z,
                             double& along, double& height) {
    const AxisAlignedBox& map = terrain.mapBounds;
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
    // The border's surface under the crossing, linear between its grid points.
    const bool columnEdge = enteredEdge == kEdgeFirstColumn || enteredEdge == kEdgeLastColumn;
    // Grid points from the map's first column (west) or first row (largest z) to the crossing.
    const double offset = columnEdge ? double(map.maxZ) - crossZ : crossX - double(map.minX);
    const int count = columnEdge ? terrain.depth : terrain.width;
    const int k = std::clamp(int(offset), 0, count - 2);
    const int fixed = enteredEdge == kEdgeLastColumn ? terrain.width - 1 : enteredEdge == kEdgeLastRow ? terrain.depth - 1 : 0;
    const GridPoint a = columnEdge ? gridPoint(terrain, fixed, k) : gridPoint(terrain, k, fixed);
    const GridPoint b = columnEdge ? gridPoint(terrain, fixed, k + 1) : gridPoint(terrain, k + 1, fixed);
    const double f = std::clamp(offset - double(k), 0.0, 1.0);
    height = a.y + f * (b.y - a.y);
    return true;
}

struct Walk {
    const ChunkedTerrain& terrain;
    const Frustum frustum;
    const ViewParameters& view;
    double pixelsPerUnit, pixelError;
    const ChunkArraysLookup& lookup;
    std::vector<std::pair<double, ChunkDraw>> draws;
    std::vector<std::pair<double, int>> wanted;

    void draw(int index, double distance) {
        ChunkDraw draw;
        draw.node = index;
        if (lookup) {
            draw.vertices = lookup(index);
            if (draw.vertices == nullptr) {
                wanted.emplace_back(distance, index);
                return;
            }
        }
        draws.emplace_back(distance, draw);
    }

    void visit(int index) {
        const ChunkNode& node = terrain.nodes[size_t(index)];
        if (classifyBox(frustum, node.bounds) == BoxVisibility::Outside) return;
        const double distance = distanceToBox(node.bounds, view.eyeX, view.eyeY, view.eyeZ);
        if (nodeFineEnough(node, distance, pixelsPerUnit, pixelError)) {
            draw(index, distance);
            return;
        }
        if (lookup) {
            // The children the frustum meets must all be ready, or the node stands in for them.
            bool ready = true;
            for (int child : node.children) {
                if (child < 0) continue;
                const AxisAlignedBox& box = terrain.nodes[size_t(child)].bounds;
                if (classifyBox(frustum, box) == BoxVisibility::Outside || lookup(child) != nullptr) continue;
                ready = false;
                wanted.emplace_back(distanceToBox(box, view.eyeX, view.eyeY, view.eyeZ), child);
            }
            if (!ready) {
                draw(index, distance);
                return;
            }
        }
        for (int child : node.children) {
            if (child >= 0) visit(child);
        }
    }
};

}  // namespace

ChunkSelection selectChunksForView(const ChunkedTerrain& terrain, const ViewParameters& view,
                                   const LevelOfDetailParameters& parameters, const ChunkArraysLookup& lookup) {
    ChunkSelection selection;
    if (terrain.root < 0) return selection;
    Walk walk{terrain, viewFrustum(view), view, errorPixelsPerUnit(parameters), parameters.pixelError, lookup, {}, {}};
    walk.visit(terrain.root);

    std::unordered_set<int> drawn;
    for (const auto& entry : walk.draws) drawn.insert(entry.second.node);
    for (auto& entry : walk.draws) {
        ChunkDraw& draw = entry.second;
        const ChunkNode& node = terrain.nodes[size_t(draw.node)];
        const ChunkIndexPattern& pattern = terrain.patterns[size_t(node.pattern)];
        selection.surfaceTriangles += pattern.surfaceCount / 3;
        for (int edge = 0; edge < kChunkEdges; ++edge) {
            const bool border = edge == kEdgeFirstColumn ? node.firstColumn == 0
                                : edge == kEdgeLastColumn ? node.lastColumn == terrain.width - 1
                                : edge == kEdgeFirstRow   ? node.firstRow == 0
                                                          : node.lastRow == terrain.depth - 1;
            if (border) continue;
            // A neighbour of the same level drawn too, under the same parent, has the same edge
            // vertices, morphed alike; under another parent its morph may differ.
            const int neighbour = sameLevelNeighbour(terrain, node, edge);
            if (neighbour >= 0 && drawn.count(neighbour) != 0 && terrain.nodes[size_t(neighbour)].parent == node.parent)
                continue;
            // From beyond the map's edge a skirt can be seen through the culled underside of the
            // nodes in front of it, where the single list shows what lies behind: a skirt whose
            // edge the eye sees through the border from below the border's surface is left out.
            // (Over the map the eye is above the ground, and sees no underside.)
            const bool columnEdge = edge == kEdgeFirstColumn || edge == kEdgeLastColumn;
            const int fixed = edge == kEdgeFirstColumn ? node.firstColumn
                              : edge == kEdgeLastColumn ? node.lastColumn
                              : edge == kEdgeFirstRow   ? node.firstRow
                                                        : node.lastRow;
            const int middle = columnEdge ? (node.firstRow + node.lastRow) / 2 : (node.firstColumn + node.lastColumn) / 2;
            const GridPoint top = columnEdge ? gridPoint(terrain, fixed, middle) : gridPoint(terrain, middle, fixed);
            double along = 0.0, borderHeight = 0.0;
            if (borderHeightOnSightLine(terrain, view.eyeX, view.eyeZ, top.x, top.z, along, borderHeight) &&
                view.eyeY + along * (top.y - view.eyeY) < borderHeight)
                continue;
            draw.skirtEdges |= 1u << edge;
            selection.skirtTriangles += pattern.skirtCount[size_t(edge)] / 3;
        }
    }
    // Nearest first, so that the depth test spares the texturing of what lies behind; ties in the
    // order of the walk.
    std::stable_sort(walk.draws.begin(), walk.draws.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    selection.draws.reserve(walk.draws.size());
    for (const auto& entry : walk.draws) selection.draws.push_back(entry.second);
    std::stable_sort(walk.wanted.begin(), walk.wanted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& entry : walk.wanted) selection.wanted.push_back(entry.second);
    return selection;
}

double morphFactor(const ChunkedTerrain& terrain, const ChunkNode& node, double distance, double pixelsPerUnit,
                   double pixelError) {
    if (node.parent < 0) return 0.0;
    // The parent is chosen once its box is this far away; the node's vertices are never nearer
    // than the parent's box, so at the hand-over every one of them is fully morphed.
    const double handOver = double(terrain.nodes[size_t(node.parent)].error) * pixelsPerUnit / pixelError;
    const double start = (1.0 - kMorphBand) * handOver;
    if (distance >= handOver) return 1.0;
    if (distance <= start) return 0.0;
    return (distance - start) / (handOver - start);
}

void morphChunk(const ChunkedTerrain& terrain, int index, ChunkVertices& vertices, double eyeX, double eyeY,
                double eyeZ, double pixelsPerUnit, double pixelError) {
    const ChunkNode& node = terrain.nodes[size_t(index)];
    const ChunkIndexPattern& pattern = terrain.patterns[size_t(node.pattern)];
    const size_t gridPoints = size_t(pattern.columns) * size_t(pattern.rows);
    const size_t stride = size_t(terrain.floatsPerVertex), position = size_t(terrain.positionOffset);
    // The box's farthest corner: when no vertex reaches the band, none needs a factor.
    const AxisAlignedBox& box = node.bounds;
    const double fx = std::max(std::fabs(eyeX - box.minX), std::fabs(eyeX - box.maxX));
    const double fy = std::max(std::fabs(eyeY - box.minY), std::fabs(eyeY - box.maxY));
    const double fz = std::max(std::fabs(eyeZ - box.minZ), std::fabs(eyeZ - box.maxZ));
    const double farthest = std::sqrt(fx * fx + fy * fy + fz * fz);
    const double reach = morphFactor(terrain, node, farthest, pixelsPerUnit, pixelError);
    if (reach == 0.0 && vertices.morph == 0.0) return;
    double largest = 0.0;
    for (size_t k = 0; k < gridPoints; ++k) {
        float* v = &vertices.vertices[k * stride + position];
        const double own = vertices.ownY[k];
        double f = 0.0;
        if (reach > 0.0) {
            const double dx = double(v[0]) - eyeX, dy = own - eyeY, dz = double(v[2]) - eyeZ;
            f = morphFactor(terrain, node, std::sqrt(dx * dx + dy * dy + dz * dz), pixelsPerUnit, pixelError);
        }
        largest = std::max(largest, f);
        v[1] = static_cast<float>(own + f * (double(vertices.targetY[k]) - own));
    }
    vertices.morph = largest;
}

double farPlaneForTerrain(const ChunkedTerrain& terrain, double minimum) {
    if (terrain.root < 0) return minimum;
    const AxisAlignedBox& all = terrain.mapBounds;
    const double dx = double(all.maxX) - all.minX, dy = double(all.maxY) - all.minY, dz = double(all.maxZ) - all.minZ;
    return std::max(minimum, std::ceil(std::sqrt(dx * dx + dy * dy + dz * dz)) + 1.0);
}
