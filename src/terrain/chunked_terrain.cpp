// Chunked terrain: the quadtree of nodes, their boxes and geometric errors (one parallel pass over
// the field, level by level from the leaves up), and the vertex arrays of one node, made when the
// view needs them. The triangle patterns nodes of one shape share are in chunk_patterns.cpp, the
// per-frame choice of nodes and the morph in chunk_selection.cpp.
#include "terrain/chunked_terrain.h"

#include "parallel/worker_pool.h"
#include "terrain/normals.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <map>
#include <new>
#include <stdexcept>
#include <thread>
#include <utility>

namespace {

bool hasConsistentHeights(const HeightField& field) {
    return field.width > 0 && field.depth > 0 &&
           field.heights.size() == size_t(field.width) * size_t(field.depth);
}

// The grid points a node of the given step keeps between first and last (inclusive): every
// step-th from first (itself a multiple of the step), and last itself, so nodes whose sides are
// not a multiple of the step still end on their edge.
std::vector<int> keptPoints(int first, int last, int step) {
    std::vector<int> points;
    for (int point = first; point < last; point += step) points.push_back(point);
    points.push_back(last);
    return points;
}


float heightAt(const HeightField& field, int column, int row) {
    return field.heights[size_t(row) * size_t(field.width) + size_t(column)];
}

// The height on a cell's two triangles at (u, v) in 0..1 from its first corner: b at (0, 0),
// d at (1, 0), a at (0, 1), c at (1, 1), split along b-c. The triangle (a, b, c) holds v >= u.
inline double cellHeight(double b, double d, double a, double c, double u, double v) {
    if (v >= u) return b + u * (c - a) + v * (a - b);
    return b + u * (d - b) + v * (c - d);
}

// The cell of the level with the given step that holds grid point p along one axis: its first
// kept point and its last (the next multiple of the step, or the map's last point).
inline void keptCell(int p, int step, int last, int& low, int& high) {
    low = p / step * step;
    high = std::min(low + step, last);
}

// The height of the level with the given step at offset p along a grid line whose heights are
// line(q): linear between its kept points, as its triangles' edges run along it.
template <typename Line>
double lineAtLevel(const Line& line, int step, int last, int p) {
    int low = 0, high = 0;
    keptCell(p, step, last, low, high);
    if (low == p || high == low) return line(p);
    const double a = line(low), b = line(high);
    return a + double(p - low) / double(high - low) * (b - a);
}

// Where the skirt of the node's edge hangs to below the kept point p (along the edge), whose kept
// neighbours are before and after: kSkirtMargin below the lowest any other level's edge comes
// there, in world units. Finer levels' edges between before and after run between grid points
// there, so no lower than the lowest of them; a coarser level's edge is straight between its kept
// points, linear at p; every coarser level up to the root is taken, whichever the neighbour's.
// The skirt is thus as short as the cracks it closes allow.
float skirtBottom(const ChunkedTerrain& terrain, const ChunkNode& node, int edge, int before, int p, int after) {
    const HeightField& field = *terrain.field;
    const bool columnEdge = edge == kEdgeFirstColumn || edge == kEdgeLastColumn;
    const int fixed = edge == kEdgeFirstColumn ? node.firstColumn
                      : edge == kEdgeLastColumn ? node.lastColumn
                      : edge == kEdgeFirstRow   ? node.firstRow
                                                : node.lastRow;
    const int last = columnEdge ? field.depth - 1 : field.width - 1;
    auto line = [&](int q) {
        return double(terrain.shiftY + (columnEdge ? heightAt(field, fixed, q) : heightAt(field, q, fixed)));
    };
    double lowest = line(p);
    for (int q = before; q <= after; ++q) lowest = std::min(lowest, line(q));
    for (int level = node.level + 1; level < terrain.levelCount; ++level) {
        lowest = std::min(lowest, lineAtLevel(line, 1 << level, last, p));
    }
    return static_cast<float>(lowest - double(kSkirtMargin));
}

// The skirt bottoms of one edge of the node, one below each kept point along it.
std::vector<float> edgeSkirtBottoms(const ChunkedTerrain& terrain, const ChunkNode& node, int edge) {
    const bool columnEdge = edge == kEdgeFirstColumn || edge == kEdgeLastColumn;
    const std::vector<int> points = columnEdge ? keptPoints(node.firstRow, node.lastRow, 1 << node.level)
                                               : keptPoints(node.firstColumn, node.lastColumn, 1 << node.level);
    std::vector<float> bottoms;
    bottoms.reserve(points.size());
    for (size_t k = 0; k < points.size(); ++k) {
        const int before = points[k == 0 ? 0 : k - 1], after = points[std::min(k + 1, points.size() - 1)];
        bottoms.push_back(skirtBottom(terrain, node, edge, before, points[k], after));
    }
    return bottoms;
}

// Whether the edge lies on the map's border, where no neighbour needs its skirt.
bool onMapBorder(const ChunkedTerrain& terrain, const ChunkNode& node, int edge) {
    if (edge == kEdgeFirstColumn) return node.firstColumn == 0;
    if (edge == kEdgeLastColumn) return node.lastColumn == terrain.width - 1;
    if (edge == kEdgeFirstRow) return node.firstRow == 0;
    return node.lastRow == terrain.depth - 1;
}

// The node's own surface extent (y, world) and error, over its area: the error is the largest
// vertical distance between the field and the surface of the node's level, not yet made
// monotone. Leaves have error 0 and scan their samples for the extent; other nodes take their
// children's extent.
void measureNode(const ChunkedTerrain& terrain, ChunkNode& node, double& error) {
    const HeightField& field = *terrain.field;
    error = 0.0;
    if (node.level == 0) {
        float lowest = heightAt(field, node.firstColumn, node.firstRow), highest = lowest;
        for (int row = node.firstRow; row <= node.lastRow; ++row) {
            const float* line = &field.heights[size_t(row) * size_t(field.width)];
            for (int column = node.firstColumn; column <= node.lastColumn; ++column) {
                lowest = std::min(lowest, line[column]);
                highest = std::max(highest, line[column]);
            }
        }
        node.bounds.minY = terrain.shiftY + lowest;
        node.bounds.maxY = terrain.shiftY + highest;
        return;
    }
    bool first = true;
    for (int child : node.children) {
        if (child < 0) continue;
        const AxisAlignedBox& box = terrain.nodes[size_t(child)].bounds;
        if (first) {
            node.bounds.minY = box.minY;
            node.bounds.maxY = box.maxY;
            first = false;
        }
        node.bounds.maxY = std::max(node.bounds.maxY, box.maxY);
        // A child's box reaches down to its skirts: its surface is in the node's sample range.
        node.bounds.minY = std::min(node.bounds.minY, box.minY);
    }
    const int step = 1 << node.level;
    const std::vector<int> columns = keptPoints(node.firstColumn, node.lastColumn, step);
    const std::vector<int> rows = keptPoints(node.firstRow, node.lastRow, step);
    double largest = 0.0;
    for (size_t j = 0; j + 1 < rows.size(); ++j) {
        const int r0 = rows[j], r1 = rows[j + 1];
        for (size_t i = 0; i + 1 < columns.size(); ++i) {
            const int c0 = columns[i], c1 = columns[i + 1];
            const double b = heightAt(field, c0, r0), d = heightAt(field, c1, r0);
            const double a = heightAt(field, c0, r1), c = heightAt(field, c1, r1);
            const double du = 1.0 / double(c1 - c0), dv = 1.0 / double(r1 - r0);
            for (int row = r0; row <= r1; ++row) {
                const float* line = &field.heights[size_t(row) * size_t(field.width)];
                const double v = double(row - r0) * dv;
                for (int column = c0; column <= c1; ++column) {
                    const double u = double(column - c0) * du;
                    largest = std::max(largest, std::fabs(double(line[column]) - cellHeight(b, d, a, c, u, v)));
                }
            }
        }
    }
    error = largest;
}

// Runs work(k) for k = 0 .. count - 1 on up to threadCount threads of the shared pool, each k
// once; returns false when any call ran out of memory.
template <typename Work>
bool forEachInParallel(size_t count, int threadCount, const Work& work) {
    unsigned workers = threadCount > 0 ? unsigned(threadCount) : std::max(1u, std::thread::hardware_concurrency());
    workers = unsigned(std::max<size_t>(1, std::min<size_t>(workers, count)));
    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false};
    WorkerPool::shared().run(workers, [&](unsigned) {
        for (size_t k = next++; k < count && !failed; k = next++) {
            try {
                work(k);
            } catch (const std::bad_alloc&) {
                failed = true;
            } catch (const std::length_error&) {
                failed = true;
            }
        }
    });
    return !failed;
}

void appendVertex(const ChunkedTerrain& terrain, int column, int row, float y, std::vector<float>& out) {
    const HeightField& field = *terrain.field;
    const size_t index = size_t(row) * size_t(field.width) + size_t(column);
    out.push_back(terrain.columnS[size_t(column)]);
    out.push_back(terrain.rowT[size_t(row)]);
    if (terrain.hasColours) {
        for (size_t k = 0; k < 3; ++k) out.push_back(field.colours[3 * index + k]);
    }
    const Vec3 normal = vertexNormalAt(field, column, row);
    out.insert(out.end(), {normal.x, normal.y, normal.z});
    out.push_back((static_cast<float>(column) + terrain.left) + terrain.shiftX);
    out.push_back(y);
    out.push_back((terrain.top - static_cast<float>(row)) + terrain.shiftZ);
}

}  // namespace

int terrainListTriangleCounter(const HeightField& field) {
    if (!hasConsistentHeights(field)) return 0;
    // At most kMaxNamedMapSamples (2^28) samples load, so the figure stays below 2^30 + 4, inside 32 bits.
    const int64_t counter = 2 * int64_t(field.depth) + 4 + 2 * int64_t(field.width) * (int64_t(field.depth) - 1);
    return int(counter);
}

double levelSurfaceHeight(const HeightField& field, int step, int column, int row) {
    int c0 = 0, c1 = 0, r0 = 0, r1 = 0;
    keptCell(column, step, field.width - 1, c0, c1);
    keptCell(row, step, field.depth - 1, r0, r1);
    const double u = c1 > c0 ? double(column - c0) * (1.0 / double(c1 - c0)) : 0.0;
    const double v = r1 > r0 ? double(row - r0) * (1.0 / double(r1 - r0)) : 0.0;
    return cellHeight(heightAt(field, c0, r0), heightAt(field, c1, r0), heightAt(field, c0, r1),
                      heightAt(field, c1, r1), u, v);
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
        built.colourMaterial = built.hasColours;
        int offset = 2;
        if (built.hasColours) {
            built.colourOffset = offset;
            offset += 3;
        }
        built.normalOffset = offset;
        offset += 3;
        built.positionOffset = offset;
        built.floatsPerVertex = offset + 3;
        built.field = &field;
        built.shiftX = x;
        built.shiftY = y;
        built.shiftZ = z;

        const int quadsAcross = width - 1, quadsDown = depth - 1;
        if (quadsAcross <= 0 || quadsDown <= 0) {
            terrain = std::move(built);
            return ChunkedTerrainStatus::Ok;
        }

        // The single list's placement and texture coordinates (terrain_mesh.cpp), step for step.
        const GridPlacement placement = gridPlacement(width, depth);
        built.left = placement.left;
        built.top = placement.top;
        const float ds = 1.0f / static_cast<float>(width);
        const float dt = 1.0f / static_cast<float>(depth);
        built.columnS.resize(size_t(width));
        float s = 0.0f;
        for (int column = 0; column < width; ++column) {
            built.columnS[size_t(column)] = s;
            s = s + ds;
        }
        // Row r is the strip's "row" in strip r (t) and its "row + 1" in strip r - 1 (that t + dt):
        // the same float sum, so one value per row.
        built.rowT.resize(size_t(depth));
        float t = 0.0f;
        for (int row = 0; row < depth; ++row) {
            built.rowT[size_t(row)] = t;
            t = t + dt;
        }

        // The levels: leaves of chunkQuads quads, each level above halving the nodes across and
        // down (rounded up), up to a single root.
        int columns = (quadsAcross + chunkQuads - 1) / chunkQuads, rows = (quadsDown + chunkQuads - 1) / chunkQuads;
        size_t total = 0;
        for (int level = 0;; ++level) {
            if (level >= kMaxChunkLevels) return ChunkedTerrainStatus::OutOfMemory;
            built.levelFirstNode[size_t(level)] = int(total);
            built.levelColumns[size_t(level)] = columns;
            built.levelRows[size_t(level)] = rows;
            total += size_t(columns) * size_t(rows);
            built.levelCount = level + 1;
            if (columns == 1 && rows == 1) break;
            columns = (columns + 1) / 2;
            rows = (rows + 1) / 2;
        }
        built.nodes.resize(total);
        built.root = int(total) - 1;

        std::map<std::pair<int, int>, int> shapes;
        for (int level = 0; level < built.levelCount; ++level) {
            const int64_t span = int64_t(chunkQuads) << level;
            const int step = 1 << level;
            for (int row = 0; row < built.levelRows[size_t(level)]; ++row) {
                for (int column = 0; column < built.levelColumns[size_t(level)]; ++column) {
                    const int index = built.levelFirstNode[size_t(level)] + row * built.levelColumns[size_t(level)] + column;
                    ChunkNode& node = built.nodes[size_t(index)];
                    node.level = level;
                    node.column = column;
                    node.row = row;
                    node.firstColumn = int(column * span);
                    node.lastColumn = int(std::min<int64_t>(column * span + span, quadsAcross));
                    node.firstRow = int(row * span);
                    node.lastRow = int(std::min<int64_t>(row * span + span, quadsDown));
                    const int across = node.lastColumn - node.firstColumn, down = node.lastRow - node.firstRow;
                    const std::pair<int, int> shape(chunkKeptCount(across, step), chunkKeptCount(down, step));
                    auto found = shapes.find(shape);
                    if (found == shapes.end()) {
                        found = shapes.emplace(shape, int(built.patterns.size())).first;
                        built.patterns.push_back(makeChunkIndexPattern(across, down, step));
                    }
                    node.pattern = found->second;
                    node.bounds.minX = (static_cast<float>(node.firstColumn) + built.left) + x;
                    node.bounds.maxX = (static_cast<float>(node.lastColumn) + built.left) + x;
                    node.bounds.minZ = (built.top - static_cast<float>(node.lastRow)) + z;
                    node.bounds.maxZ = (built.top - static_cast<float>(node.firstRow)) + z;
                    if (level == 0) continue;
                    const int below = level - 1;
                    for (int k = 0; k < 4; ++k) {
                        const int childColumn = 2 * column + (k & 1), childRow = 2 * row + (k >> 1);
                        if (childColumn >= built.levelColumns[size_t(below)] || childRow >= built.levelRows[size_t(below)])
                            continue;
                        const int child = built.levelFirstNode[size_t(below)] +
                                          childRow * built.levelColumns[size_t(below)] + childColumn;
                        node.children[size_t(k)] = child;
                        built.nodes[size_t(child)].parent = index;
                    }
                }
            }
        }

        // Level by level from the leaves: the nodes of one level are independent, each writing
        // only its own, and read only their children's finished figures.
        for (int level = 0; level < built.levelCount; ++level) {
            const size_t first = size_t(built.levelFirstNode[size_t(level)]);
            const size_t levelNodes = size_t(built.levelColumns[size_t(level)]) * size_t(built.levelRows[size_t(level)]);
            const bool done = forEachInParallel(levelNodes, threadCount, [&](size_t k) {
                ChunkNode& node = built.nodes[first + k];
                double error = 0.0;
                measureNode(built, node, error);
                for (int child : node.children) {
                    if (child >= 0) error = std::max(error, double(built.nodes[size_t(child)].error));
                }
                // Rounded up to a float, so the bound in pixels holds for the stored figure too.
                node.error = static_cast<float>(error);
                if (double(node.error) < error) node.error = std::nextafter(node.error, HUGE_VALF);
                for (int edge = 0; edge < kChunkEdges; ++edge) {
                    if (onMapBorder(built, node, edge)) continue;
                    for (float bottom : edgeSkirtBottoms(built, node, edge))
                        node.bounds.minY = std::min(node.bounds.minY, bottom);
                }
            });
            if (!done) return ChunkedTerrainStatus::OutOfMemory;
        }
        built.mapBounds = built.nodes[size_t(built.root)].bounds;
        terrain = std::move(built);
    } catch (const std::bad_alloc&) {
        return ChunkedTerrainStatus::OutOfMemory;
    } catch (const std::length_error&) {
        return ChunkedTerrainStatus::OutOfMemory;
    }
    return ChunkedTerrainStatus::Ok;
}

void chunkVertices(const ChunkedTerrain& terrain, int index, ChunkVertices& out) {
    const ChunkNode& node = terrain.nodes[size_t(index)];
    const HeightField& field = *terrain.field;
    const ChunkIndexPattern& pattern = terrain.patterns[size_t(node.pattern)];
    const int step = 1 << node.level;
    const std::vector<int> columns = keptPoints(node.firstColumn, node.lastColumn, step);
    const std::vector<int> rows = keptPoints(node.firstRow, node.lastRow, step);
    out.vertices.clear();
    out.ownY.clear();
    out.targetY.clear();
    out.vertices.reserve(size_t(pattern.vertexCount) * size_t(terrain.floatsPerVertex));
    out.ownY.reserve(size_t(pattern.vertexCount));
    out.targetY.reserve(size_t(pattern.vertexCount));
    out.morph = 0.0;
    for (int row : rows) {
        for (int column : columns) {
            const float y = terrain.shiftY + heightAt(field, column, row);
            appendVertex(terrain, column, row, y, out.vertices);
            out.ownY.push_back(y);
            out.targetY.push_back(node.parent < 0 ? y
                                                  : static_cast<float>(double(terrain.shiftY) +
                                                                       levelSurfaceHeight(field, 2 * step, column, row)));
        }
    }
    auto skirt = [&](int edge, const std::vector<int>& points, bool columnEdge, int fixed) {
        const std::vector<float> bottoms = edgeSkirtBottoms(terrain, node, edge);
        for (size_t k = 0; k < points.size(); ++k) {
            if (columnEdge) {
                appendVertex(terrain, fixed, points[k], bottoms[k], out.vertices);
            } else {
                appendVertex(terrain, points[k], fixed, bottoms[k], out.vertices);
            }
            out.ownY.push_back(bottoms[k]);
            out.targetY.push_back(bottoms[k]);
        }
    };
    skirt(kEdgeFirstColumn, rows, true, node.firstColumn);
    skirt(kEdgeLastColumn, rows, true, node.lastColumn);
    skirt(kEdgeFirstRow, columns, false, node.firstRow);
    skirt(kEdgeLastRow, columns, false, node.lastRow);
}

ChunkVertex chunkVertex(const ChunkedTerrain& terrain, const ChunkVertices& vertices, int index) {
    const float* v = &vertices.vertices[size_t(index) * size_t(terrain.floatsPerVertex)];
    ChunkVertex vertex;
    vertex.s = v[0];
    vertex.t = v[1];
    if (terrain.colourOffset >= 0) {
        vertex.red = v[terrain.colourOffset];
        vertex.green = v[terrain.colourOffset + 1];
        vertex.blue = v[terrain.colourOffset + 2];
    }
    vertex.normal = Vec3(v[terrain.normalOffset], v[terrain.normalOffset + 1], v[terrain.normalOffset + 2]);
    vertex.x = v[terrain.positionOffset];
    vertex.y = v[terrain.positionOffset + 1];
    vertex.z = v[terrain.positionOffset + 2];
    return vertex;
}
