// Chunked terrain without a window: the quadtree's nodes, the vertices of every node against the
// single list's mesh, geometric errors against the drawn triangles, the walk's choice of nodes
// for a view (each point of the map drawn once), skirts that close every crack between levels,
// and the morph towards the parent's surface.
#include "support/drawn_surface.h"
#include "terrain/chunked_terrain.h"

#include "terrain/normals.h"
#include "terrain/terrain_mesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace {

// Heights 0..40 from a fixed pseudo-random sequence, with normals and, if asked, colours.
HeightField roughField(int width, int depth, bool withColours = true) {
    HeightField field;
    field.width = width;
    field.depth = depth;
    uint32_t state = 12345u;
    auto next = [&state]() {
        state = state * 1664525u + 1013904223u;
        return float(state >> 8) / float(1u << 24);
    };
    for (int i = 0; i < width * depth; ++i) field.heights.push_back(40.0f * next());
    if (withColours) {
        for (int i = 0; i < 3 * width * depth; ++i) field.colours.push_back(next());
    }
    field.normals.resize(size_t(width) * size_t(depth));
    computeVertexNormals(field);
    return field;
}

HeightField flatField(int width, int depth, float height) {
    HeightField field;
    field.width = width;
    field.depth = depth;
    field.heights.assign(size_t(width) * size_t(depth), height);
    return field;
}

ChunkedTerrain build(const HeightField& field, int chunkQuads, float x = 0, float y = 0, float z = 0) {
    ChunkedTerrain terrain;
    EXPECT_EQ(buildChunkedTerrain(field, x, y, z, terrain, chunkQuads), ChunkedTerrainStatus::Ok);
    return terrain;
}

ChunkVertices verticesOf(const ChunkedTerrain& terrain, int node) {
    ChunkVertices vertices;
    chunkVertices(terrain, node, vertices);
    return vertices;
}

// The mesh vertex of a grid point: in strip row as its lower row, or in strip row - 1 as its upper.
const TerrainVertex& meshVertex(const TerrainMesh& mesh, int width, int column, int row) {
    const size_t perStrip = size_t(2 * width);
    if (row < mesh.stripCount) return mesh.vertices[size_t(row) * perStrip + size_t(2 * column + 1)];
    return mesh.vertices[size_t(row - 1) * perStrip + size_t(2 * column)];
}

void expectSameVertex(const ChunkVertex& chunk, const TerrainVertex& mesh) {
    EXPECT_EQ(chunk.red, mesh.red);
    EXPECT_EQ(chunk.green, mesh.green);
    EXPECT_EQ(chunk.blue, mesh.blue);
    EXPECT_EQ(chunk.normal.x, mesh.normal.x);
    EXPECT_EQ(chunk.normal.y, mesh.normal.y);
    EXPECT_EQ(chunk.normal.z, mesh.normal.z);
    EXPECT_EQ(chunk.s, mesh.s);
    EXPECT_EQ(chunk.t, mesh.t);
    EXPECT_EQ(chunk.x, mesh.x);
    EXPECT_EQ(chunk.y, mesh.y);
    EXPECT_EQ(chunk.z, mesh.z);
}

const ChunkIndexPattern& patternOf(const ChunkedTerrain& terrain, int node) {
    return terrain.patterns[size_t(terrain.nodes[size_t(node)].pattern)];
}

// The grid points a node of the level keeps along one side: every step-th from first, and last.
std::vector<int> kept(int first, int last, int level) {
    std::vector<int> points;
    for (int p = first; p < last; p += 1 << level) points.push_back(p);
    points.push_back(last);
    return points;
}

// Normal of the triangle (a, b, c), counter-clockwise seen from its front.
Vec3 faceNormal(const ChunkVertex& a, const ChunkVertex& b, const ChunkVertex& c) {
    const Vec3 u(b.x - a.x, b.y - a.y, b.z - a.z);
    const Vec3 v(c.x - a.x, c.y - a.y, c.z - a.z);
    return cross(u, v);
}

// The height of a node's drawn surface (its triangles, as the vertex arrays hold them) at every
// grid point of its area, by barycentric interpolation: row-major over the node's rectangle.
std::vector<double> drawnSurface(const ChunkedTerrain& terrain, int index, const ChunkVertices& vertices) {
    const ChunkNode& node = terrain.nodes[size_t(index)];
    const ChunkIndexPattern& pattern = patternOf(terrain, index);
    const int across = node.lastColumn - node.firstColumn + 1, down = node.lastRow - node.firstRow + 1;
    std::vector<double> heights(size_t(across) * size_t(down), NAN);
    for (int k = 0; k < pattern.surfaceCount; k += 3) {
        const ChunkVertex a = chunkVertex(terrain, vertices, pattern.indices[size_t(k)]);
        const ChunkVertex b = chunkVertex(terrain, vertices, pattern.indices[size_t(k) + 1]);
        const ChunkVertex c = chunkVertex(terrain, vertices, pattern.indices[size_t(k) + 2]);
        const double minX = std::min({a.x, b.x, c.x}), maxX = std::max({a.x, b.x, c.x});
        const double minZ = std::min({a.z, b.z, c.z}), maxZ = std::max({a.z, b.z, c.z});
        const double area = double(b.x - a.x) * (c.z - a.z) - double(c.x - a.x) * (b.z - a.z);
        for (int row = 0; row < down; ++row) {
            for (int column = 0; column < across; ++column) {
                const double px = double(node.firstColumn + column) + double(terrain.left);
                const double pz = double(terrain.top) - double(node.firstRow + row);
                if (px < minX || px > maxX || pz < minZ || pz > maxZ) continue;
                const double wa = (double(b.x - px) * (c.z - pz) - double(c.x - px) * (b.z - pz)) / area;
                const double wb = (double(c.x - px) * (a.z - pz) - double(a.x - px) * (c.z - pz)) / area;
                const double wc = 1.0 - wa - wb;
                if (wa < -1e-9 || wb < -1e-9 || wc < -1e-9) continue;
                heights[size_t(row) * size_t(across) + size_t(column)] = wa * a.y + wb * b.y + wc * c.y;
            }
        }
    }
    return heights;
}

// The nodes the walk draws for the view and bound, every node counted as ready.
ChunkSelection select(const ChunkedTerrain& terrain, const ViewParameters& view, double bound,
                      const ChunkArraysLookup& lookup = nullptr) {
    LevelOfDetailParameters parameters;
    parameters.pixelError = bound;
    return selectChunksForView(terrain, view, parameters, lookup);
}

ViewParameters lookingAt(double eyeX, double eyeY, double eyeZ, double targetX, double targetY, double targetZ,
                         double farPlane = 5000.0, double fieldOfView = 45.0) {
    ViewParameters view;
    view.eyeX = eyeX;
    view.eyeY = eyeY;
    view.eyeZ = eyeZ;
    view.targetX = targetX;
    view.targetY = targetY;
    view.targetZ = targetZ;
    view.farPlane = farPlane;
    view.fieldOfViewY = fieldOfView;
    view.aspect = 1.0;
    return view;
}

TEST(Quadtree, NodesTileTheMapAtEveryLevelAndTheRootCoversIt) {
    struct Case {
        int width, depth, chunkQuads;
        int leafColumns, leafRows, levelCount;
    };
    const Case cases[] = {
        {2, 2, 8, 1, 1, 1},       // a single quad: the root is the only leaf
        {9, 9, 8, 1, 1, 1},       // exactly one leaf
        {10, 9, 8, 2, 1, 2},      // one quad left over across
        {21, 13, 8, 3, 2, 3},     // clipped leaves and nodes in both directions
        {65, 130, 16, 4, 9, 5},
        {33, 33, 2, 16, 16, 5},
        {257, 257, 64, 4, 4, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.depth << " in leaves of " << c.chunkQuads);
        const ChunkedTerrain terrain = build(flatField(c.width, c.depth, 1.0f), c.chunkQuads);
        EXPECT_EQ(terrain.levelColumns[0], c.leafColumns);
        EXPECT_EQ(terrain.levelRows[0], c.leafRows);
        ASSERT_EQ(terrain.levelCount, c.levelCount);
        const ChunkNode& root = terrain.nodes[size_t(terrain.root)];
        EXPECT_EQ(root.level, c.levelCount - 1);
        EXPECT_EQ(root.parent, -1);
        EXPECT_EQ(root.firstColumn, 0);
        EXPECT_EQ(root.firstRow, 0);
        EXPECT_EQ(root.lastColumn, c.width - 1);
        EXPECT_EQ(root.lastRow, c.depth - 1);
        for (size_t k = 0; k < terrain.nodes.size(); ++k) {
            const ChunkNode& node = terrain.nodes[k];
            const int span = c.chunkQuads << node.level;
            EXPECT_EQ(node.firstColumn, node.column * span);
            EXPECT_EQ(node.lastColumn, std::min(node.firstColumn + span, c.width - 1));
            EXPECT_EQ(node.firstRow, node.row * span);
            EXPECT_EQ(node.lastRow, std::min(node.firstRow + span, c.depth - 1));
            // At most (chunkQuads + 1)^2 kept points, whatever the level.
            const ChunkIndexPattern& pattern = patternOf(terrain, int(k));
            EXPECT_EQ(pattern.columns, int(kept(node.firstColumn, node.lastColumn, node.level).size()));
            EXPECT_EQ(pattern.rows, int(kept(node.firstRow, node.lastRow, node.level).size()));
            EXPECT_LE(pattern.columns, c.chunkQuads + 1);
            EXPECT_LE(pattern.rows, c.chunkQuads + 1);
            // The children cover the node's area exactly, each one its quarter.
            if (node.level == 0) {
                for (int child : node.children) EXPECT_EQ(child, -1);
                continue;
            }
            int64_t covered = 0;
            for (int child : node.children) {
                if (child < 0) continue;
                const ChunkNode& below = terrain.nodes[size_t(child)];
                EXPECT_EQ(below.parent, int(k));
                EXPECT_EQ(below.level, node.level - 1);
                EXPECT_GE(below.firstColumn, node.firstColumn);
                EXPECT_LE(below.lastColumn, node.lastColumn);
                EXPECT_GE(below.firstRow, node.firstRow);
                EXPECT_LE(below.lastRow, node.lastRow);
                covered += int64_t(below.lastColumn - below.firstColumn) * (below.lastRow - below.firstRow);
            }
            EXPECT_EQ(covered, int64_t(node.lastColumn - node.firstColumn) * (node.lastRow - node.firstRow));
        }
    }
}

TEST(Quadtree, StatusAndFieldsWithoutQuads) {
    ChunkedTerrain terrain;
    EXPECT_EQ(buildChunkedTerrain(HeightField(), 0, 0, 0, terrain), ChunkedTerrainStatus::NoField);
    HeightField mismatched = flatField(4, 4, 0.0f);
    mismatched.heights.pop_back();
    EXPECT_EQ(buildChunkedTerrain(mismatched, 0, 0, 0, terrain), ChunkedTerrainStatus::NoField);
    for (int chunkQuads : {0, 1, 3, 48, 256}) {
        EXPECT_EQ(buildChunkedTerrain(flatField(9, 9, 0.0f), 0, 0, 0, terrain, chunkQuads), ChunkedTerrainStatus::BadChunkSize)
            << chunkQuads;
        EXPECT_TRUE(terrain.nodes.empty());
    }
    // One row or one column: no quads, no nodes, nothing selected, and the single list's figure.
    for (const HeightField& field : {flatField(1, 1, 0.0f), flatField(7, 1, 0.0f), flatField(1, 7, 0.0f)}) {
        ASSERT_EQ(buildChunkedTerrain(field, 0, 0, 0, terrain), ChunkedTerrainStatus::Ok);
        EXPECT_TRUE(terrain.nodes.empty());
        EXPECT_TRUE(select(terrain, lookingAt(0, 10, 10, 0, 0, 0), 1.0).draws.empty());
        EXPECT_EQ(terrain.singleListTriangleCounter, buildTerrainMesh(field, 0, 0, 0).triangleCounter);
    }
}

TEST(Quadtree, TriangleCounterIsTheSingleListsFigure) {
    for (const HeightField& field : {flatField(2, 2, 0.0f), flatField(256, 256, 0.0f), flatField(300, 17, 0.0f),
                                     flatField(1, 9, 0.0f), flatField(9, 1, 0.0f)}) {
        const int expected = buildTerrainMesh(field, 0, 0, 0).triangleCounter;
        EXPECT_EQ(terrainListTriangleCounter(field), expected) << field.width << " x " << field.depth;
    }
    EXPECT_EQ(terrainListTriangleCounter(flatField(256, 256, 0.0f)), 131076);
    EXPECT_EQ(terrainListTriangleCounter(HeightField()), 0);
    // The largest field that loads, 8192 x 8192.
    HeightField largest;
    largest.width = 8192;
    largest.depth = 8192;
    largest.heights.resize(size_t(8192) * 8192);
    EXPECT_EQ(terrainListTriangleCounter(largest), 2 * 8192 + 4 + 2 * 8192 * 8191);
}

// The leaves, together, are the single list: the same triangles with the same vertices in the
// same order within each, colours, normals (made from the heights) and texture coordinates
// included, bit for bit.
TEST(ChunkVertices, LeavesAreTheSingleListOverTheirArea) {
    for (const bool colours : {true, false}) {
        SCOPED_TRACE(testing::Message() << "colours " << colours);
        const HeightField field = roughField(21, 13, colours);
        const TerrainMesh mesh = buildTerrainMesh(field, 0.5f, -2.0f, 3.25f);
        const ChunkedTerrain terrain = build(field, 8, 0.5f, -2.0f, 3.25f);
        EXPECT_EQ(terrain.hasColours, mesh.hasColours);
        EXPECT_EQ(terrain.colourMaterial, mesh.colourMaterial);

        size_t triangles = 0;
        const size_t perStrip = size_t(mesh.verticesPerStrip);
        const int leaves = terrain.levelColumns[0] * terrain.levelRows[0];
        for (int index = 0; index < leaves; ++index) {
            const ChunkNode& node = terrain.nodes[size_t(index)];
            ASSERT_EQ(node.level, 0);
            const ChunkIndexPattern& pattern = patternOf(terrain, index);
            const ChunkVertices vertices = verticesOf(terrain, index);
            size_t k = 0;
            for (int row = node.firstRow; row < node.lastRow; ++row) {
                for (int column = node.firstColumn; column < node.lastColumn; ++column) {
                    // The strip's two triangles over this cell, in GL's strip order.
                    const TerrainVertex* strip = &mesh.vertices[size_t(row) * perStrip + size_t(2 * column)];
                    const int order[6] = {0, 1, 2, 2, 1, 3};
                    for (int corner = 0; corner < 6; ++corner) {
                        SCOPED_TRACE(testing::Message() << "row " << row << " column " << column << " corner " << corner);
                        ASSERT_LT(k, size_t(pattern.surfaceCount));
                        expectSameVertex(chunkVertex(terrain, vertices, pattern.indices[k++]), strip[order[corner]]);
                    }
                    triangles += 2;
                }
            }
            EXPECT_EQ(k, size_t(pattern.surfaceCount));
        }
        EXPECT_EQ(triangles, size_t(mesh.stripCount) * (perStrip - 2));
    }
}

// Every node keeps the mesh's own vertices at its grid points, every 2^level-th one and its last
// row and column; its triangles face up, and each edge's skirt faces outwards with its lower
// vertices straight below the edge's; the result does not depend on the threads.
TEST(ChunkVertices, NodesKeepTheMeshVerticesOfTheirGridPointsWhateverTheThreads) {
    const HeightField field = roughField(37, 27);
    const TerrainMesh mesh = buildTerrainMesh(field, 1.0f, 2.0f, 3.0f);
    ChunkedTerrain oneThread, manyThreads;
    ASSERT_EQ(buildChunkedTerrain(field, 1, 2, 3, oneThread, 4, 1), ChunkedTerrainStatus::Ok);
    ASSERT_EQ(buildChunkedTerrain(field, 1, 2, 3, manyThreads, 4, 7), ChunkedTerrainStatus::Ok);
    ASSERT_EQ(oneThread.nodes.size(), manyThreads.nodes.size());
    for (size_t index = 0; index < oneThread.nodes.size(); ++index) {
        const ChunkNode& node = oneThread.nodes[index];
        SCOPED_TRACE(testing::Message() << "node " << index << " at level " << node.level);
        const ChunkNode& other = manyThreads.nodes[index];
        EXPECT_EQ(node.error, other.error);
        EXPECT_EQ(node.bounds.minY, other.bounds.minY);
        EXPECT_EQ(node.bounds.maxY, other.bounds.maxY);
        const ChunkVertices vertices = verticesOf(oneThread, int(index));
        EXPECT_EQ(vertices.vertices, verticesOf(manyThreads, int(index)).vertices);
        const ChunkIndexPattern& pattern = patternOf(oneThread, int(index));
        ASSERT_EQ(vertices.vertices.size(), size_t(pattern.vertexCount) * size_t(oneThread.floatsPerVertex));
        const std::vector<int> columns = kept(node.firstColumn, node.lastColumn, node.level);
        const std::vector<int> rows = kept(node.firstRow, node.lastRow, node.level);
        for (size_t j = 0; j < rows.size(); ++j) {
            for (size_t i = 0; i < columns.size(); ++i) {
                expectSameVertex(chunkVertex(oneThread, vertices, int(j * columns.size() + i)),
                                 meshVertex(mesh, 37, columns[i], rows[j]));
            }
        }
        // Every vertex that can be drawn within the box: the skirts of the map's border are not.
        const int grid = pattern.columns * pattern.rows;
        const int skirtStart[kChunkEdges + 1] = {grid, grid + pattern.rows, grid + 2 * pattern.rows,
                                                 grid + 2 * pattern.rows + pattern.columns, pattern.vertexCount};
        const bool border[kChunkEdges] = {node.firstColumn == 0, node.lastColumn == 36, node.firstRow == 0, node.lastRow == 26};
        for (int k = 0; k < pattern.vertexCount; ++k) {
            bool drawable = true;
            for (int edge = 0; edge < kChunkEdges; ++edge) {
                if (k >= skirtStart[edge] && k < skirtStart[edge + 1] && border[edge]) drawable = false;
            }
            if (!drawable) continue;
            const ChunkVertex v = chunkVertex(oneThread, vertices, k);
            EXPECT_GE(v.x, node.bounds.minX);
            EXPECT_LE(v.x, node.bounds.maxX);
            EXPECT_GE(v.y, node.bounds.minY);
            EXPECT_LE(v.y, node.bounds.maxY);
            EXPECT_GE(v.z, node.bounds.minZ);
            EXPECT_LE(v.z, node.bounds.maxZ);
        }
        for (int k = 0; k < pattern.surfaceCount; k += 3) {
            const Vec3 normal = faceNormal(chunkVertex(oneThread, vertices, pattern.indices[size_t(k)]),
                                           chunkVertex(oneThread, vertices, pattern.indices[size_t(k) + 1]),
                                           chunkVertex(oneThread, vertices, pattern.indices[size_t(k) + 2]));
            EXPECT_GT(normal.y, 0.0f) << "surface triangle " << k / 3;
        }
        const float outward[kChunkEdges][2] = {{-1, 0}, {1, 0}, {0, 1}, {0, -1}};   // x, z
        for (int edge = 0; edge < kChunkEdges; ++edge) {
            for (int k = pattern.skirtFirst[size_t(edge)]; k < pattern.skirtFirst[size_t(edge)] + pattern.skirtCount[size_t(edge)]; k += 3) {
                const Vec3 normal = faceNormal(chunkVertex(oneThread, vertices, pattern.indices[size_t(k)]),
                                               chunkVertex(oneThread, vertices, pattern.indices[size_t(k) + 1]),
                                               chunkVertex(oneThread, vertices, pattern.indices[size_t(k) + 2]));
                EXPECT_GT(normal.x * outward[edge][0] + normal.z * outward[edge][1], 0.0f) << "edge " << edge;
            }
        }
    }
}

// A node's error is the largest vertical distance between the field and its drawn triangles,
// rounded up to a float, or a child's when larger: it bounds the real deviation everywhere and
// never falls towards the root.
TEST(ChunkErrors, BoundTheDrawnSurfacesDeviationAndGrowTowardsTheRoot) {
    HeightField ramp = flatField(33, 17, 0.0f);
    for (int row = 0; row < 17; ++row)
        for (int column = 0; column < 33; ++column) ramp.heights[size_t(row * 33 + column)] = 0.5f * column - 0.25f * row;
    HeightField checks = flatField(33, 17, 0.0f);
    for (int row = 0; row < 17; ++row)
        for (int column = 0; column < 33; ++column) checks.heights[size_t(row * 33 + column)] = float((row + column) % 2);
    struct Case {
        const char* name;
        HeightField field;
        bool exact;   // every level reproduces the field
    };
    const Case cases[] = {{"rough", roughField(33, 17), false}, {"plane", ramp, true}, {"checks", checks, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ChunkedTerrain terrain = build(c.field, 4, 0, 3, 0);
        for (size_t index = 0; index < terrain.nodes.size(); ++index) {
            const ChunkNode& node = terrain.nodes[index];
            SCOPED_TRACE(testing::Message() << "node " << index << " at level " << node.level);
            const std::vector<double> surface = drawnSurface(terrain, int(index), verticesOf(terrain, int(index)));
            const int across = node.lastColumn - node.firstColumn + 1;
            double deviation = 0.0;
            for (size_t k = 0; k < surface.size(); ++k) {
                ASSERT_FALSE(std::isnan(surface[k])) << "a grid point under no triangle";
                const int column = node.firstColumn + int(k % size_t(across)), row = node.firstRow + int(k / size_t(across));
                deviation = std::max(deviation, std::fabs(surface[k] - 3.0 - c.field.heights[size_t(row * 33 + column)]));
            }
            double largestChild = 0.0;
            for (int child : node.children) {
                if (child >= 0) largestChild = std::max(largestChild, double(terrain.nodes[size_t(child)].error));
            }
            EXPECT_GE(double(node.error), deviation - 1e-5);
            EXPECT_NEAR(double(node.error), std::max(deviation, largestChild), 1e-5);
            EXPECT_GE(node.error, float(largestChild));
            if (node.level == 0 || c.exact) {
                EXPECT_NEAR(node.error, 0.0f, 1e-5f);
            }
        }
        if (!c.exact) {
            EXPECT_GT(terrain.nodes[size_t(terrain.root)].error, 0.5f);
        }
    }
}

TEST(LevelChoice, NodesFineEnoughByErrorAndDistance) {
    ChunkNode node;
    node.level = 2;
    node.error = 2.0f;
    const struct {
        double distance, pixelsPerUnit, bound;
        bool fine;
    } cases[] = {
        {100, 50, 1, true},    // 2 x 50 = 100 pixels at distance 1: within 1 pixel at 100
        {99, 50, 1, false},
        {50, 50, 2, true},
        {0, 50, 4096, false},   // inside the box: only leaves
    };
    for (const auto& c : cases) {
        EXPECT_EQ(nodeFineEnough(node, c.distance, c.pixelsPerUnit, c.bound), c.fine) << c.distance << " " << c.bound;
    }
    node.level = 0;
    EXPECT_TRUE(nodeFineEnough(node, 0, 50, 1));
}

TEST(LevelChoice, ErrorPixelsPerUnitBoundsTheProjectionEverywhereInTheViewport) {
    const LevelOfDetailParameters parameters;   // 640 x 480, 45 degrees
    const double bound = errorPixelsPerUnit(parameters);
    EXPECT_NEAR(bound, 855.554, 0.001);
    // Project small displacements of length e at distance 100, at the centre and in a corner of
    // the viewport, in many directions, to pixels through the real perspective matrix.
    const Matrix4 projection = perspectiveMatrix(45.0, 640.0 / 480.0, 0.1, 1000.0);
    auto pixel = [&](const double p[3], double out[2]) {
        double clip[4] = {0, 0, 0, 0};
        for (int row = 0; row < 4; ++row) {
            for (int k = 0; k < 3; ++k) clip[row] += projection.at(row, k) * p[k];
            clip[row] += projection.at(row, 3);
        }
        out[0] = clip[0] / clip[3] * 320.0;
        out[1] = clip[1] / clip[3] * 240.0;
    };
    const double tangent = std::tan(22.5 * 3.14159265358979323846 / 180.0);
    const double distance = 100.0, e = 1e-3;
    double largestCentre = 0, largestCorner = 0;
    for (int corner = 0; corner < 2; ++corner) {
        const double a = corner ? 640.0 / 480.0 * tangent : 0.0, b = corner ? tangent : 0.0;
        const double depth = distance / std::sqrt(1 + a * a + b * b);
        const double p[3] = {a * depth, b * depth, -depth};
        double at[2];
        pixel(p, at);
        for (int i = 0; i <= 40; ++i) {
            for (int j = 0; j < 80; ++j) {
                const double theta = 3.14159265358979323846 * i / 40, phi = 3.14159265358979323846 * j / 40;
                const double q[3] = {p[0] + e * std::sin(theta) * std::cos(phi), p[1] + e * std::sin(theta) * std::sin(phi),
                                     p[2] + e * std::cos(theta)};
                double moved[2];
                pixel(q, moved);
                const double pixels = std::hypot(moved[0] - at[0], moved[1] - at[1]);
                (corner ? largestCorner : largestCentre) = std::max(corner ? largestCorner : largestCentre, pixels);
            }
        }
    }
    // Within the bound everywhere, reached in the corner, 1.48 times the centre's figure.
    EXPECT_LE(largestCorner, bound * e / distance * 1.0001);
    EXPECT_GT(largestCorner, bound * e / distance * 0.99);
    EXPECT_NEAR(largestCentre, 579.41 * e / distance, 0.01 * 579.41 * e / distance);
}

// The walk draws each quad of the map at most once; the quads it leaves out are outside the
// frustum; from above the whole map, none is left out. So also when only some nodes are ready:
// a node stands in for children that are not, and those are wanted.
TEST(Selection, EachPointOfTheMapDrawnOnceForAnyEyeAndReadiness) {
    const HeightField field = roughField(41, 29);
    const ChunkedTerrain terrain = build(field, 4);
    ASSERT_EQ(terrain.levelCount, 5);
    const struct {
        const char* name;
        ViewParameters view;
        bool wholeMap;
    } views[] = {
        {"from high above", lookingAt(0.3, 400, 0.2, 0, 0, 0, 5000, 45), true},
        {"low over the map", lookingAt(-10, 45, 5, 15, 20, -8, 5000, 60), false},
        {"from beyond the west edge", lookingAt(-60, 30, 0, 0, 10, 0, 5000, 45), false},
        {"near plane short", lookingAt(5, 50, 5, -5, 0, -5, 30, 90), false},
    };
    // Which nodes are ready: all, only the root, every other one, every third.
    const int readiness[] = {1, 0, 2, 3};
    for (const auto& v : views) {
        for (double bound : {1.0, 4.0, 64.0}) {
            for (int every : readiness) {
                SCOPED_TRACE(testing::Message() << v.name << ", bound " << bound << ", ready every " << every);
                std::vector<ChunkVertices> arrays(terrain.nodes.size());
                ChunkArraysLookup lookup;
                if (every != 1) {
                    lookup = [&](int node) -> ChunkVertices* {
                        const bool ready = node == terrain.root || (every > 0 && node % every == 0);
                        return ready ? &arrays[size_t(node)] : nullptr;
                    };
                }
                const ChunkSelection selection = select(terrain, v.view, bound, lookup);
                std::vector<int> coverage(size_t(40 * 28), 0);
                for (const ChunkDraw& draw : selection.draws) {
                    const ChunkNode& node = terrain.nodes[size_t(draw.node)];
                    if (lookup) {
                        EXPECT_EQ(draw.vertices, &arrays[size_t(draw.node)]);
                    }
                    for (int row = node.firstRow; row < node.lastRow; ++row)
                        for (int column = node.firstColumn; column < node.lastColumn; ++column) ++coverage[size_t(row * 40 + column)];
                }
                const Frustum frustum = viewFrustum(v.view);
                for (int row = 0; row < 28; ++row) {
                    for (int column = 0; column < 40; ++column) {
                        const int count = coverage[size_t(row * 40 + column)];
                        ASSERT_LE(count, 1) << "quad " << column << ", " << row << " drawn twice";
                        if (count == 1) continue;
                        ASSERT_FALSE(v.wholeMap) << "quad " << column << ", " << row << " left out";
                        const int leaf = row / 4 * terrain.levelColumns[0] + column / 4;
                        EXPECT_EQ(classifyBox(frustum, terrain.nodes[size_t(leaf)].bounds), BoxVisibility::Outside)
                            << "quad " << column << ", " << row << " left out";
                    }
                }
                for (int node : selection.wanted) {
                    EXPECT_EQ(lookup ? lookup(node) : nullptr, nullptr) << "node " << node << " wanted but ready";
                    EXPECT_NE(classifyBox(frustum, terrain.nodes[size_t(node)].bounds), BoxVisibility::Outside);
                }
                if (!lookup) {
                    EXPECT_TRUE(selection.wanted.empty());
                }
                // Nearest first.
                for (size_t k = 1; k < selection.draws.size(); ++k) {
                    const auto& eye = v.view;
                    EXPECT_LE(distanceToBox(terrain.nodes[size_t(selection.draws[k - 1].node)].bounds, eye.eyeX, eye.eyeY, eye.eyeZ),
                              distanceToBox(terrain.nodes[size_t(selection.draws[k].node)].bounds, eye.eyeX, eye.eyeY, eye.eyeZ));
                }
            }
        }
    }
}

// At a large bound the root alone is drawn; at 1 pixel from close by, leaves near the eye and
// coarser nodes far off; with nothing but the root ready, the root is drawn and its children
// in view are wanted, nearest first.
TEST(Selection, FinerNearTheEyeAndTheRootStandsInForChildrenNotReady) {
    // Smooth hills.
    HeightField field = roughField(129, 129, false);
    for (int row = 0; row < 129; ++row)
        for (int column = 0; column < 129; ++column)
            field.heights[size_t(row * 129 + column)] =
                float(20.0 + 10.0 * std::sin(column * 0.07) * std::cos(row * 0.05));
    const ChunkedTerrain terrain = build(field, 8);
    const ViewParameters overview = lookingAt(0, 2000, 1, 0, 0, 0, 5000, 45);
    const ChunkSelection coarse = select(terrain, overview, 4096.0);
    ASSERT_EQ(coarse.draws.size(), 1u);
    EXPECT_EQ(coarse.draws[0].node, terrain.root);

    const ViewParameters close = lookingAt(-60, 35, 60, 40, 0, -40, 5000, 60);
    const ChunkSelection fine = select(terrain, close, 1.0);
    int nearest = terrain.levelCount, farthest = 0;
    for (const ChunkDraw& draw : fine.draws) {
        nearest = std::min(nearest, terrain.nodes[size_t(draw.node)].level);
        farthest = std::max(farthest, terrain.nodes[size_t(draw.node)].level);
    }
    EXPECT_EQ(terrain.nodes[size_t(fine.draws.front().node)].level, nearest);
    EXPECT_LT(nearest, farthest);
    EXPECT_LE(nearest, 1);

    ChunkVertices rootArrays;
    const ChunkSelection waiting = select(terrain, close, 1.0, [&](int node) {
        return node == terrain.root ? &rootArrays : nullptr;
    });
    ASSERT_EQ(waiting.draws.size(), 1u);
    EXPECT_EQ(waiting.draws[0].node, terrain.root);
    std::vector<int> wanted = waiting.wanted, children;
    for (int child : terrain.nodes[size_t(terrain.root)].children) {
        if (child >= 0 && classifyBox(viewFrustum(close), terrain.nodes[size_t(child)].bounds) != BoxVisibility::Outside)
            children.push_back(child);
    }
    std::sort(wanted.begin(), wanted.end());
    EXPECT_EQ(wanted, children);
}

// The skirt of an edge's kept point hangs kSkirtMargin below the lowest any other level's edge
// comes there: the samples between its kept neighbours (finer levels), and every coarser level's
// edge, linear between its own kept points along the whole map's line. No lower: from below the
// surface, beyond the map's edge, more would show as a wall where the single list shows nothing.
TEST(Cracks, SkirtsHangOnlyAsLowAsTheOtherLevelsEdgesGo) {
    HeightField field = roughField(37, 27);
    for (int row = 0; row < 27; ++row)
        for (int column = 0; column < 37; ++column) field.heights[size_t(row * 37 + column)] += 2.0f * float(column);
    const ChunkedTerrain terrain = build(field, 4, 0, -5, 0);
    for (size_t index = 0; index < terrain.nodes.size(); ++index) {
        const ChunkNode& node = terrain.nodes[index];
        const ChunkVertices vertices = verticesOf(terrain, int(index));
        const ChunkIndexPattern& pattern = patternOf(terrain, int(index));
        const int firstBottom[kChunkEdges] = {0, pattern.rows, 2 * pattern.rows, 2 * pattern.rows + pattern.columns};
        for (int edge = 0; edge < kChunkEdges; ++edge) {
            SCOPED_TRACE(testing::Message() << "node " << index << " at level " << node.level << ", edge " << edge);
            const bool columnEdge = edge < 2;
            const int fixed = edge == kEdgeFirstColumn ? node.firstColumn
                              : edge == kEdgeLastColumn ? node.lastColumn
                              : edge == kEdgeFirstRow   ? node.firstRow
                                                        : node.lastRow;
            const int mapLast = columnEdge ? 26 : 36;
            auto sample = [&](int k) {
                return double(columnEdge ? field.heights[size_t(k * 37 + fixed)] : field.heights[size_t(fixed * 37 + k)]) - 5.0;
            };
            auto edgeAt = [&](int level, int k) {
                const std::vector<int> points = kept(0, mapLast, level);
                for (size_t n = 0; n + 1 < points.size(); ++n) {
                    if (k >= points[n] && k <= points[n + 1])
                        return sample(points[n]) + double(k - points[n]) / double(points[n + 1] - points[n]) *
                                                       (sample(points[n + 1]) - sample(points[n]));
                }
                return sample(k);
            };
            const std::vector<int> points = columnEdge ? kept(node.firstRow, node.lastRow, node.level)
                                                       : kept(node.firstColumn, node.lastColumn, node.level);
            for (size_t n = 0; n < points.size(); ++n) {
                const int before = points[n == 0 ? 0 : n - 1], after = points[std::min(n + 1, points.size() - 1)];
                double lowest = sample(points[n]);
                for (int k = before; k <= after; ++k) lowest = std::min(lowest, sample(k));
                for (int coarser = node.level + 1; coarser < terrain.levelCount; ++coarser)
                    lowest = std::min(lowest, edgeAt(coarser, points[n]));
                const ChunkVertex bottom =
                    chunkVertex(terrain, vertices, pattern.columns * pattern.rows + firstBottom[edge] + int(n));
                EXPECT_NEAR(double(bottom.y), lowest - double(kSkirtMargin), 1e-4) << "below point " << points[n];
            }
        }
    }
}

// Wherever two nodes of any levels meet, at every grid point of their common edge, the skirt of
// the higher one reaches below the other's edge, whichever of them is morphed to its parent.
TEST(Cracks, NeighboursOfAnyTwoLevelsCloseTheirGapMorphedOrNot) {
    const HeightField field = roughField(37, 29);
    const ChunkedTerrain terrain = build(field, 4);
    ASSERT_GE(terrain.levelCount, 4);
    // A node's edge: (grid offset along it, height) at its kept points, own or morphed fully;
    // and its skirt's bottoms.
    struct Edge {
        std::vector<int> points;
        std::vector<double> own, target, bottom;
    };
    auto edgeOf = [&](int index, int edge) {
        const ChunkNode& node = terrain.nodes[size_t(index)];
        const ChunkIndexPattern& pattern = patternOf(terrain, index);
        const ChunkVertices vertices = verticesOf(terrain, index);
        const bool columnEdge = edge < 2;
        Edge result;
        result.points = columnEdge ? kept(node.firstRow, node.lastRow, node.level) : kept(node.firstColumn, node.lastColumn, node.level);
        const int firstBottom[kChunkEdges] = {0, pattern.rows, 2 * pattern.rows, 2 * pattern.rows + pattern.columns};
        for (size_t k = 0; k < result.points.size(); ++k) {
            const int i = int(k);
            const int vertex = edge == kEdgeFirstColumn ? i * pattern.columns
                               : edge == kEdgeLastColumn ? i * pattern.columns + pattern.columns - 1
                               : edge == kEdgeFirstRow   ? i
                                                         : (pattern.rows - 1) * pattern.columns + i;
            result.own.push_back(vertices.ownY[size_t(vertex)]);
            result.target.push_back(vertices.targetY[size_t(vertex)]);
            result.bottom.push_back(vertices.ownY[size_t(pattern.columns * pattern.rows + firstBottom[edge] + i)]);
        }
        return result;
    };
    auto heightOn = [](const std::vector<int>& points, const std::vector<double>& heights, int p) {
        for (size_t k = 0; k + 1 < points.size(); ++k) {
            if (p >= points[k] && p <= points[k + 1])
                return heights[k] + double(p - points[k]) / double(points[k + 1] - points[k]) * (heights[k + 1] - heights[k]);
        }
        return heights.back();
    };
    int pairs = 0;
    for (size_t a = 0; a < terrain.nodes.size(); ++a) {
        for (size_t b = 0; b < terrain.nodes.size(); ++b) {
            const ChunkNode& west = terrain.nodes[a];
            const ChunkNode& east = terrain.nodes[b];
            for (const bool acrossColumns : {true, false}) {
                // a's last column (or row) is b's first, and their ranges along it overlap.
                const bool meet = acrossColumns ? west.lastColumn == east.firstColumn : west.lastRow == east.firstRow;
                const int low = acrossColumns ? std::max(west.firstRow, east.firstRow) : std::max(west.firstColumn, east.firstColumn);
                const int high = acrossColumns ? std::min(west.lastRow, east.lastRow) : std::min(west.lastColumn, east.lastColumn);
                if (!meet || low >= high) continue;
                SCOPED_TRACE(testing::Message() << "nodes " << a << " (level " << west.level << ") and " << b << " (level "
                                                << east.level << ")" << (acrossColumns ? " across columns" : " across rows"));
                const Edge edgeA = edgeOf(int(a), acrossColumns ? kEdgeLastColumn : kEdgeLastRow);
                const Edge edgeB = edgeOf(int(b), acrossColumns ? kEdgeFirstColumn : kEdgeFirstRow);
                for (const bool morphA : {false, true}) {
                    for (const bool morphB : {false, true}) {
                        for (int p = low; p <= high; ++p) {
                            const double heightA = heightOn(edgeA.points, morphA ? edgeA.target : edgeA.own, p);
                            const double heightB = heightOn(edgeB.points, morphB ? edgeB.target : edgeB.own, p);
                            if (heightA >= heightB) {
                                EXPECT_LT(heightOn(edgeA.points, edgeA.bottom, p), heightB) << "at " << p;
                            } else {
                                EXPECT_LT(heightOn(edgeB.points, edgeB.bottom, p), heightA) << "at " << p;
                            }
                        }
                    }
                }
                ++pairs;
            }
        }
    }
    EXPECT_GT(pairs, 100);
}

// From beyond the map's edge and below its border, the edges whose skirts the eye would see
// through the border (and the culled underside behind it) get no skirt; from above the border,
// or over the map, the seams between levels keep their skirts. Neighbours of one level under
// one parent share their edge and need none.
TEST(Selection, SkirtsWhereLevelsOrParentsDifferAndNoneSeenFromBelowTheBorder) {
    // Smooth hills from 15 to 45 over 256 x 256 samples: levels that change with the distance.
    HeightField field = flatField(257, 257, 0.0f);
    for (int row = 0; row < 257; ++row)
        for (int column = 0; column < 257; ++column)
            field.heights[size_t(row * 257 + column)] =
                float(30.0 + 15.0 * std::sin(column * 0.05) * std::cos(row * 0.04));
    const ChunkedTerrain terrain = build(field, 16);
    const struct {
        const char* name;
        double x, y, z;
        bool skirts;   // some skirt drawn
    } cases[] = {
        {"west of the map, below its lowest point", -140, 5, 0, false},
        {"south of the map, below its lowest point", 0, 5, 140, false},
        {"west of the map, above its highest point", -140, 80, 0, true},
        {"over the map, above it", 10, 80, 10, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ViewParameters view = lookingAt(c.x, c.y, c.z, 0, 30, 0, 500, 90);
        const ChunkSelection selection = select(terrain, view, 1.0);
        ASSERT_FALSE(selection.draws.empty());
        int64_t skirts = 0, surface = 0;
        bool levelsDiffer = false;
        for (const ChunkDraw& draw : selection.draws) {
            const ChunkNode& node = terrain.nodes[size_t(draw.node)];
            const ChunkIndexPattern& pattern = patternOf(terrain, draw.node);
            surface += pattern.surfaceCount / 3;
            for (int edge = 0; edge < kChunkEdges; ++edge) {
                if ((draw.skirtEdges >> edge) & 1u) skirts += pattern.skirtCount[size_t(edge)] / 3;
                // A sibling drawn across the edge: no skirt there.
                for (const ChunkDraw& other : selection.draws) {
                    const ChunkNode& next = terrain.nodes[size_t(other.node)];
                    const bool across = edge == kEdgeLastColumn ? next.firstColumn == node.lastColumn && next.firstRow == node.firstRow
                                        : edge == kEdgeLastRow  ? next.firstRow == node.lastRow && next.firstColumn == node.firstColumn
                                                                : false;
                    if (!across) continue;
                    levelsDiffer = levelsDiffer || next.level != node.level;
                    if (next.level == node.level && next.parent == node.parent) {
                        EXPECT_EQ((draw.skirtEdges >> edge) & 1u, 0u);
                    }
                }
            }
            if (node.firstColumn == 0) {
                EXPECT_EQ(draw.skirtEdges & (1u << kEdgeFirstColumn), 0u);
            }
            if (node.lastRow == 256) {
                EXPECT_EQ(draw.skirtEdges & (1u << kEdgeLastRow), 0u);
            }
        }
        ASSERT_TRUE(levelsDiffer) << "no seam between levels to test";
        EXPECT_EQ(skirts, selection.skirtTriangles);
        EXPECT_EQ(surface, selection.surfaceTriangles);
        EXPECT_EQ(skirts > 0, c.skirts) << skirts << " skirt triangles";
    }
}

// Morph factor 0 leaves a node's own surface, 1 gives its parent's drawn surface at each of its
// vertices; in between, heights lie between the two; siblings agree on the edge they share; the
// skirts' bottoms stay where they are.
TEST(Morph, FromTheNodesOwnSurfaceToItsParentsAcrossTheBand) {
    const HeightField field = roughField(33, 33, false);
    const ChunkedTerrain terrain = build(field, 4);
    const double pixelsPerUnit = errorPixelsPerUnit(LevelOfDetailParameters());
    for (size_t index = 0; index + 1 < terrain.nodes.size(); ++index) {
        const ChunkNode& node = terrain.nodes[index];
        SCOPED_TRACE(testing::Message() << "node " << index << " at level " << node.level);
        const ChunkIndexPattern& pattern = patternOf(terrain, int(index));
        const size_t grid = size_t(pattern.columns) * size_t(pattern.rows);
        const ChunkNode& parent = terrain.nodes[size_t(node.parent)];
        const std::vector<double> parentSurface = drawnSurface(terrain, node.parent, verticesOf(terrain, node.parent));
        const int parentAcross = parent.lastColumn - parent.firstColumn + 1;
        ChunkVertices vertices = verticesOf(terrain, int(index));
        const ChunkVertices unmorphed = vertices;
        // A bound so small that the parent's hand-over is far beyond: factor 0.
        morphChunk(terrain, int(index), vertices, 0, 50, 0, pixelsPerUnit, 1e-9);
        EXPECT_EQ(vertices.vertices, unmorphed.vertices);
        EXPECT_EQ(vertices.morph, 0.0);
        // So large that it is at the eye: factor 1, the parent's surface.
        morphChunk(terrain, int(index), vertices, 0, 50, 0, pixelsPerUnit, 1e12);
        EXPECT_EQ(vertices.morph, 1.0);
        const std::vector<int> columns = kept(node.firstColumn, node.lastColumn, node.level);
        const std::vector<int> rows = kept(node.firstRow, node.lastRow, node.level);
        for (size_t k = 0; k < size_t(pattern.vertexCount); ++k) {
            const ChunkVertex v = chunkVertex(terrain, vertices, int(k));
            if (k >= grid) {
                EXPECT_EQ(v.y, unmorphed.ownY[k]) << "skirt vertex " << k;
                continue;
            }
            const int column = columns[k % columns.size()], row = rows[k / columns.size()];
            const double expected = parentSurface[size_t(row - parent.firstRow) * size_t(parentAcross) + size_t(column - parent.firstColumn)];
            EXPECT_NEAR(v.y, expected, 1e-4) << "at " << column << ", " << row;
        }
        // Between: each vertex between its own height and its target, with the factor of its
        // distance; back to factor 0 restores the own surface exactly.
        const double handOver = double(parent.error) * pixelsPerUnit / 2.0;
        const double eye[3] = {node.bounds.minX - (1.0 - kMorphBand / 2) * handOver, 30.0, node.bounds.maxZ};
        morphChunk(terrain, int(index), vertices, eye[0], eye[1], eye[2], pixelsPerUnit, 2.0);
        for (size_t k = 0; k < grid; ++k) {
            const ChunkVertex v = chunkVertex(terrain, vertices, int(k));
            const double own = unmorphed.ownY[k], target = unmorphed.targetY[k];
            const double distance = std::sqrt((v.x - eye[0]) * (v.x - eye[0]) + (own - eye[1]) * (own - eye[1]) + (v.z - eye[2]) * (v.z - eye[2]));
            const double f = morphFactor(terrain, node, distance, pixelsPerUnit, 2.0);
            EXPECT_GE(f, 0.0);
            EXPECT_LE(f, 1.0);
            EXPECT_NEAR(v.y, own + f * (target - own), 1e-4);
        }
        morphChunk(terrain, int(index), vertices, 0, 50, 0, pixelsPerUnit, 1e-9);
        EXPECT_EQ(vertices.vertices, unmorphed.vertices);
    }
    // Siblings: the first two leaves share the edge at column 4, vertex for vertex.
    const double eye[3] = {-20, 60, 10};
    ChunkVertices west = verticesOf(terrain, 0), east = verticesOf(terrain, 1);
    ASSERT_EQ(terrain.nodes[0].parent, terrain.nodes[1].parent);
    // A bound that hands the leaves over just beyond the nearest point of the first one's box.
    const double nearest = distanceToBox(terrain.nodes[0].bounds, eye[0], eye[1], eye[2]);
    const double bound = double(terrain.nodes[size_t(terrain.nodes[0].parent)].error) * pixelsPerUnit / (1.05 * nearest);
    morphChunk(terrain, 0, west, eye[0], eye[1], eye[2], pixelsPerUnit, bound);
    morphChunk(terrain, 1, east, eye[0], eye[1], eye[2], pixelsPerUnit, bound);
    EXPECT_GT(west.morph, 0.0);
    const ChunkIndexPattern& pattern = patternOf(terrain, 0);
    for (int row = 0; row < pattern.rows; ++row) {
        EXPECT_EQ(chunkVertex(terrain, west, row * pattern.columns + pattern.columns - 1).y,
                  chunkVertex(terrain, east, row * pattern.columns).y) << "row " << row;
    }
}

// Flying at the arrow keys' speed (a unit a frame) low across hills under a bound of 8 pixels,
// every node built: morphed, no vertex moves by a pixel from one frame to the next; drawn at their
// own surfaces, the hand-overs do (so the flight does change levels).
TEST(Morph, FlightAtArrowSpeedMovesNoVertexByAPixel) {
    HeightField field = flatField(257, 257, 0.0f);
    for (int row = 0; row < 257; ++row)
        for (int column = 0; column < 257; ++column)
            field.heights[size_t(row * 257 + column)] =
                float(20.0 + 15.0 * std::sin(column * 0.07) * std::cos(row * 0.05) + 3.0 * std::sin(column * 0.31 + row * 0.23));
    const ChunkedTerrain terrain = build(field, 8);
    LevelOfDetailParameters parameters;
    parameters.pixelError = 8.0;
    const double pixelsPerUnit = errorPixelsPerUnit(parameters);
    std::vector<std::unique_ptr<ChunkVertices>> arrays(terrain.nodes.size());
    auto lookup = [&](int node) {
        if (!arrays[size_t(node)]) {
            arrays[size_t(node)] = std::make_unique<ChunkVertices>();
            chunkVertices(terrain, node, *arrays[size_t(node)]);
        }
        return arrays[size_t(node)].get();
    };
    double largest[2] = {0.0, 0.0};   // morphed, unmorphed
    DrawnSurface previous[2];
    for (int frame = 0; frame < 200; ++frame) {
        ViewParameters view = lookingAt(-20, 48, 120 - frame, -20, 40, 100 - frame, 1000, 45);
        view.aspect = 640.0 / 480.0;
        const ChunkSelection selection = selectChunksForView(terrain, view, parameters, lookup);
        DrawnSurface drawn[2] = {emptyDrawnSurface(terrain, view), emptyDrawnSurface(terrain, view)};
        for (const ChunkDraw& draw : selection.draws) {
            morphChunk(terrain, draw.node, *draw.vertices, view.eyeX, view.eyeY, view.eyeZ, pixelsPerUnit, parameters.pixelError);
            const ChunkIndexPattern& pattern = patternOf(terrain, draw.node);
            std::vector<float> morphedHeights, ownHeights;
            for (int k = 0; k < pattern.columns * pattern.rows; ++k) {
                morphedHeights.push_back(chunkVertex(terrain, *draw.vertices, k).y);
                ownHeights.push_back(draw.vertices->ownY[size_t(k)]);
            }
            addDrawnNode(terrain, drawn[0], draw.node, std::move(morphedHeights));
            addDrawnNode(terrain, drawn[1], draw.node, std::move(ownHeights));
        }
        for (int morphed = 0; morphed < 2; ++morphed) {
            if (frame > 0)
                largest[morphed] = std::max(largest[morphed], largestJump(terrain, previous[morphed], drawn[morphed], 640, 480));
            previous[morphed] = drawn[morphed];
        }
    }
    EXPECT_LT(largest[0], 1.0) << "morphed";
    EXPECT_GT(largest[1], 1.0) << "at their own surfaces";
}

TEST(Selection, FarPlaneReachesTheWholeTerrainFromAnyPointOfIt) {
    const HeightField field = roughField(101, 61);
    const ChunkedTerrain terrain = build(field, 16);
    const double farPlane = farPlaneForTerrain(terrain, 0.0);
    EXPECT_EQ(farPlaneForTerrain(terrain), 1000.0);
    AxisAlignedBox all = terrain.nodes[0].bounds;
    for (const ChunkNode& node : terrain.nodes) {
        all.minX = std::min(all.minX, node.bounds.minX);
        all.maxX = std::max(all.maxX, node.bounds.maxX);
        all.minY = std::min(all.minY, node.bounds.minY);
        all.maxY = std::max(all.maxY, node.bounds.maxY);
        all.minZ = std::min(all.minZ, node.bounds.minZ);
        all.maxZ = std::max(all.maxZ, node.bounds.maxZ);
    }
    const AxisAlignedBox& root = terrain.nodes[size_t(terrain.root)].bounds;
    EXPECT_EQ(root.minY, all.minY);
    EXPECT_EQ(root.maxY, all.maxY);
    const double width = double(all.maxX) - all.minX, height = double(all.maxY) - all.minY,
                 depth = double(all.maxZ) - all.minZ;
    EXPECT_EQ(width, 100.0);
    EXPECT_EQ(depth, 60.0);
    EXPECT_GE(farPlane, std::sqrt(width * width + height * height + depth * depth));
    EXPECT_LE(farPlane, std::sqrt(width * width + height * height + depth * depth) + 2.0);
    EXPECT_EQ(farPlaneForTerrain(ChunkedTerrain()), 1000.0);
}

}  // namespace
