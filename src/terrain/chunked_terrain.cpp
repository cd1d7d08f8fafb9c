// Chunked terrain: the chunk grid, each chunk's vertex arrays and geometric errors at every level,
// and the triangle patterns chunks of one shape share. The per-frame choice of chunks and levels
// is in chunk_selection.cpp.
#include "terrain/chunked_terrain.h"

#include "parallel/worker_pool.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <new>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>

namespace {

bool hasConsistentHeights(const HeightField& field) {
    return field.width > 0 && field.depth > 0 &&
           field.heights.size() == size_t(field.width) * size_t(field.depth);
}

// The grid points a level keeps between first and last (inclusive): every step-th from first,
// and last itself, so chunks whose sides are not a multiple of the step still end on their edge.
std::vector<int> keptPoints(int first, int last, int step) {
    std::vector<int> points;
    for (int point = first; point < last; point += step) points.push_back(point);
    points.push_back(last);
    return points;
}

// The number of grid points keptPoints returns for a side of quads quads.
int keptCount(int quads, int step) { return (quads + step - 1) / step + 1; }

// Surface triangles in the single list's strip order, then each edge's skirt, for a chunk of
// quadsAcross x quadsDown quads at the level of the given step.
ChunkIndexPattern makePattern(int quadsAcross, int quadsDown, int step) {
    ChunkIndexPattern pattern;
    const int columns = keptCount(quadsAcross, step);
    const int rows = keptCount(quadsDown, step);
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

// What every chunk's build reads: the field, the placement and the texture coordinates of each
// column and row as the single list accumulates them.
struct BuildInputs {
    const HeightField* field = nullptr;
    float shiftX = 0.0f, shiftY = 0.0f, shiftZ = 0.0f;
    float left = 0.0f, top = 0.0f;
    std::vector<float> columnS;   // s of each column
    std::vector<float> rowT;      // t of each row
};

float heightAt(const HeightField& field, int column, int row) {
    return field.heights[size_t(row) * size_t(field.width) + size_t(column)];
}

// Largest vertical distance, over the chunk's grid points, between the field and the surface of
// the level that keeps the given columns and rows (each cell split along the diagonal from
// (first column, first row) to (last column, last row), as the strips split it).
double levelError(const HeightField& field, const std::vector<int>& columns, const std::vector<int>& rows) {
    double largest = 0.0;
    for (size_t j = 0; j + 1 < rows.size(); ++j) {
        const int rowA = rows[j], rowB = rows[j + 1];
        for (size_t i = 0; i + 1 < columns.size(); ++i) {
            const int columnA = columns[i], columnB = columns[i + 1];
            if (columnB - columnA == 1 && rowB - rowA == 1) continue;   // every grid point kept
            const double h00 = heightAt(field, columnA, rowA), h10 = heightAt(field, columnB, rowA);
            const double h01 = heightAt(field, columnA, rowB), h11 = heightAt(field, columnB, rowB);
            const double across = columnB - columnA, down = rowB - rowA;
            for (int row = rowA; row <= rowB; ++row) {
                const double v = (row - rowA) / down;
                for (int column = columnA; column <= columnB; ++column) {
                    const double u = (column - columnA) / across;
                    const double surface = v >= u ? h00 + u * (h11 - h01) + v * (h01 - h00)
                                                  : h00 + u * (h10 - h00) + v * (h11 - h10);
                    largest = std::max(largest, std::fabs(double(heightAt(field, column, row)) - surface));
                }
            }
        }
    }
    return largest;
}

void appendVertex(const ChunkedTerrain& terrain, const BuildInputs& inputs, int column, int row, float y,
                  std::vector<float>& out) {
    const HeightField& field = *inputs.field;
    const size_t index = size_t(row) * size_t(field.width) + size_t(column);
    out.push_back(inputs.columnS[size_t(column)]);
    out.push_back(inputs.rowT[size_t(row)]);
    if (terrain.hasColours) {
        for (size_t k = 0; k < 3; ++k) out.push_back(field.colours[3 * index + k]);
    }
    if (terrain.hasNormals) {
        const Vec3& normal = field.normals[index];
        out.insert(out.end(), {normal.x, normal.y, normal.z});
    }
    out.push_back((static_cast<float>(column) + inputs.left) + inputs.shiftX);
    out.push_back(y);
    out.push_back((inputs.top - static_cast<float>(row)) + inputs.shiftZ);
}

void buildChunk(const ChunkedTerrain& terrain, const BuildInputs& inputs, TerrainChunk& chunk) {
    const HeightField& field = *inputs.field;
    auto surfaceY = [&](int column, int row) { return inputs.shiftY + heightAt(field, column, row); };

    // Skirt bottoms: below the lowest grid point of each edge, which no level's edge goes under.
    for (int edge = 0; edge < kChunkEdges; ++edge) {
        const bool columnEdge = edge == kEdgeFirstColumn || edge == kEdgeLastColumn;
        const int fixed = edge == kEdgeFirstColumn ? chunk.firstColumn
                          : edge == kEdgeLastColumn ? chunk.lastColumn
                          : edge == kEdgeFirstRow   ? chunk.firstRow
                                                    : chunk.lastRow;
        const int first = columnEdge ? chunk.firstRow : chunk.firstColumn;
        const int last = columnEdge ? chunk.lastRow : chunk.lastColumn;
        float lowest = columnEdge ? surfaceY(fixed, first) : surfaceY(first, fixed);
        for (int k = first; k <= last; ++k) lowest = std::min(lowest, columnEdge ? surfaceY(fixed, k) : surfaceY(k, fixed));
        chunk.skirtBottom[size_t(edge)] = lowest - kSkirtMargin;
    }

    float lowest = surfaceY(chunk.firstColumn, chunk.firstRow), highest = lowest;
    for (int row = chunk.firstRow; row <= chunk.lastRow; ++row) {
        for (int column = chunk.firstColumn; column <= chunk.lastColumn; ++column) {
            lowest = std::min(lowest, surfaceY(column, row));
            highest = std::max(highest, surfaceY(column, row));
        }
    }
    for (int edge = 0; edge < kChunkEdges; ++edge) {
        if (chunk.neighbours[size_t(edge)] >= 0) lowest = std::min(lowest, chunk.skirtBottom[size_t(edge)]);
    }
    chunk.bounds.minX = (static_cast<float>(chunk.firstColumn) + inputs.left) + inputs.shiftX;
    chunk.bounds.maxX = (static_cast<float>(chunk.lastColumn) + inputs.left) + inputs.shiftX;
    chunk.bounds.minZ = (inputs.top - static_cast<float>(chunk.lastRow)) + inputs.shiftZ;
    chunk.bounds.maxZ = (inputs.top - static_cast<float>(chunk.firstRow)) + inputs.shiftZ;
    chunk.bounds.minY = lowest;
    chunk.bounds.maxY = highest;

    size_t total = 0;
    for (int level = 0; level < terrain.levelCount; ++level) {
        total += size_t(terrain.patterns[size_t(chunk.levels[size_t(level)].pattern)].vertexCount);
    }
    chunk.vertices.reserve(total * size_t(terrain.floatsPerVertex));

    double error = 0.0;
    for (int level = 0; level < terrain.levelCount; ++level) {
        const int step = 1 << level;
        const std::vector<int> columns = keptPoints(chunk.firstColumn, chunk.lastColumn, step);
        const std::vector<int> rows = keptPoints(chunk.firstRow, chunk.lastRow, step);
        ChunkLevel& chunkLevel = chunk.levels[size_t(level)];
        chunkLevel.firstVertex = int(chunk.vertices.size() / size_t(terrain.floatsPerVertex));
        // A coarser level is never credited with less error than a finer one.
        if (level > 0) error = std::max(error, levelError(field, columns, rows));
        // Rounded up to a float, so the bound in pixels holds for the stored figure too.
        chunkLevel.error = static_cast<float>(error);
        if (double(chunkLevel.error) < error) chunkLevel.error = std::nextafter(chunkLevel.error, HUGE_VALF);

        for (int row : rows) {
            for (int column : columns) appendVertex(terrain, inputs, column, row, surfaceY(column, row), chunk.vertices);
        }
        for (int row : rows) appendVertex(terrain, inputs, chunk.firstColumn, row, chunk.skirtBottom[0], chunk.vertices);
        for (int row : rows) appendVertex(terrain, inputs, chunk.lastColumn, row, chunk.skirtBottom[1], chunk.vertices);
        for (int column : columns) appendVertex(terrain, inputs, column, chunk.firstRow, chunk.skirtBottom[2], chunk.vertices);
        for (int column : columns) appendVertex(terrain, inputs, column, chunk.lastRow, chunk.skirtBottom[3], chunk.vertices);
    }
}

}  // namespace

int terrainListTriangleCounter(const HeightField& field) {
    if (!hasConsistentHeights(field)) return 0;
    // At most kMaxHeightFieldSamples samples load, so the figure stays far inside 32 bits.
    const int64_t counter = 2 * int64_t(field.depth) + 4 + 2 * int64_t(field.width) * (int64_t(field.depth) - 1);
    return int(counter);
}

ChunkedTerrainStatus buildChunkedTerrain(const HeightField& field, float x, float y, float z, ChunkedTerrain& terrain,
                                         int chunkQuads, int threadCount) {
    terrain = ChunkedTerrain();
    if (!hasConsistentHeights(field)) return ChunkedTerrainStatus::NoField;
    if (chunkQuads < 2 || chunkQuads > 128 || (chunkQuads & (chunkQuads - 1)) != 0) return ChunkedTerrainStatus::BadChunkSize;

    try {
        ChunkedTerrain built;
        const int width = field.width, depth = field.depth;
        const size_t count = size_t(width) * size_t(depth);
        built.width = width;
        built.depth = depth;
        built.chunkQuads = chunkQuads;
        built.singleListTriangleCounter = terrainListTriangleCounter(field);
        built.hasColours = field.colours.size() == 3 * count;
        built.hasNormals = field.normals.size() == count;
        built.colourMaterial = built.hasColours && built.hasNormals;
        int offset = 2;
        if (built.hasColours) {
            built.colourOffset = offset;
            offset += 3;
        }
        if (built.hasNormals) {
            built.normalOffset = offset;
            offset += 3;
        }
        built.positionOffset = offset;
        built.floatsPerVertex = offset + 3;
        built.levelCount = 1;
        while ((1 << (built.levelCount - 1)) < chunkQuads) ++built.levelCount;

        const int quadsAcross = width - 1, quadsDown = depth - 1;
        if (quadsAcross <= 0 || quadsDown <= 0) {
            terrain = std::move(built);
            return ChunkedTerrainStatus::Ok;
        }
        built.chunkColumns = (quadsAcross + chunkQuads - 1) / chunkQuads;
        built.chunkRows = (quadsDown + chunkQuads - 1) / chunkQuads;

        BuildInputs inputs;
        inputs.field = &field;
        inputs.shiftX = x;
        inputs.shiftY = y;
        inputs.shiftZ = z;
        // The single list's placement and texture coordinates (terrain_mesh.cpp), step for step.
        const GridPlacement placement = gridPlacement(width, depth);
        inputs.left = placement.left;
        inputs.top = placement.top;
        const float ds = 1.0f / static_cast<float>(width);
        const float dt = 1.0f / static_cast<float>(depth);
        inputs.columnS.resize(size_t(width));
        float s = 0.0f;
        for (int column = 0; column < width; ++column) {
            inputs.columnS[size_t(column)] = s;
            s = s + ds;
        }
        // Row r is the strip's "row" in strip r (t) and its "row + 1" in strip r - 1 (that t + dt):
        // the same float sum, so one value per row.
        inputs.rowT.resize(size_t(depth));
        float t = 0.0f;
        for (int row = 0; row < depth; ++row) {
            inputs.rowT[size_t(row)] = t;
            t = t + dt;
        }

        // One pattern per level for each chunk shape: full, short last column, short last row, both.
        auto patternBase = [&](int across, int down) {
            for (size_t p = 0; p < built.patterns.size(); p += size_t(built.levelCount)) {
                const ChunkIndexPattern& first = built.patterns[p];
                if (first.columns == across + 1 && first.rows == down + 1) return int(p);
            }
            const int base = int(built.patterns.size());
            for (int level = 0; level < built.levelCount; ++level) built.patterns.push_back(makePattern(across, down, 1 << level));
            return base;
        };

        built.chunks.resize(size_t(built.chunkColumns) * size_t(built.chunkRows));
        for (int chunkRow = 0; chunkRow < built.chunkRows; ++chunkRow) {
            for (int chunkColumn = 0; chunkColumn < built.chunkColumns; ++chunkColumn) {
                TerrainChunk& chunk = built.chunks[size_t(chunkRow) * size_t(built.chunkColumns) + size_t(chunkColumn)];
                chunk.firstColumn = chunkColumn * chunkQuads;
                chunk.lastColumn = chunkColumn + 1 == built.chunkColumns ? width - 1 : chunk.firstColumn + chunkQuads;
                chunk.firstRow = chunkRow * chunkQuads;
                chunk.lastRow = chunkRow + 1 == built.chunkRows ? depth - 1 : chunk.firstRow + chunkQuads;
                const int base = patternBase(chunk.lastColumn - chunk.firstColumn, chunk.lastRow - chunk.firstRow);
                for (int level = 0; level < built.levelCount; ++level) chunk.levels[size_t(level)].pattern = base + level;
                const int here = chunkRow * built.chunkColumns + chunkColumn;
                chunk.neighbours[kEdgeFirstColumn] = chunkColumn > 0 ? here - 1 : -1;
                chunk.neighbours[kEdgeLastColumn] = chunkColumn + 1 < built.chunkColumns ? here + 1 : -1;
                chunk.neighbours[kEdgeFirstRow] = chunkRow > 0 ? here - built.chunkColumns : -1;
                chunk.neighbours[kEdgeLastRow] = chunkRow + 1 < built.chunkRows ? here + built.chunkColumns : -1;
            }
        }

        // Chunks are independent: workers take them one at a time, each writing only its own.
        const size_t chunkCount = built.chunks.size();
        unsigned workers = threadCount > 0 ? unsigned(threadCount) : std::max(1u, std::thread::hardware_concurrency());
        workers = unsigned(std::min<size_t>(workers, chunkCount));
        std::atomic<size_t> next{0};
        std::atomic<bool> failed{false};
        auto work = [&]() {
            for (size_t k = next++; k < chunkCount && !failed; k = next++) {
                try {
                    buildChunk(built, inputs, built.chunks[k]);
                } catch (const std::bad_alloc&) {
                    failed = true;
                } catch (const std::length_error&) {
                    failed = true;
                }
            }
        };
        WorkerPool::shared().run(workers, [&](unsigned) { work(); });
        if (failed) return ChunkedTerrainStatus::OutOfMemory;
        terrain = std::move(built);
    } catch (const std::bad_alloc&) {
        return ChunkedTerrainStatus::OutOfMemory;
    } catch (const std::length_error&) {
        return ChunkedTerrainStatus::OutOfMemory;
    }
    return ChunkedTerrainStatus::Ok;
}

ChunkVertex chunkVertex(const ChunkedTerrain& terrain, const TerrainChunk& chunk, int level, int index) {
    const size_t first = size_t(chunk.levels[size_t(level)].firstVertex + index) * size_t(terrain.floatsPerVertex);
    const float* v = &chunk.vertices[first];
    ChunkVertex vertex;
    vertex.s = v[0];
    vertex.t = v[1];
    if (terrain.colourOffset >= 0) {
        vertex.red = v[terrain.colourOffset];
        vertex.green = v[terrain.colourOffset + 1];
        vertex.blue = v[terrain.colourOffset + 2];
    }
    if (terrain.normalOffset >= 0) {
        vertex.normal = Vec3(v[terrain.normalOffset], v[terrain.normalOffset + 1], v[terrain.normalOffset + 2]);
    }
    vertex.x = v[terrain.positionOffset];
    vertex.y = v[terrain.positionOffset + 1];
    vertex.z = v[terrain.positionOffset + 2];
    return vertex;
}
