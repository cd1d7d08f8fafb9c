// The triangle patterns that the quadtree's nodes of one shape and step share.
#include "terrain/chunked_terrain.h"

#include <algorithm>
#include <vector>

ChunkIndexPattern makeChunkIndexPattern(int quadsAcross, int quadsDown, int step) {
    ChunkIndexPattern pattern;
    const int columns = chunkKeptCount(quadsAcross, step);
    const int rows = chunkKeptCount(quadsDown, step);
    pattern.columns = columns;
    pattern.rows = rows;
    pattern.vertexCount = columns * rows + 2 * rows + 2 * columns;
    std::vector<uint16_t>& indices = pattern.indices;
    auto at = [columns](int row, int column) { return uint16_t(row * columns + column); };

    // Each strip pairs kept rows k (the strip's "row") and k + 1 ("row + 1", the smaller z); its
    // vertices alternate (column, k + 1), (column, k), and its triangles, taken with the strip's
    // alternating order, are (a, b, c) and (c, b, d) for each pair of columns.
    for (int row = 0; row + 1 < rows; ++row) {
        for (int column = 0; column + 1 < columns; ++column) {
            const uint16_t a = at(row + 1, column), b = at(row, column);
            const uint16_t c = at(row + 1, column + 1), d = at(row, column + 1);
            indices.insert(indices.end(), {a, b, c, c, b, d});
        }
    }
    pattern.surfaceCount = int(indices.size());

    // Skirts: the edge's grid points (top) and their copies at the skirt's bottom, walked so that
    // going down then along the edge winds counter-clockwise seen from outside the chunk.
    const int bottomFirst[kChunkEdges] = {columns * rows, columns * rows + rows, columns * rows + 2 * rows,
                                          columns * rows + 2 * rows + columns};
    for (int edge = 0; edge < kChunkEdges; ++edge) {
        const bool columnEdge = edge == kEdgeFirstColumn || edge == kEdgeLastColumn;
        const int count = columnEdge ? rows : columns;
        std::vector<uint16_t> tops, bottoms;
        for (int k = 0; k < count; ++k) {
            uint16_t top = 0;
            if (edge == kEdgeFirstColumn) top = at(k, 0);
            if (edge == kEdgeLastColumn) top = at(k, columns - 1);
            if (edge == kEdgeFirstRow) top = at(0, k);
            if (edge == kEdgeLastRow) top = at(rows - 1, k);
            tops.push_back(top);
            bottoms.push_back(uint16_t(bottomFirst[edge] + k));
        }
        // West edge towards +z (falling rows), east towards -z, the first row towards +x and
        // the last towards -x: each is the up vector crossed with the edge's outward direction.
        if (edge == kEdgeFirstColumn || edge == kEdgeLastRow) {
            std::reverse(tops.begin(), tops.end());
            std::reverse(bottoms.begin(), bottoms.end());
        }
        pattern.skirtFirst[size_t(edge)] = int(indices.size());
        for (int k = 0; k + 1 < count; ++k) {
            indices.insert(indices.end(), {tops[size_t(k)], bottoms[size_t(k)], tops[size_t(k) + 1]});
            indices.insert(indices.end(), {tops[size_t(k) + 1], bottoms[size_t(k)], bottoms[size_t(k) + 1]});
        }
        pattern.skirtCount[size_t(edge)] = int(indices.size()) - pattern.skirtFirst[size_t(edge)];
    }
    return pattern;
}
