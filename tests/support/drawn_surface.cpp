/*
 * Keeps what one frame drew and measures how far two such frames differ on screen.
 * emptyDrawnSurface comes first, since it sizes the leaf table that addDrawnNode fills, along with
 * the heights, for each drawn node. drawnHeight goes from a grid point to its leaf, from the leaf
 * to the node drawn over it, and interpolates between that node's vertices. largestJump does this
 * for both frames at their vertices and projects the two heights with one camera.
 */
#include "support/drawn_surface.h"

#include <algorithm>
#include <cmath>
#include <utility>

DrawnSurface emptyDrawnSurface(const ChunkedTerrain& terrain, const ViewParameters& view) {
    DrawnSurface surface;
    surface.view = view;
    surface.leafNode.assign(size_t(terrain.levelColumns[0]) * size_t(terrain.levelRows[0]), -1);
    return surface;
}

void addDrawnNode(const ChunkedTerrain& terrain, DrawnSurface& surface, int node, std::vector<float> heights) {
    const ChunkNode& drawn = terrain.nodes[size_t(node)];
    surface.heights[node] = std::move(heights);
    const int quads = terrain.chunkQuads;
    // A node's last row and column are its closing vertices, not further quads, so one is taken
    // off before dividing: with 16 quads per chunk, rows 0 to 32 cover leaf rows 0 and 1, not 2.
    for (int row = drawn.firstRow / quads; row <= (drawn.lastRow - 1) / quads; ++row)
        for (int column = drawn.firstColumn / quads; column <= (drawn.lastColumn - 1) / quads; ++column)
            surface.leafNode[size_t(row) * size_t(terrain.levelColumns[0]) + size_t(column)] = node;
}

double drawnHeight(const ChunkedTerrain& terrain, const DrawnSurface& surface, int column, int row) {
    const int quads = terrain.chunkQuads;
    // A point on the far edge of the grid can divide to one leaf too many, so it is taken back to
    // the last leaf.
    const int leafColumn = std::min(column / quads, terrain.levelColumns[0] - 1);
    const int leafRow = std::min(row / quads, terrain.levelRows[0] - 1);
    const int index = surface.leafNode[size_t(leafRow) * size_t(terrain.levelColumns[0]) + size_t(leafColumn)];
    if (index < 0) return NAN;
    const ChunkNode& node = terrain.nodes[size_t(index)];
    const ChunkIndexPattern& pattern = terrain.patterns[size_t(node.pattern)];
    const std::vector<float>& heights = surface.heights.at(index);
    const int step = 1 << node.level;
    auto cell = [step](int p, int first, int last, int count, int& k, double& f) {
        // Holding k to count - 2 keeps the last vertex in the final cell, with f = 1. That cell
        // may be narrower than step: with vertices 0, 4, 8 and 10, p = 9 gives k = 2 and f = 0.5.
        k = std::min((p - first) / step, count - 2);
        const int low = first + k * step, high = std::min(low + step, last);
        f = double(p - low) / double(high - low);
    };
    int i = 0, j = 0;
    double u = 0.0, v = 0.0;
    cell(column, node.firstColumn, node.lastColumn, pattern.columns, i, u);
    cell(row, node.firstRow, node.lastRow, pattern.rows, j, v);
    auto at = [&](int a, int b) { return double(heights[size_t(b) * size_t(pattern.columns) + size_t(a)]); };
    const double b = at(i, j), d = at(i + 1, j), a = at(i, j + 1), c = at(i + 1, j + 1);
    // The cell is split along the diagonal from b to c. Both formulas reduce to b + u * (c - b)
    // where u equals v, so the two triangles meet without a crack.
    if (v >= u) return b + u * (c - a) + v * (a - b);
    return b + u * (d - b) + v * (c - d);
}

double largestJump(const ChunkedTerrain& terrain, const DrawnSurface& before, const DrawnSurface& after,
                   double viewportWidth, double viewportHeight) {
    const ViewParameters& view = after.view;
    const Matrix4 matrix =
        multiplyMatrices(perspectiveMatrix(view.fieldOfViewY, view.aspect, view.nearPlane, view.farPlane),
                         lookAtMatrix(view.eyeX, view.eyeY, view.eyeZ, view.targetX, view.targetY, view.targetZ,
                                      view.upX, view.upY, view.upZ));
    const double halfWidth = viewportWidth / 2.0, halfHeight = viewportHeight / 2.0;
    auto project = [&](double x, double y, double z, double& px, double& py) {
        double clip[4];
        for (int r = 0; r < 4; ++r)
            clip[r] = matrix.at(r, 0) * x + matrix.at(r, 1) * y + matrix.at(r, 2) * z + matrix.at(r, 3);
        // This comes before the divisions, so that with a positive near plane they never divide by
        // zero or a negative value.
        if (clip[3] <= view.nearPlane) return false;
        px = clip[0] / clip[3] * halfWidth;
        py = clip[1] / clip[3] * halfHeight;
        return std::fabs(px) <= halfWidth && std::fabs(py) <= halfHeight;
    };
    double largest = 0.0;
    // Both frames' vertices are visited because a vertex of a fine node can lie inside a cell of a
    // coarser node in the other frame.
    for (const DrawnSurface* frame : {&before, &after}) {
        for (const auto& entry : frame->heights) {
            const ChunkNode& node = terrain.nodes[size_t(entry.first)];
            const int step = 1 << node.level;
            // The clamp lands on lastRow even when step does not divide the span, and the break at
            // the bottom ends the loop there; a row <= lastRow condition would never end it.
            for (int row = node.firstRow;; row = std::min(row + step, node.lastRow)) {
                for (int column = node.firstColumn;; column = std::min(column + step, node.lastColumn)) {
                    const double first = drawnHeight(terrain, before, column, row);
                    const double second = drawnHeight(terrain, after, column, row);
                    if (!std::isnan(first) && !std::isnan(second) && first != second) {
                        const double x = static_cast<float>(column) + terrain.left;
                        const double z = terrain.top - static_cast<float>(row);
                        double ax = 0, ay = 0, bx = 0, by = 0;
                        if (project(x, first, z, ax, ay) && project(x, second, z, bx, by))
                            largest = std::max(largest, std::hypot(ax - bx, ay - by));
                    }
                    if (column == node.lastColumn) break;
                }
                if (row == node.lastRow) break;
            }
        }
    }
    return largest;
}
