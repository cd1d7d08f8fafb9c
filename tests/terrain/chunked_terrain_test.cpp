// Chunked terrain without a window: the chunk grid, the vertices of every level against the single
// list's mesh, geometric errors, level choice by distance, skirts that close every crack between
// levels, and the choice of chunks for a view.
#include "terrain/chunked_terrain.h"

#include "terrain/normals.h"
#include "terrain/terrain_mesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// Heights 0..40 from a fixed pseudo-random sequence, with normals and, if asked, colours.
HeightField roughField(int width, int depth, bool withColours = true, bool withNormals = true) {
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
    if (withNormals) {
        field.normals.resize(size_t(width) * size_t(depth));
        computeVertexNormals(field);
    }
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

const ChunkIndexPattern& patternOf(const ChunkedTerrain& terrain, const TerrainChunk& chunk, int level) {
    return terrain.patterns[size_t(chunk.levels[size_t(level)].pattern)];
}

// The grid points a level keeps along one side: every step-th from first, and last.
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

TEST(ChunkGrid, ChunksShareTheirEdgesAndTheLastOnesAreShorter) {
    struct Case {
        int width, depth, chunkQuads;
        int chunkColumns, chunkRows, lastAcross, lastDown, levelCount, shapes;
    };
    const Case cases[] = {
        {2, 2, 8, 1, 1, 1, 1, 4, 1},     // a single quad
        {9, 9, 8, 1, 1, 8, 8, 4, 1},     // exactly one chunk
        {10, 9, 8, 2, 1, 1, 8, 4, 2},    // one quad left over across
        {21, 13, 8, 3, 2, 4, 4, 4, 4},   // all four shapes: full, short across, short down, both
        {65, 130, 64, 1, 3, 64, 1, 7, 2},
        {33, 33, 2, 16, 16, 2, 2, 2, 1},
        {257, 257, 128, 2, 2, 128, 128, 8, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.depth << " in chunks of " << c.chunkQuads);
        const ChunkedTerrain terrain = build(flatField(c.width, c.depth, 1.0f), c.chunkQuads);
        ASSERT_EQ(terrain.chunkColumns, c.chunkColumns);
        ASSERT_EQ(terrain.chunkRows, c.chunkRows);
        ASSERT_EQ(terrain.chunks.size(), size_t(c.chunkColumns * c.chunkRows));
        EXPECT_EQ(terrain.levelCount, c.levelCount);
        EXPECT_EQ(terrain.patterns.size(), size_t(c.shapes * c.levelCount));
        for (int j = 0; j < c.chunkRows; ++j) {
            for (int i = 0; i < c.chunkColumns; ++i) {
                const int here = j * c.chunkColumns + i;
                const TerrainChunk& chunk = terrain.chunks[size_t(here)];
                EXPECT_EQ(chunk.firstColumn, i * c.chunkQuads);
                EXPECT_EQ(chunk.lastColumn - chunk.firstColumn, i + 1 < c.chunkColumns ? c.chunkQuads : c.lastAcross);
                EXPECT_EQ(chunk.firstRow, j * c.chunkQuads);
                EXPECT_EQ(chunk.lastRow - chunk.firstRow, j + 1 < c.chunkRows ? c.chunkQuads : c.lastDown);
                EXPECT_EQ(chunk.neighbours[kEdgeFirstColumn], i > 0 ? here - 1 : -1);
                EXPECT_EQ(chunk.neighbours[kEdgeLastColumn], i + 1 < c.chunkColumns ? here + 1 : -1);
                EXPECT_EQ(chunk.neighbours[kEdgeFirstRow], j > 0 ? here - c.chunkColumns : -1);
                EXPECT_EQ(chunk.neighbours[kEdgeLastRow], j + 1 < c.chunkRows ? here + c.chunkColumns : -1);
            }
        }
        EXPECT_EQ(terrain.chunks.back().lastColumn, c.width - 1);
        EXPECT_EQ(terrain.chunks.back().lastRow, c.depth - 1);
    }
}

TEST(ChunkGrid, StatusAndFieldsWithoutQuads) {
    ChunkedTerrain terrain;
    EXPECT_EQ(buildChunkedTerrain(HeightField(), 0, 0, 0, terrain), ChunkedTerrainStatus::NoField);
    HeightField mismatched = flatField(4, 4, 0.0f);
    mismatched.heights.pop_back();
    EXPECT_EQ(buildChunkedTerrain(mismatched, 0, 0, 0, terrain), ChunkedTerrainStatus::NoField);
    for (int chunkQuads : {0, 1, 3, 48, 256}) {
        EXPECT_EQ(buildChunkedTerrain(flatField(9, 9, 0.0f), 0, 0, 0, terrain, chunkQuads), ChunkedTerrainStatus::BadChunkSize)
            << chunkQuads;
        EXPECT_TRUE(terrain.chunks.empty());
    }
    // One row or one column: no quads, no chunks, and the single list's figure all the same.
    for (const HeightField& field : {flatField(1, 1, 0.0f), flatField(7, 1, 0.0f), flatField(1, 7, 0.0f)}) {
        ASSERT_EQ(buildChunkedTerrain(field, 0, 0, 0, terrain), ChunkedTerrainStatus::Ok);
        EXPECT_TRUE(terrain.chunks.empty());
        EXPECT_EQ(terrain.singleListTriangleCounter, buildTerrainMesh(field, 0, 0, 0).triangleCounter);
    }
}

TEST(ChunkGrid, TriangleCounterIsTheSingleListsFigure) {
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

// Level 0 of the chunks, together, is the single list: the same triangles with the same vertices
// in the same order within each, colours, normals and texture coordinates included, bit for bit.
TEST(ChunkVertices, LevelZeroIsTheSingleListOverEachChunk) {
    struct Arrays {
        bool colours, normals;
    };
    for (const Arrays arrays : {Arrays{true, true}, Arrays{false, true}, Arrays{true, false}, Arrays{false, false}}) {
        SCOPED_TRACE(testing::Message() << "colours " << arrays.colours << " normals " << arrays.normals);
        const HeightField field = roughField(21, 13, arrays.colours, arrays.normals);
        const TerrainMesh mesh = buildTerrainMesh(field, 0.5f, -2.0f, 3.25f);
        const ChunkedTerrain terrain = build(field, 8, 0.5f, -2.0f, 3.25f);
        EXPECT_EQ(terrain.hasColours, mesh.hasColours);
        EXPECT_EQ(terrain.hasNormals, mesh.hasNormals);
        EXPECT_EQ(terrain.colourMaterial, mesh.colourMaterial);

        size_t triangles = 0;
        const size_t perStrip = size_t(mesh.verticesPerStrip);
        for (const TerrainChunk& chunk : terrain.chunks) {
            const ChunkIndexPattern& pattern = patternOf(terrain, chunk, 0);
            size_t k = 0;
            for (int row = chunk.firstRow; row < chunk.lastRow; ++row) {
                for (int column = chunk.firstColumn; column < chunk.lastColumn; ++column) {
                    // The strip's two triangles over this cell, in GL's strip order.
                    const TerrainVertex* strip = &mesh.vertices[size_t(row) * perStrip + size_t(2 * column)];
                    const int order[6] = {0, 1, 2, 2, 1, 3};
                    for (int corner = 0; corner < 6; ++corner) {
                        SCOPED_TRACE(testing::Message() << "row " << row << " column " << column << " corner " << corner);
                        ASSERT_LT(k, size_t(pattern.surfaceCount));
                        expectSameVertex(chunkVertex(terrain, chunk, 0, pattern.indices[k++]), strip[order[corner]]);
                    }
                    triangles += 2;
                }
            }
            EXPECT_EQ(k, size_t(pattern.surfaceCount));
        }
        EXPECT_EQ(triangles, size_t(mesh.stripCount) * (perStrip - 2));
    }
}

// Every level keeps the mesh's own vertices at its grid points, every 2^level-th one and the
// chunk's last row and column; its triangles face up, and each edge's skirt faces outwards with
// its lower vertices straight below the edge's.
TEST(ChunkVertices, CoarserLevelsKeepTheMeshVerticesOfTheirGridPoints) {
    const HeightField field = roughField(21, 13);
    const TerrainMesh mesh = buildTerrainMesh(field, 0, 0, 0);
    const ChunkedTerrain terrain = build(field, 8);
    const Vec3 outwards[kChunkEdges] = {Vec3(-1, 0, 0), Vec3(1, 0, 0), Vec3(0, 0, 1), Vec3(0, 0, -1)};
    for (const TerrainChunk& chunk : terrain.chunks) {
        for (int level = 0; level < terrain.levelCount; ++level) {
            SCOPED_TRACE(testing::Message() << "chunk at column " << chunk.firstColumn << ", row " << chunk.firstRow
                                            << ", level " << level);
            const std::vector<int> columns = kept(chunk.firstColumn, chunk.lastColumn, level);
            const std::vector<int> rows = kept(chunk.firstRow, chunk.lastRow, level);
            const ChunkIndexPattern& pattern = patternOf(terrain, chunk, level);
            ASSERT_EQ(pattern.columns, int(columns.size()));
            ASSERT_EQ(pattern.rows, int(rows.size()));
            int index = 0;
            for (int row : rows) {
                for (int column : columns) {
                    expectSameVertex(chunkVertex(terrain, chunk, level, index++), meshVertex(mesh, 21, column, row));
                }
            }
            for (int k = 0; k < pattern.surfaceCount; k += 3) {
                const Vec3 normal = faceNormal(chunkVertex(terrain, chunk, level, pattern.indices[size_t(k)]),
                                               chunkVertex(terrain, chunk, level, pattern.indices[size_t(k) + 1]),
                                               chunkVertex(terrain, chunk, level, pattern.indices[size_t(k) + 2]));
                EXPECT_GT(normal.y, 0.0f) << "surface triangle " << k / 3;
            }
            for (int edge = 0; edge < kChunkEdges; ++edge) {
                const int first = pattern.skirtFirst[size_t(edge)], count = pattern.skirtCount[size_t(edge)];
                const int along = edge < 2 ? pattern.rows : pattern.columns;
                EXPECT_EQ(count, 6 * (along - 1));
                for (int k = first; k < first + count; k += 3) {
                    ChunkVertex corners[3];
                    for (int n = 0; n < 3; ++n) corners[n] = chunkVertex(terrain, chunk, level, pattern.indices[size_t(k + n)]);
                    const Vec3 normal = faceNormal(corners[0], corners[1], corners[2]);
                    EXPECT_GT(dot(normal, outwards[edge]), 0.0f) << "edge " << edge << " triangle " << (k - first) / 3;
                    EXPECT_EQ(normal.y, 0.0f);
                    for (const ChunkVertex& corner : corners) {
                        EXPECT_TRUE(corner.y == chunk.skirtBottom[size_t(edge)] ||
                                    corner.y > chunk.skirtBottom[size_t(edge)] + kSkirtMargin - 1e-4f);
                    }
                }
            }
        }
    }
}

TEST(ChunkVertices, BoundsHoldEverythingDrawnAndTheResultDoesNotDependOnThreads) {
    const HeightField field = roughField(45, 30);
    ChunkedTerrain oneThread, manyThreads;
    ASSERT_EQ(buildChunkedTerrain(field, 1, 2, 3, oneThread, 8, 1), ChunkedTerrainStatus::Ok);
    ASSERT_EQ(buildChunkedTerrain(field, 1, 2, 3, manyThreads, 8, 7), ChunkedTerrainStatus::Ok);
    ASSERT_EQ(oneThread.chunks.size(), manyThreads.chunks.size());
    for (size_t k = 0; k < oneThread.chunks.size(); ++k) {
        const TerrainChunk& chunk = oneThread.chunks[k];
        EXPECT_EQ(chunk.vertices, manyThreads.chunks[k].vertices);
        for (int level = 0; level < oneThread.levelCount; ++level) {
            EXPECT_EQ(chunk.levels[size_t(level)].error, manyThreads.chunks[k].levels[size_t(level)].error);
            const ChunkIndexPattern& pattern = patternOf(oneThread, chunk, level);
            for (size_t n = 0; n < pattern.indices.size(); ++n) {
                const bool skirt = int(n) >= pattern.surfaceCount;
                const int edge = skirt ? int(std::upper_bound(pattern.skirtFirst.begin(), pattern.skirtFirst.end(), int(n)) -
                                             pattern.skirtFirst.begin()) - 1
                                       : -1;
                if (skirt && chunk.neighbours[size_t(edge)] < 0) continue;   // never drawn
                const ChunkVertex v = chunkVertex(oneThread, chunk, level, pattern.indices[n]);
                EXPECT_TRUE(v.x >= chunk.bounds.minX && v.x <= chunk.bounds.maxX && v.y >= chunk.bounds.minY &&
                            v.y <= chunk.bounds.maxY && v.z >= chunk.bounds.minZ && v.z <= chunk.bounds.maxZ)
                    << "chunk " << k << " level " << level << " index " << n;
            }
        }
    }
}

// The largest vertical distance from the field to each level's surface, never falling with the level.
TEST(ChunkErrors, LargestDeviationOfTheSkippedSamples) {
    struct Case {
        const char* what;
        int spikeColumn, spikeRow;
        float expected[4];
    };
    // One 8 x 8 chunk (levels keep every 1st, 2nd, 4th, 8th grid point), flat at 0 but for a spike of 3.
    const Case cases[] = {
        {"no spike", -1, -1, {0, 0, 0, 0}},
        {"spike skipped from level 1 on", 1, 1, {0, 3, 3, 3}},
        // Kept up to level 2: the coarser surfaces run up to it across skipped zeros, 1.5 half
        // way from a neighbour at level 1, 2.25 three quarters of the way at level 2.
        {"spike kept up to level 2", 4, 4, {0, 1.5f, 2.25f, 3}},
        {"spike on a corner, always kept", 8, 8, {0, 1.5f, 2.25f, 2.625f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HeightField field = flatField(9, 9, 0.0f);
        if (c.spikeColumn >= 0) field.heights[size_t(c.spikeRow * 9 + c.spikeColumn)] = 3.0f;
        const ChunkedTerrain terrain = build(field, 8);
        ASSERT_EQ(terrain.chunks.size(), 1u);
        for (int level = 0; level < 4; ++level) {
            EXPECT_FLOAT_EQ(terrain.chunks[0].levels[size_t(level)].error, c.expected[level]) << "level " << level;
        }
    }
    // A plane is kept exactly by every level.
    HeightField plane = flatField(17, 17, 0.0f);
    for (int row = 0; row < 17; ++row) {
        for (int column = 0; column < 17; ++column) plane.heights[size_t(row * 17 + column)] = 0.5f * column + 0.25f * row;
    }
    const ChunkedTerrain planar = build(plane, 16);
    for (const ChunkLevel& level : planar.chunks[0].levels) EXPECT_LT(level.error, 1e-5f);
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

// Four chunks in a row, checkered heights 0 and 1: every coarser level flattens the checks, so
// each level above 0 has an error of 1 and a chunk takes the coarsest level once its box is far
// enough for 1 unit to fall within the bound.
TEST(LevelChoice, LevelsByDistanceFromTheEye) {
    HeightField field = flatField(33, 9, 0.0f);
    for (int row = 0; row < 9; ++row) {
        for (int column = 0; column < 33; ++column) field.heights[size_t(row * 33 + column)] = float((row + column) % 2);
    }
    const ChunkedTerrain terrain = build(field, 8);
    ASSERT_EQ(terrain.chunks.size(), 4u);
    for (const TerrainChunk& chunk : terrain.chunks) {
        EXPECT_EQ(chunk.levels[0].error, 0.0f);
        for (int level = 1; level < terrain.levelCount; ++level) EXPECT_EQ(chunk.levels[size_t(level)].error, 1.0f);
    }
    // The chunks' boxes span x = -16.5 .. -8.5, -8.5 .. -0.5, -0.5 .. 7.5 and 7.5 .. 15.5, y = -1 .. 1
    // (the skirts reach 1 below the lowest height); 1 unit may show as 1 pixel from 10 away.
    LevelOfDetailParameters parameters;
    parameters.pixelError = errorPixelsPerUnit(parameters) / 10.0;
    struct Case {
        double eyeX, eyeY, eyeZ;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {-16.5, 0.5, 0.0, {0, 0, 3, 3}},   // on the first chunk's west edge: 0, 8, 16, 24 from the boxes
        {-30.0, 0.5, 0.0, {3, 3, 3, 3}},   // 13.5 beyond it
        {4.0, 0.5, 0.0, {3, 0, 0, 0}},     // in the third chunk: 12.5, 4.5, 0 and 3.5 from the boxes
        {0.0, 20.0, 0.0, {3, 3, 3, 3}},    // high above: more than 10 from every box
        {-4.5, 9.0, 0.0, {0, 0, 0, 3}},    // 8 above the second box: 8.9, 8, 8.9 and 14.4 from the boxes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "eye " << c.eyeX << ", " << c.eyeY << ", " << c.eyeZ);
        EXPECT_EQ(chooseChunkLevels(terrain, c.eyeX, c.eyeY, c.eyeZ, parameters), c.expected);
    }
}

TEST(LevelChoice, FlatChunkDropsDetailSoonerThanARoughOne) {
    // Two chunks side by side: the west one flat, the east one rough.
    HeightField field = roughField(33, 17, false, false);
    for (int row = 0; row < 17; ++row) {
        for (int column = 0; column <= 16; ++column) field.heights[size_t(row * 33 + column)] = 20.0f;
    }
    const ChunkedTerrain terrain = build(field, 16);
    ASSERT_EQ(terrain.chunks.size(), 2u);
    // Straight above their common edge, at the same distance from both boxes.
    const std::vector<int> levels = chooseChunkLevels(terrain, -0.5, 300.0, 0.0, LevelOfDetailParameters());
    EXPECT_EQ(levels[0], terrain.levelCount - 1);
    EXPECT_EQ(levels[1], 0);
    // Far enough away, the rough one drops all its detail too.
    const double far = double(terrain.chunks[1].levels[size_t(terrain.levelCount - 1)].error) *
                       errorPixelsPerUnit(LevelOfDetailParameters()) + 100.0;
    EXPECT_EQ(chooseChunkLevels(terrain, -0.5, far, 0.0, LevelOfDetailParameters())[1], terrain.levelCount - 1);
}

// Between two neighbours at any two levels, the coarser one's edge vertices are vertices of the
// finer one's edge, bit for bit, and at every grid point along the edge the skirt of whichever
// edge is higher reaches below the other: no gap is left open.
TEST(Cracks, NeighboursAtDifferentLevelsMeetAndTheirSkirtsCloseTheGap) {
    const HeightField field = roughField(33, 25);
    const ChunkedTerrain terrain = build(field, 8);
    ASSERT_EQ(terrain.chunkColumns, 4);
    ASSERT_EQ(terrain.chunkRows, 3);
    const int opposite[kChunkEdges] = {kEdgeLastColumn, kEdgeFirstColumn, kEdgeLastRow, kEdgeFirstRow};
    int pairs = 0;
    for (size_t a = 0; a < terrain.chunks.size(); ++a) {
        const TerrainChunk& first = terrain.chunks[a];
        for (int edge : {kEdgeLastColumn, kEdgeLastRow}) {
            const int b = first.neighbours[size_t(edge)];
            if (b < 0) continue;
            const TerrainChunk& second = terrain.chunks[size_t(b)];
            for (int levelA = 0; levelA < terrain.levelCount; ++levelA) {
                for (int levelB = 0; levelB < terrain.levelCount; ++levelB) {
                    SCOPED_TRACE(testing::Message() << "chunks " << a << " and " << b << " at levels " << levelA << ", " << levelB);
                    // Each side's edge as (position along the edge, vertex) in grid-point order.
                    auto edgeOf = [&](const TerrainChunk& chunk, int level, int side) {
                        const ChunkIndexPattern& pattern = patternOf(terrain, chunk, level);
                        std::vector<ChunkVertex> vertices;
                        const int count = side < 2 ? pattern.rows : pattern.columns;
                        for (int k = 0; k < count; ++k) {
                            const int index = side == kEdgeFirstColumn ? k * pattern.columns
                                              : side == kEdgeLastColumn ? k * pattern.columns + pattern.columns - 1
                                              : side == kEdgeFirstRow   ? k
                                                                        : (pattern.rows - 1) * pattern.columns + k;
                            vertices.push_back(chunkVertex(terrain, chunk, level, index));
                        }
                        return vertices;
                    };
                    const std::vector<ChunkVertex> edgeA = edgeOf(first, levelA, edge);
                    const std::vector<ChunkVertex> edgeB = edgeOf(second, levelB, opposite[edge]);
                    const bool alongZ = edge == kEdgeLastColumn;
                    auto along = [alongZ](const ChunkVertex& v) { return alongZ ? v.z : v.x; };
                    const std::vector<ChunkVertex>& coarse = edgeA.size() <= edgeB.size() ? edgeA : edgeB;
                    const std::vector<ChunkVertex>& fine = edgeA.size() <= edgeB.size() ? edgeB : edgeA;
                    for (const ChunkVertex& v : coarse) {
                        const bool found = std::any_of(fine.begin(), fine.end(), [&](const ChunkVertex& w) {
                            return w.x == v.x && w.y == v.y && w.z == v.z && w.s == v.s && w.t == v.t;
                        });
                        EXPECT_TRUE(found) << "coarse edge vertex at " << v.x << ", " << v.z;
                    }
                    // The edge's height at a position: linear between the neighbouring kept vertices.
                    auto heightOn = [&](const std::vector<ChunkVertex>& vertices, float position) {
                        for (size_t k = 0; k + 1 < vertices.size(); ++k) {
                            const float p0 = along(vertices[k]), p1 = along(vertices[k + 1]);
                            if ((position - p0) * (position - p1) <= 0) {
                                const float f = (position - p0) / (p1 - p0);
                                return vertices[k].y + f * (vertices[k + 1].y - vertices[k].y);
                            }
                        }
                        ADD_FAILURE() << "position " << position << " is not on the edge";
                        return 0.0f;
                    };
                    const float bottomA = first.skirtBottom[size_t(edge)];
                    const float bottomB = second.skirtBottom[size_t(opposite[edge])];
                    for (const ChunkVertex& point : edgeOf(first, 0, edge)) {
                        const float heightA = heightOn(edgeA, along(point)), heightB = heightOn(edgeB, along(point));
                        if (heightA >= heightB) {
                            EXPECT_LT(bottomA, heightB) << "at " << along(point);
                        } else {
                            EXPECT_LT(bottomB, heightA) << "at " << along(point);
                        }
                    }
                    // Both skirts are drawn exactly when the levels differ.
                    std::vector<int> levels(terrain.chunks.size(), 0);
                    levels[a] = levelA;
                    levels[size_t(b)] = levelB;
                    const ChunkSelection selection = selectChunks(terrain, Frustum(), levels);
                    ASSERT_EQ(selection.draws.size(), terrain.chunks.size());
                    EXPECT_EQ((selection.draws[a].skirtEdges >> edge) & 1u, levelA != levelB ? 1u : 0u);
                    EXPECT_EQ((selection.draws[size_t(b)].skirtEdges >> opposite[edge]) & 1u, levelA != levelB ? 1u : 0u);
                    ++pairs;
                }
            }
        }
    }
    EXPECT_EQ(pairs, (3 * 3 + 4 * 2) * 4 * 4);
}

TEST(ChunkSelection, CulledChunksAreDroppedAndTheirSeamsNeedNoSkirt) {
    const HeightField field = roughField(65, 65);
    const ChunkedTerrain terrain = build(field, 16);
    ASSERT_EQ(terrain.chunks.size(), 16u);
    // From the west edge's middle, at the height of the top, looking east: 90 degrees across.
    ViewParameters view;
    view.eyeX = -40;
    view.eyeY = 20;
    view.eyeZ = 0;
    view.targetX = 0;
    view.targetY = 20;
    view.targetZ = 0;
    view.fieldOfViewY = 90;
    view.aspect = 1;
    view.farPlane = 50;
    const Frustum frustum = viewFrustum(view);
    std::vector<int> levels(16);
    for (size_t k = 0; k < 16; ++k) levels[k] = int(k % 3);   // neighbours in a row differ
    const ChunkSelection selection = selectChunks(terrain, frustum, levels);
    int64_t surface = 0, skirts = 0;
    std::vector<int> drawn;
    for (const ChunkDraw& draw : selection.draws) {
        const TerrainChunk& chunk = terrain.chunks[size_t(draw.chunk)];
        EXPECT_NE(classifyBox(frustum, chunk.bounds), BoxVisibility::Outside);
        EXPECT_EQ(draw.level, levels[size_t(draw.chunk)]);
        const ChunkIndexPattern& pattern = patternOf(terrain, chunk, draw.level);
        surface += pattern.surfaceCount / 3;
        for (int edge = 0; edge < kChunkEdges; ++edge) {
            const int neighbour = chunk.neighbours[size_t(edge)];
            const bool neighbourDrawn =
                neighbour >= 0 && classifyBox(frustum, terrain.chunks[size_t(neighbour)].bounds) != BoxVisibility::Outside;
            const bool wanted = neighbourDrawn && levels[size_t(neighbour)] != draw.level;
            EXPECT_EQ(((draw.skirtEdges >> edge) & 1u) != 0, wanted) << "chunk " << draw.chunk << " edge " << edge;
            if (wanted) skirts += pattern.skirtCount[size_t(edge)] / 3;
        }
        drawn.push_back(draw.chunk);
    }
    // The far plane, at x = 10, leaves out the east column of chunks (x from 15.5), none of the rest.
    EXPECT_EQ(drawn, (std::vector<int>{0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14}));
    EXPECT_EQ(selection.surfaceTriangles, surface);
    EXPECT_EQ(selection.skirtTriangles, skirts);

    // For the view: the same chunks, nearest first.
    const ChunkSelection forView = selectChunksForView(terrain, view, LevelOfDetailParameters());
    ASSERT_EQ(forView.draws.size(), drawn.size());
    for (size_t k = 1; k < forView.draws.size(); ++k) {
        EXPECT_LE(distanceToBox(terrain.chunks[size_t(forView.draws[k - 1].chunk)].bounds, -40, 20, 0),
                  distanceToBox(terrain.chunks[size_t(forView.draws[k].chunk)].bounds, -40, 20, 0));
    }
}

TEST(ChunkSelection, FarPlaneReachesTheWholeTerrainFromAnyPointOfIt) {
    const HeightField field = roughField(101, 61);
    const ChunkedTerrain terrain = build(field, 16);
    const double farPlane = farPlaneForTerrain(terrain, 0.0);
    EXPECT_EQ(farPlaneForTerrain(terrain), 1000.0);
    AxisAlignedBox all = terrain.chunks[0].bounds;
    for (const TerrainChunk& chunk : terrain.chunks) {
        all.minX = std::min(all.minX, chunk.bounds.minX);
        all.maxX = std::max(all.maxX, chunk.bounds.maxX);
        all.minY = std::min(all.minY, chunk.bounds.minY);
        all.maxY = std::max(all.maxY, chunk.bounds.maxY);
        all.minZ = std::min(all.minZ, chunk.bounds.minZ);
        all.maxZ = std::max(all.maxZ, chunk.bounds.maxZ);
    }
    const double width = double(all.maxX) - all.minX, height = double(all.maxY) - all.minY,
                 depth = double(all.maxZ) - all.minZ;
    EXPECT_EQ(width, 100.0);
    EXPECT_EQ(depth, 60.0);
    EXPECT_GE(farPlane, std::sqrt(width * width + height * height + depth * depth));
    EXPECT_LE(farPlane, std::sqrt(width * width + height * height + depth * depth) + 2.0);
    EXPECT_EQ(farPlaneForTerrain(ChunkedTerrain()), 1000.0);
}

}  // namespace
