// Vertex normals: planar fields give the plane's normal everywhere, the fans use the right
// neighbours with equal weights, and grids of one row or column stay inside the grid.
#include "terrain/normals.h"

#include "support/literal_normals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

HeightField fieldFrom(int width, int depth, const std::function<float(int, int)>& height, bool withNormals = true) {
    HeightField field;
    field.width = width;
    field.depth = depth;
    for (int row = 0; row < depth; ++row) {
        for (int column = 0; column < width; ++column) field.heights.push_back(height(column, row));
    }
    if (withNormals) field.normals.assign(size_t(width) * size_t(depth), Vec3(9.0f, 9.0f, 9.0f));
    return field;
}

const Vec3& normalAt(const HeightField& field, int column, int row) {
    return field.normals[size_t(row) * size_t(field.width) + size_t(column)];
}

void expectNormal(const Vec3& actual, double x, double y, double z, const std::string& where) {
    EXPECT_NEAR(actual.x, x, 1e-6) << where;
    EXPECT_NEAR(actual.y, y, 1e-6) << where;
    EXPECT_NEAR(actual.z, z, 1e-6) << where;
}

TEST(TriangleNormal, IsTheFloatCrossProductOfTheEdges) {
    const HeightField field = fieldFrom(2, 2, [](int column, int row) { return 1.0f + float(column) + 2.0f * row; });
    // u = (0, 2, 1), v = (1, 1, 0): u x v = (-1, 1, -2), in grid space and not normalised.
    const Vec3 n = triangleNormal(field, 0, 0, 0, 1, 1, 0);
    EXPECT_EQ(n.x, -1.0f);
    EXPECT_EQ(n.y, 1.0f);
    EXPECT_EQ(n.z, -2.0f);
}

TEST(ComputeVertexNormals, PlanarFieldsGiveThePlaneNormalAtEveryPoint) {
    struct Plane {
        const char* name;
        float perColumn, perRow;
    };
    // height = 3 + perColumn * column + perRow * row; grid normal (-perColumn, 1, -perRow), stored
    // with its third component negated.
    const Plane planes[] = {{"flat", 0.0f, 0.0f}, {"rising per column", 1.0f, 0.0f}, {"rising per row", 0.0f, 1.0f},
                            {"tilted both ways", 0.5f, -0.25f}};
    const int sizes[][2] = {{5, 4}, {2, 2}, {3, 2}, {2, 3}};
    for (const Plane& plane : planes) {
        for (const auto& size : sizes) {
            HeightField field = fieldFrom(size[0], size[1], [&](int column, int row) {
                return 3.0f + plane.perColumn * float(column) + plane.perRow * float(row);
            });
            computeVertexNormals(field);
            const double length = std::sqrt(double(plane.perColumn) * plane.perColumn + 1.0 + double(plane.perRow) * plane.perRow);
            for (int row = 0; row < field.depth; ++row) {
                for (int column = 0; column < field.width; ++column) {
                    expectNormal(normalAt(field, column, row), -plane.perColumn / length, 1.0 / length,
                                 plane.perRow / length,
                                 std::string(plane.name) + " " + std::to_string(size[0]) + "x" + std::to_string(size[1]) +
                                     " at column " + std::to_string(column) + ", row " + std::to_string(row));
                }
            }
        }
    }
}

TEST(ComputeVertexNormals, EdgesAndCornersUseOnlyTheirAxisNeighbours) {
    // A 3 x 3 field, flat but for a peak of 1 at the centre.
    HeightField field = fieldFrom(3, 3, [](int column, int row) { return column == 1 && row == 1 ? 1.0f : 0.0f; });
    computeVertexNormals(field);
    const double half = std::sqrt(0.5);
    // Corners see only their two axis neighbours, so not the diagonal peak.
    for (int corner = 0; corner < 4; ++corner) expectNormal(normalAt(field, 2 * (corner % 2), 2 * (corner / 2)), 0, 1, 0, "corner");
    // Edge midpoints lean away from the peak; world z runs against the row index.
    expectNormal(normalAt(field, 1, 0), 0, half, half, "row 0");
    expectNormal(normalAt(field, 1, 2), 0, half, -half, "last row");
    expectNormal(normalAt(field, 0, 1), -half, half, 0, "column 0");
    expectNormal(normalAt(field, 2, 1), half, half, 0, "last column");
    expectNormal(normalAt(field, 1, 1), 0, 1, 0, "peak");
}

TEST(ComputeVertexNormals, InteriorWeighsEveryTriangleAlike) {
    // Only the right neighbour of the centre is raised: two of the eight triangles tilt, with unit
    // normals (-1, 1, 1) / sqrt 3 and (-1, 1, -1) / sqrt 3; the other six are (0, 1, 0).
    HeightField field = fieldFrom(3, 3, [](int column, int row) { return column == 2 && row == 1 ? 1.0f : 0.0f; });
    computeVertexNormals(field);
    const double third = 1.0 / std::sqrt(3.0);
    const double x = -2 * third, y = 6 + 2 * third;
    const double length = std::sqrt(x * x + y * y);
    expectNormal(normalAt(field, 1, 1), x / length, y / length, 0, "centre");
}

TEST(ComputeVertexNormals, SingleRowOrColumnGridsFaceStraightUp) {
    const int sizes[][2] = {{1, 1}, {4, 1}, {1, 4}};
    for (const auto& size : sizes) {
        HeightField field = fieldFrom(size[0], size[1], [](int column, int row) { return float(3 * column + 5 * row); });
        computeVertexNormals(field);
        for (int row = 0; row < field.depth; ++row) {
            for (int column = 0; column < field.width; ++column) {
                const Vec3& normal = normalAt(field, column, row);
                EXPECT_EQ(normal.x, 0.0f);
                EXPECT_EQ(normal.y, 1.0f);
                EXPECT_EQ(normal.z, 0.0f);
            }
        }
    }
}

// The pass must give the literal rule's bits at every point: the fast interior, the edges, the
// corners and the degenerate grids, on fields with equal neighbours (zero rises), smooth slopes
// and noise.
TEST(ComputeVertexNormals, EveryNormalHasTheBitsOfTheLiteralRule) {
    uint32_t state = 12345u;
    const auto random = [&state] {
        state = state * 1664525u + 1013904223u;
        return float(state >> 8) / float(1u << 24);
    };
    struct Heights {
        const char* name;
        std::function<float(int, int)> height;
    };
    const Heights kinds[] = {
        {"flat", [](int, int) { return 7.0f; }},
        {"random bytes", [&](int, int) { return float(int(random() * 256.0f)) / 255.0f * 40.0f; }},
        {"random floats", [&](int, int) { return random() * 40.0f - 5.0f; }},
        {"smooth", [](int column, int row) { return float(10.0 + 9.0 * std::sin(column * 0.37) * std::cos(row * 0.21)); }},
    };
    const int sizes[][2] = {{1, 1}, {1, 9}, {9, 1}, {2, 2}, {3, 3}, {4, 3}, {5, 7}, {6, 6}, {7, 5}, {13, 4}, {37, 11}, {64, 3}};
    for (const Heights& kind : kinds) {
        for (const auto& size : sizes) {
            HeightField field = fieldFrom(size[0], size[1], kind.height);
            const std::vector<Vec3> expected = literal::vertexNormals(field);
            computeVertexNormals(field);
            for (size_t i = 0; i < expected.size(); ++i) {
                ASSERT_EQ(std::memcmp(&field.normals[i], &expected[i], sizeof(Vec3)), 0)
                    << kind.name << " " << size[0] << "x" << size[1] << " at column " << i % size_t(size[0]) << ", row "
                    << i / size_t(size[0]) << ": (" << field.normals[i].x << ", " << field.normals[i].y << ", "
                    << field.normals[i].z << ") instead of (" << expected[i].x << ", " << expected[i].y << ", "
                    << expected[i].z << ")";
            }
        }
    }
}

// Fields big enough to be shared out over the pool get the same bits for any thread count.
TEST(ComputeVertexNormals, SameBitsForAnyThreadCount) {
    HeightField field = fieldFrom(301, 217, [](int column, int row) {
        return float(int(20.0 + 19.0 * std::sin(column * 0.05) * std::cos(row * 0.07))) / 255.0f * 40.0f;
    });
    const std::vector<Vec3> expected = literal::vertexNormals(field);
    for (unsigned threads : {1u, 2u, 7u, 64u, 0u}) {
        field.normals.assign(field.normals.size(), Vec3(9.0f, 9.0f, 9.0f));
        computeVertexNormals(field, threads);
        EXPECT_EQ(std::memcmp(field.normals.data(), expected.data(), expected.size() * sizeof(Vec3)), 0) << threads;
    }
}

TEST(ComputeVertexNormals, RowRangesFillOnlyTheirRows) {
    HeightField field = fieldFrom(11, 9, [](int column, int row) { return float((column * 7 + row * 3) % 5); });
    const std::vector<Vec3> expected = literal::vertexNormals(field);
    const std::vector<Vec3> untouched = field.normals;
    computeVertexNormalRows(field, 3, 6);
    for (size_t i = 0; i < expected.size(); ++i) {
        const size_t row = i / 11;
        const Vec3& want = row >= 3 && row < 6 ? expected[i] : untouched[i];
        EXPECT_EQ(std::memcmp(&field.normals[i], &want, sizeof(Vec3)), 0) << "row " << row;
    }
}

TEST(ComputeVertexNormals, WithoutNormalsArrayChangesNothing) {
    HeightField field = fieldFrom(3, 3, [](int column, int row) { return float(column * row); }, false);
    const std::vector<float> heights = field.heights;
    computeVertexNormals(field);
    EXPECT_FALSE(field.hasNormals());
    EXPECT_EQ(field.heights, heights);
}

}  // namespace
