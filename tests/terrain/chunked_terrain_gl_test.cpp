// The chunked terrain drawn in an offscreen GL context: the matrices against GLU's own, the
// leaves' picture against the single list's, no crack between nodes of different levels (morphed
// or not), and the tint and GL state the draw leaves.
#include "terrain/chunked_terrain_gl.h"
#include "terrain/terrain_light.h"

#include "support/offscreen_gl.h"
#include "support/offscreen_framebuffer.h"
#include "terrain/normals.h"
#include "terrain/terrain_mesh.h"

#include <GL/gl.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

constexpr int kSide = 192;   // framebuffer pixels each way

HeightField roughField(int width, int depth, float amplitude, bool withColours) {
    HeightField field;
    field.width = width;
    field.depth = depth;
    uint32_t state = 777u;
    auto next = [&state]() {
        state = state * 1664525u + 1013904223u;
        return float(state >> 8) / float(1u << 24);
    };
    for (int i = 0; i < width * depth; ++i) field.heights.push_back(amplitude * next());
    if (withColours) {
        for (int i = 0; i < 3 * width * depth; ++i) field.colours.push_back(0.5f + 0.5f * next());
    }
    field.normals.resize(size_t(width) * size_t(depth));
    computeVertexNormals(field);
    return field;
}

// A selection of the given nodes with their arrays (kept in store), every edge's skirt but the
// map border's drawn.
ChunkSelection selectionOf(const ChunkedTerrain& terrain, const std::vector<int>& nodes, std::vector<ChunkVertices>& store,
                           bool skirts) {
    store.assign(nodes.size(), ChunkVertices());
    ChunkSelection selection;
    for (size_t k = 0; k < nodes.size(); ++k) {
        chunkVertices(terrain, nodes[k], store[k]);
        ChunkDraw draw;
        draw.node = nodes[k];
        draw.vertices = &store[k];
        const ChunkNode& node = terrain.nodes[size_t(nodes[k])];
        if (skirts) {
            if (node.firstColumn > 0) draw.skirtEdges |= 1u << kEdgeFirstColumn;
            if (node.lastColumn < terrain.width - 1) draw.skirtEdges |= 1u << kEdgeLastColumn;
            if (node.firstRow > 0) draw.skirtEdges |= 1u << kEdgeFirstRow;
            if (node.lastRow < terrain.depth - 1) draw.skirtEdges |= 1u << kEdgeLastRow;
        }
        selection.draws.push_back(draw);
    }
    return selection;
}

std::vector<int> leavesOf(const ChunkedTerrain& terrain) {
    std::vector<int> leaves;
    for (int k = 0; k < terrain.levelColumns[0] * terrain.levelRows[0]; ++k) leaves.push_back(k);
    return leaves;
}

class ChunkedTerrainGl : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_OFFSCREEN_GL(gl_);
        ASSERT_TRUE(bindOffscreenFramebuffer(kSide, kSide));
        glViewport(0, 0, kSide, kSide);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_CULL_FACE);
    }

    // The frame's projection and view: gluPerspective and gluLookAt rebuilt by frustum.h.
    static void setView(const ViewParameters& view) {
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixd(perspectiveMatrix(view.fieldOfViewY, view.aspect, view.nearPlane, view.farPlane).m);
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixd(lookAtMatrix(view.eyeX, view.eyeY, view.eyeZ, view.targetX, view.targetY, view.targetZ, view.upX,
                                   view.upY, view.upZ)
                          .m);
    }

    static ViewParameters lookingDown(double x, double y, double z, double pitch, double yaw) {
        ViewParameters view;
        view.eyeX = x;
        view.eyeY = y;
        view.eyeZ = z;
        view.targetX = x + 10 * std::sin(yaw) * std::cos(pitch);
        view.targetY = y - 10 * std::sin(pitch);
        view.targetZ = z - 10 * std::cos(yaw) * std::cos(pitch);
        view.aspect = 1.0;
        return view;
    }

    static std::vector<uint8_t> readPixels() {
        std::vector<uint8_t> pixels(size_t(kSide) * kSide * 4);
        glReadPixels(0, 0, kSide, kSide, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }

    test_support::OffscreenGl gl_;
};

TEST_F(ChunkedTerrainGl, MatricesAreTheOnesGluBuilds) {
    void* glu = dlopen("libGLU.so.1", RTLD_NOW | RTLD_LOCAL);
    if (glu == nullptr) GTEST_SKIP() << "libGLU.so.1 cannot be loaded";
    using Perspective = void (*)(GLdouble, GLdouble, GLdouble, GLdouble);
    using LookAt = void (*)(GLdouble, GLdouble, GLdouble, GLdouble, GLdouble, GLdouble, GLdouble, GLdouble, GLdouble);
    const auto gluPerspective = reinterpret_cast<Perspective>(dlsym(glu, "gluPerspective"));
    const auto gluLookAt = reinterpret_cast<LookAt>(dlsym(glu, "gluLookAt"));
    ASSERT_TRUE(gluPerspective && gluLookAt);

    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45.0, 640.0 / 480.0, 0.1, 5795.0);
    GLdouble projection[16];
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    const Matrix4 ours = perspectiveMatrix(45.0, 640.0 / 480.0, 0.1, 5795.0);
    for (int k = 0; k < 16; ++k) EXPECT_NEAR(ours.m[k], projection[k], 1e-6 * (1 + std::fabs(projection[k]))) << k;

    // The frame's look-at, turned and pitched, from a point far from the origin.
    const double eye[3] = {-1500.25, 42.5, 980.0}, direction[3] = {0.3, -0.5, -0.8};
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(eye[0], eye[1], eye[2], eye[0] + 10 * direction[0], eye[1] + 10 * direction[1], eye[2] + 10 * direction[2],
              0, 1, 0);
    GLdouble modelView[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, modelView);
    const Matrix4 view = lookAtMatrix(eye[0], eye[1], eye[2], eye[0] + 10 * direction[0], eye[1] + 10 * direction[1],
                                      eye[2] + 10 * direction[2], 0, 1, 0);
    // gluLookAt works in single precision: 1e-7 of the eye's distance from the origin.
    for (int k = 0; k < 16; ++k) EXPECT_NEAR(view.m[k], modelView[k], 2e-3) << k;
}

// All chunks at level 0 give the single list's picture, pixel for pixel, lit, textured and with
// colour material, and draw the list's number of triangles.
TEST_F(ChunkedTerrainGl, LeavesDrawTheSingleListsPicture) {
    const HeightField field = roughField(37, 29, 6.0f, true);
    ChunkedTerrain terrain;
    ASSERT_EQ(buildChunkedTerrain(field, 0, 0, 0, terrain, 8), ChunkedTerrainStatus::Ok);

    setUpTerrainLight();
    glEnable(GL_TEXTURE_2D);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    std::vector<uint8_t> texels(16 * 16 * 3);
    for (size_t k = 0; k < texels.size(); ++k) texels[k] = uint8_t((k * 37) % 256);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 16, 16, 0, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
    glBindTexture(GL_TEXTURE_2D, 0);

    const ViewParameters view = lookingDown(0, 30, 25, 0.9, 0.2);
    setView(view);

    // The single list's calls (terrain_list.cpp), compiled from the same mesh.
    const TerrainMesh mesh = buildTerrainMesh(field, 0, 0, 0);
    const GLuint list = glGenLists(1);
    glNewList(list, GL_COMPILE);
    glColor3f(1.0f, 1.0f, 1.0f);
    glColorMaterial(GL_FRONT, GL_DIFFUSE);
    glEnable(GL_COLOR_MATERIAL);
    glBindTexture(GL_TEXTURE_2D, texture);
    for (int strip = 0; strip < mesh.stripCount; ++strip) {
        glBegin(GL_TRIANGLE_STRIP);
        for (int k = 0; k < mesh.verticesPerStrip; ++k) {
            const TerrainVertex& v = mesh.vertices[size_t(strip * mesh.verticesPerStrip + k)];
            glColor3f(v.red, v.green, v.blue);
            glNormal3f(v.normal.x, v.normal.y, v.normal.z);
            glTexCoord2f(v.s, v.t);
            glVertex3f(v.x, v.y, v.z);
        }
        glEnd();
    }
    glEndList();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glCallList(list);
    const std::vector<uint8_t> single = readPixels();

    glDisable(GL_COLOR_MATERIAL);
    glBindTexture(GL_TEXTURE_2D, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    std::vector<ChunkVertices> arrays;
    const ChunkSelection selection = selectionOf(terrain, leavesOf(terrain), arrays, false);
    const ChunkDrawStatistics statistics = drawChunkedTerrain(terrain, selection, texture);
    const std::vector<uint8_t> chunked = readPixels();

    size_t terrainPixels = 0, different = 0;
    for (size_t k = 0; k < single.size(); k += 4) {
        if (single[k] != 0 || single[k + 1] != 0 || single[k + 2] != 0) ++terrainPixels;
        if (single[k] != chunked[k] || single[k + 1] != chunked[k + 1] || single[k + 2] != chunked[k + 2]) ++different;
    }
    EXPECT_GT(terrainPixels, single.size() / 4 / 2);
    EXPECT_EQ(different, 0u);
    EXPECT_EQ(statistics.triangles, int64_t(mesh.stripCount) * (mesh.verticesPerStrip - 2));
    EXPECT_EQ(statistics.chunks, int(leavesOf(terrain).size()));

    // What the draw leaves: colour material on (recorded in the list too), the texture bound,
    // no client array enabled, white.
    EXPECT_TRUE(glIsEnabled(GL_COLOR_MATERIAL));
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(GLuint(bound), texture);
    for (GLenum array : {GL_VERTEX_ARRAY, GL_NORMAL_ARRAY, GL_COLOR_ARRAY, GL_TEXTURE_COORD_ARRAY}) {
        EXPECT_FALSE(glIsEnabled(array)) << array;
    }
    GLfloat colour[4];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_EQ(colour[0], 1.0f);
    EXPECT_EQ(colour[1], 1.0f);
    EXPECT_EQ(colour[2], 1.0f);
}

// Hills with neighbouring nodes of levels 0, 1 and 2, looked at from above across many node
// borders, against a clear colour the terrain never has: with the skirts no pixel of it shows,
// each node at its own surface or morphed to its parent's; without them it does, so the views do
// look into the cracks.
TEST_F(ChunkedTerrainGl, NoCrackBetweenNodesOfDifferentLevelsMorphedOrNot) {
    // Smooth hills: steep views look through a crack into the ground (all back faces) rather than
    // out of it onto more terrain, so a crack shows the clear colour.
    HeightField field = roughField(97, 97, 0.0f, false);
    for (int row = 0; row < 97; ++row) {
        for (int column = 0; column < 97; ++column) {
            field.heights[size_t(row * 97 + column)] += float(12.0 + 6.0 * std::sin(0.3 * column) * std::sin(0.3 * row));
        }
    }
    ChunkedTerrain terrain;
    ASSERT_EQ(buildChunkedTerrain(field, 0, 0, 0, terrain, 8), ChunkedTerrainStatus::Ok);
    ASSERT_EQ(terrain.levelColumns[2], 3);
    // Level-2 nodes in a checkerboard; the others as two level-1 quarters and two of leaves.
    std::vector<int> nodes;
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            const int index = terrain.levelFirstNode[2] + row * 3 + column;
            if ((row + column) % 2 == 0) {
                nodes.push_back(index);
                continue;
            }
            for (int quarter = 0; quarter < 4; ++quarter) {
                const int child = terrain.nodes[size_t(index)].children[size_t(quarter)];
                if (quarter == 0 || quarter == 3) {
                    nodes.push_back(child);
                } else {
                    for (int leaf : terrain.nodes[size_t(child)].children) nodes.push_back(leaf);
                }
            }
        }
    }
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glClearColor(1.0f, 0.0f, 1.0f, 1.0f);

    // Inside the map, low enough that the map's own edges stay out of view.
    const ViewParameters views[] = {lookingDown(0, 45, 0, 1.5, 0.0), lookingDown(-6, 40, 8, 1.1, 0.6),
                                    lookingDown(10, 42, -5, 1.2, 3.5)};
    const double pixelsPerUnit = errorPixelsPerUnit(LevelOfDetailParameters());
    for (const ViewParameters& view : views) {
        for (const bool morphed : {false, true}) {
            SCOPED_TRACE(testing::Message() << "eye " << view.eyeX << ", " << view.eyeY << ", " << view.eyeZ
                                            << (morphed ? ", morphed to the parents" : ""));
            setView(view);
            auto clearPixels = [&](bool withSkirts) {
                std::vector<ChunkVertices> arrays;
                const ChunkSelection selection = selectionOf(terrain, nodes, arrays, withSkirts);
                if (morphed) {
                    for (const ChunkDraw& draw : selection.draws)
                        morphChunk(terrain, draw.node, *draw.vertices, view.eyeX, view.eyeY, view.eyeZ, pixelsPerUnit, 1e12);
                }
                glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
                drawChunkedTerrain(terrain, selection, 0);
                const std::vector<uint8_t> pixels = readPixels();
                size_t count = 0;
                for (size_t k = 0; k < pixels.size(); k += 4) {
                    if (pixels[k] == 255 && pixels[k + 1] == 0 && pixels[k + 2] == 255) ++count;
                }
                return count;
            };
            EXPECT_GT(clearPixels(false), 0u);
            EXPECT_EQ(clearPixels(true), 0u);
        }
    }
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
}

TEST_F(ChunkedTerrainGl, TintShowsEachNodesLevel) {
    HeightField field = roughField(33, 9, 0.0f, false);   // flat
    ChunkedTerrain terrain;
    ASSERT_EQ(buildChunkedTerrain(field, 0, 0, 0, terrain, 8), ChunkedTerrainStatus::Ok);
    ASSERT_EQ(terrain.levelColumns[0], 4);
    ASSERT_EQ(terrain.levelColumns[1], 2);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    // Straight down: the west level-1 node (x < -0.5) on the left half, two leaves on the right.
    ViewParameters view = lookingDown(-0.5, 24, 0, 1.5707, 0.0);
    setView(view);
    std::vector<ChunkVertices> arrays;
    const ChunkSelection selection = selectionOf(terrain, {terrain.levelFirstNode[1], 2, 3}, arrays, true);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    drawChunkedTerrain(terrain, selection, 0, true);
    const std::vector<uint8_t> pixels = readPixels();
    for (int half = 0; half < 2; ++half) {
        const int level = half == 0 ? 1 : 0;
        const size_t at = (size_t(kSide / 2) * kSide + size_t(half == 0 ? kSide / 4 : 3 * kSide / 4)) * 4;
        for (int n = 0; n < 3; ++n) EXPECT_NEAR(pixels[at + size_t(n)], kLevelTints[level][n] * 255.0f, 1.0f) << half;
    }
    // The tint's colour material is switched off again: this field has no colours.
    EXPECT_FALSE(glIsEnabled(GL_COLOR_MATERIAL));
}

}  // namespace
