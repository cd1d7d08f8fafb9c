// Terrain mesh and height query: strip order, world placement, texture coordinates, the printed
// counter, what each vertex carries, and the integer ground-height lookup.
#include "terrain/terrain_mesh.h"

#include "support/literal_terrain_mesh.h"
#include "terrain/normals.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

namespace {

// A width x depth field whose sample i has height i + 1, so every sample is told apart from 0.
HeightField numberedField(int width, int depth) {
    // Samples are stored row by row, so (column, row) has height row * width + column + 1. In a 4
    // x 4 field, column 3 of row 2 is 2 * 4 + 3 + 1 = 12. The largest field here, 257 x 257, ends
    // at 66049, which a float still holds exactly.
    HeightField field;
    field.width = width;
    field.depth = depth;
    for (int i = 0; i < width * depth; ++i) field.heights.push_back(float(i + 1));
    return field;
}

// Does no range check, so the caller must pass a column and row inside the field.
float sample(const HeightField& field, int column, int row) { return field.heights[size_t(row * field.width + column)]; }

TEST(BuildTerrainMesh, TwoByTwoIsOneStripOfFourVertices) {
    const HeightField field = numberedField(2, 2);
    const TerrainMesh mesh = buildTerrainMesh(field, 0.0f, 0.0f, 0.0f);
    ASSERT_EQ(mesh.stripCount, 1);
    ASSERT_EQ(mesh.verticesPerStrip, 4);
    ASSERT_EQ(mesh.vertices.size(), 4u);
    // The counter is not the number of triangles drawn, since a strip of four vertices has two.
    // For the square n x n fields in these tests it is 2 * n * n + 4, here 8 + 4.
    EXPECT_EQ(mesh.triangleCounter, 12);
    // (column 0, row 1), (column 0, row 0), (column 1, row 1), (column 1, row 0).
    const int order[4][2] = {{0, 1}, {0, 0}, {1, 1}, {1, 0}};
    for (int k = 0; k < 4; ++k) {
        const TerrainVertex& vertex = mesh.vertices[k];
        const int column = order[k][0], row = order[k][1];
        SCOPED_TRACE(k);
        // The field is centred on the origin: x is column - width / 2 and z is depth / 2 - row, so
        // rows run towards -z while columns run towards +x.
        EXPECT_EQ(vertex.x, float(column) - 1.0f);
        EXPECT_EQ(vertex.y, sample(field, column, row));
        EXPECT_EQ(vertex.z, 1.0f - float(row));
        // The step is 1 / width, not 1 / (width - 1), so the last column of this field is at 0.5
        // and does not reach 1.
        EXPECT_EQ(vertex.s, 0.5f * float(column));
        EXPECT_EQ(vertex.t, 0.5f * float(row));
    }
    // Counter-clockwise seen from above (+y): the cross product of the first two edges points up.
    const TerrainVertex& a = mesh.vertices[0];
    const TerrainVertex& b = mesh.vertices[1];
    const TerrainVertex& c = mesh.vertices[2];
    // This is only the y component of the cross product, so the heights play no part. With a at
    // (-1, 0), b at (-1, 1) and c at (0, 0) in x, z it is 1 * 1 - 0 * 1 = 1.
    EXPECT_GT((b.z - a.z) * (c.x - a.x) - (b.x - a.x) * (c.z - a.z), 0.0f);
}

TEST(BuildTerrainMesh, FourByFourPlacementAndTextureCoordinates) {
    const HeightField field = numberedField(4, 4);
    const TerrainMesh mesh = buildTerrainMesh(field, 0.0f, 0.0f, 0.0f);
    ASSERT_EQ(mesh.stripCount, 3);
    ASSERT_EQ(mesh.vertices.size(), 24u);
    EXPECT_EQ(mesh.triangleCounter, 36);
    for (int strip = 0; strip < 3; ++strip) {
        for (int column = 0; column < 4; ++column) {
            for (int upper = 0; upper < 2; ++upper) {
                const int row = upper == 0 ? strip + 1 : strip;
                // Each strip has 2 * 4 = 8 vertices, two per column, with the strip's
                // higher-numbered row first. Strip 2, column 3, upper 1 is 16 + 6 + 1 = 23, the
                // last of the 24.
                const TerrainVertex& vertex = mesh.vertices[size_t(strip * 8 + column * 2 + upper)];
                SCOPED_TRACE(testing::Message() << "strip " << strip << " column " << column << " row " << row);
                EXPECT_EQ(vertex.x, float(column - 2));  // column 0 at -2, column 3 at 1
                EXPECT_EQ(vertex.z, float(2 - row));     // row 0 at 2, row 3 at -1
                EXPECT_EQ(vertex.y, sample(field, column, row));
                EXPECT_EQ(vertex.s, 0.25f * float(column));
                EXPECT_EQ(vertex.t, 0.25f * float(row));
            }
        }
    }
}

TEST(BuildTerrainMesh, ThreeByThreeHalvesInFloatAndAccumulatedSteps) {
    // Half of an odd size must keep its fraction: 3 / 2 is 1.5 here, where integer division would
    // move the whole mesh by half a unit.
    const TerrainMesh mesh = buildTerrainMesh(numberedField(3, 3), 0.0f, 0.0f, 0.0f);
    ASSERT_EQ(mesh.vertices.size(), 12u);
    EXPECT_EQ(mesh.triangleCounter, 22);
    EXPECT_EQ(mesh.vertices[1].x, -1.5f);  // column 0
    EXPECT_EQ(mesh.vertices[1].z, 1.5f);   // row 0
    // Strip 1 starts at index 6, so 10 and 11 are its last column: 10 on row 2, giving z = 1.5 -
    // 2, and 11 on row 1.
    EXPECT_EQ(mesh.vertices[11].x, 0.5f);  // column 2
    EXPECT_EQ(mesh.vertices[10].z, -0.5f); // row 2
}

TEST(BuildTerrainMesh, TextureCoordinatesAccumulateInFloat) {
    // On a 10 x 10 field, adding 0.1f nine times gives 0x1.ccccdp-1, where 9 / 10 is 0x1.ccccccp-1
    // and 9 x 0.1f is 0x1.cccccep-1; at column 7 the sum is 0x1.666668p-1 against 0x1.666666p-1.
    const TerrainMesh mesh = buildTerrainMesh(numberedField(10, 10), 0.0f, 0.0f, 0.0f);
    ASSERT_EQ(mesh.vertices.size(), 9u * 20u);
    const TerrainVertex& lastStripFirst = mesh.vertices[8 * 20];  // column 0, row 9
    const TerrainVertex& lastVertex = mesh.vertices.back();        // column 9, row 8
    // Index 14 is column 7 of the first strip, so its s is the sum of seven steps. The hexadecimal
    // literals give the exact bits, because a tolerance would hide the difference between adding
    // and multiplying.
    EXPECT_EQ(mesh.vertices[7 * 2].s, 0x1.666668p-1f);
    EXPECT_EQ(lastVertex.s, 0x1.ccccdp-1f);
    EXPECT_EQ(lastStripFirst.t, 0x1.ccccdp-1f);  // t after eight strips, plus dt
    EXPECT_EQ(lastVertex.t, 0x1.99999cp-1f);     // t after eight strips
}

TEST(BuildTerrainMesh, ShiftIsAddedToEveryVertex) {
    const HeightField field = numberedField(2, 2);
    const TerrainMesh mesh = buildTerrainMesh(field, 10.0f, 20.0f, 30.0f);
    ASSERT_EQ(mesh.vertices.size(), 4u);
    // Vertex 0 is column 0, row 1, unshifted at x = -1, z = 0. Vertex 3 is column 1, row 0,
    // unshifted at x = 0, z = 1.
    EXPECT_EQ(mesh.vertices[0].x, 9.0f);
    EXPECT_EQ(mesh.vertices[0].y, 20.0f + sample(field, 0, 1));
    EXPECT_EQ(mesh.vertices[0].z, 30.0f);
    EXPECT_EQ(mesh.vertices[3].x, 10.0f);
    EXPECT_EQ(mesh.vertices[3].z, 31.0f);
}

TEST(BuildTerrainMesh, ColourMaterialOnlyWithColoursAndNormals) {
    struct Arrays {
        bool colours, normals;
    };
    for (const Arrays arrays : {Arrays{false, false}, Arrays{true, false}, Arrays{false, true}, Arrays{true, true}}) {
        SCOPED_TRACE(testing::Message() << "colours " << arrays.colours << " normals " << arrays.normals);
        HeightField field = numberedField(2, 2);
        // Three floats per sample and four samples. Sample 2 therefore starts at element 6, which
        // gives the 0.7, 0.8, 0.9 expected below.
        if (arrays.colours) field.colours = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 1.0f, 0.0f, 0.5f};
        if (arrays.normals) field.normals = {Vec3(0, 1, 0), Vec3(1, 0, 0), Vec3(0, 0, 1), Vec3(0.6f, 0.8f, 0)};
        const TerrainMesh mesh = buildTerrainMesh(field, 0.0f, 0.0f, 0.0f);
        EXPECT_EQ(mesh.hasColours, arrays.colours);
        EXPECT_EQ(mesh.hasNormals, arrays.normals);
        EXPECT_EQ(mesh.colourMaterial, arrays.colours && arrays.normals);
        // Vertex 0 is column 0, row 1: sample 2.
        const TerrainVertex& vertex = mesh.vertices[0];
        if (arrays.colours) {
            EXPECT_EQ(vertex.red, 0.7f);
            EXPECT_EQ(vertex.green, 0.8f);
            EXPECT_EQ(vertex.blue, 0.9f);
        }
        if (arrays.normals) {
            // Of the four normals only that of sample 2 has a non-zero z, so this one component
            // shows that the right normal was taken.
            EXPECT_EQ(vertex.normal.z, 1.0f);
        }
    }
}

TEST(BuildTerrainMesh, PrintedCounterFollowsTheFieldSize) {
    // A strip needs two rows, so a single row gives no strips and no vertices, yet the counter is
    // still 6.
    const TerrainMesh oneRow = buildTerrainMesh(numberedField(5, 1), 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(oneRow.stripCount, 0);
    EXPECT_TRUE(oneRow.vertices.empty());
    EXPECT_EQ(oneRow.triangleCounter, 6);

    const TerrainMesh full = buildTerrainMesh(numberedField(256, 256), 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(full.triangleCounter, 131076);
    EXPECT_EQ(full.vertices.size(), 255u * 512u);
    // The last vertex is column 255 of row 254, the lower-numbered row of the last strip: x = 255
    // - 128 and z = 128 - 254.
    EXPECT_EQ(full.vertices.back().x, 127.0f);
    EXPECT_EQ(full.vertices.back().z, 128.0f - 254.0f);

    // An empty field gives a counter of 0, without the constant 4 that the square sizes show.
    const TerrainMesh empty = buildTerrainMesh(HeightField(), 0.0f, 0.0f, 0.0f);
    EXPECT_TRUE(empty.vertices.empty());
    EXPECT_EQ(empty.triangleCounter, 0);
}

// The strip walk gives the one-loop rule's vertices bit for bit, and the same layout, on fields of
// every shape: one row, one column, odd sizes, each array present or not or of the wrong size,
// and a shift.
TEST(BuildTerrainMesh, SameVerticesAsTheRuleInOneLoop) {
    struct Case {
        const char* name;
        int width, depth;
        bool colours, normals;
        // Values 1 and 2 need the matching array to be present, because the shortening below calls
        // pop_back, which is undefined on an empty vector.
        int wrongArray;   // 0 none, 1 colours one short, 2 normals one short, 3 heights one short
        float x, y, z;
    };
    const Case cases[] = {
        {"1 x 1", 1, 1, true, true, 0, 0, 0, 0},
        {"one row", 7, 1, true, true, 0, 0, 0, 0},
        {"one column", 1, 6, true, true, 0, 0, 0, 0},
        {"2 x 2 plain", 2, 2, false, false, 0, 0, 0, 0},
        {"odd, normals", 17, 9, false, true, 0, 0, 0, 0},
        {"odd, colours", 9, 17, true, false, 0, 0, 0, 0},
        {"both, shifted", 33, 31, true, true, 0, 0.5f, -2.0f, 3.25f},
        {"colours too short", 8, 8, true, true, 1, 0, 0, 0},
        {"normals too short", 8, 8, true, true, 2, 0, 0, 0},
        {"heights too short", 8, 8, true, true, 3, 0, 0, 0},
        {"the default size", 256, 256, false, true, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeightField field;
        field.width = c.width;
        field.depth = c.depth;
        // Heights with fractions, so a changed order of additions would show in the bits.
        for (int i = 0; i < c.width * c.depth; ++i) field.heights.push_back(float(i % 97) * 0.371f + 0.013f * float(i));
        if (c.colours) {
            for (int i = 0; i < 3 * c.width * c.depth; ++i) field.colours.push_back(float(i % 255) / 255.0f);
        }
        if (c.normals) {
            // The array gets one normal per sample before the computation, and the normals are
            // computed while the heights are still complete. The shortening comes afterwards, so
            // each wrong-size case differs from a sound field in one array only.
            field.normals.resize(size_t(c.width) * size_t(c.depth));
            computeVertexNormals(field);
        }
        if (c.wrongArray == 1) field.colours.pop_back();
        if (c.wrongArray == 2) field.normals.pop_back();
        if (c.wrongArray == 3) field.heights.pop_back();

        // The reference mesh is built from the same field and shift, so for arrays of the wrong
        // size the test asks only that both builders treat them alike.
        const TerrainMesh expected = literal::terrainMesh(field, c.x, c.y, c.z);
        const TerrainMesh mesh = buildTerrainMesh(field, c.x, c.y, c.z);
        EXPECT_EQ(mesh.hasColours, expected.hasColours);
        EXPECT_EQ(mesh.hasNormals, expected.hasNormals);
        EXPECT_EQ(mesh.colourMaterial, expected.colourMaterial);
        EXPECT_EQ(mesh.stripCount, expected.stripCount);
        EXPECT_EQ(mesh.verticesPerStrip, expected.verticesPerStrip);
        EXPECT_EQ(mesh.triangleCounter, expected.triangleCounter);
        // The layout is worked out from the field without a mesh, so it has to agree with the mesh
        // on its own account.
        const TerrainStripLayout layout = terrainStripLayout(field);
        EXPECT_EQ(layout.triangleCounter, expected.triangleCounter);
        EXPECT_EQ(layout.stripCount, expected.stripCount);
        // Must stop the test on a mismatch, since the loop below indexes both vectors with the
        // same k.
        ASSERT_EQ(mesh.vertices.size(), expected.vertices.size());
        // memcmp would also compare padding bytes, whose values are unspecified. Comparing bytes
        // is stricter than ==: it tells 0.0 from -0.0, and it covers the colour and normal members
        // even when the field has no such arrays.
        static_assert(sizeof(TerrainVertex) == 11 * sizeof(float), "a vertex is eleven floats, no padding");
        for (size_t k = 0; k < mesh.vertices.size(); ++k) {
            if (std::memcmp(&mesh.vertices[k], &expected.vertices[k], sizeof(TerrainVertex)) != 0) {
                // One report per case is enough, as a changed rule would usually alter thousands
                // of vertices. The break leaves only this loop, and the next case still runs.
                ADD_FAILURE() << "vertex " << k << " differs";
                break;
            }
        }
    }
}

TEST(TerrainHeightAt, ReturnsTheSampleUnderIntegerWorldPositions) {
    const HeightField square = numberedField(256, 256);
    const HeightField wide = numberedField(256, 128);
    const HeightField odd = numberedField(257, 257);
    struct Query {
        const HeightField* field;
        int x, z;
        int column, row;  // -1: outside, 0.0 expected
    };
    // The column is x + width / 2 rounded down, and the row is depth / 2 rounded up, minus z. On
    // the 256 field, x = -128, z = 127 gives column 0, row 1, while x = 128 gives column 256,
    // which is outside. On the 257 field the origin gives column 128, row 129. The INT_MAX and
    // INT_MIN queries would overflow if those sums were done in plain int.
    const Query queries[] = {
        {&square, 0, 0, 128, 128},       {&square, -128, 127, 0, 1},  {&square, 127, -127, 255, 255},
        {&square, 0, 128, 128, 0},       {&square, 128, 0, -1, -1},   {&square, 0, -128, -1, -1},
        {&square, -129, 0, -1, -1},      {&square, 0, 129, -1, -1},   {&wide, 0, 0, 128, 64},
        {&odd, 0, 0, 128, 129},          {&odd, -128, 128, 0, 1}, {&odd, 128, -128, -1, -1},     {&odd, 128, -127, 256, 256},
        {&square, INT_MAX, INT_MIN, -1, -1}, {&square, INT_MIN, INT_MAX, -1, -1},
    };
    for (const Query& q : queries) {
        SCOPED_TRACE(testing::Message() << q.field->width << "x" << q.field->depth << " at " << q.x << ", " << q.z);
        // The outside case is decided before sample is called, as it cannot take -1. Inside
        // samples are at least 1, so a wrong 0.0 cannot pass for one of them.
        const float expected = q.column < 0 ? 0.0f : sample(*q.field, q.column, q.row);
        EXPECT_EQ(terrainHeightAt(*q.field, q.x, q.z), expected);
    }
    EXPECT_EQ(terrainHeightAt(HeightField(), 0, 0), 0.0f);
    // One sample: gz = 1 - z, so the sample sits at z = 1.
    EXPECT_EQ(terrainHeightAt(numberedField(1, 1), 0, 1), 1.0f);
    // Here gz is 1, one past the only row, so the query is outside.
    EXPECT_EQ(terrainHeightAt(numberedField(1, 1), 0, 0), 0.0f);
}

}  // namespace
