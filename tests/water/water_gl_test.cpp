// The water's GL side in an offscreen context: what drawWater sends (read back in feedback
// mode) and the state it leaves.
#include "water/water_gl.h"

#include "support/offscreen_gl.h"
#include "support/scratch_directory.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

class WaterGl : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_OFFSCREEN_GL(gl_);
        // Everything the sheet covers maps inside the clip volume, to window x, y in 0..2000.
        glViewport(0, 0, 2000, 2000);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-100, 100, -100, 100, -100, 100);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }
    test_support::OffscreenGl gl_;
};

// Feedback of GL_3D_COLOR_TEXTURE: x, y, z, r, g, b, a, s, t, r, q per vertex.
constexpr int kFloatsPerVertex = 11;

TEST_F(WaterGl, DrawsEveryCellUnlitUnculledWithTheTableVertices) {
    auto water = std::make_unique<WaterSurface>();
    resetWater(*water);
    animateWater(*water);

    // Lit, culled and coloured before the draw: lighting would change the colour fed back, and
    // culling would drop the triangles facing away.
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_FRONT_AND_BACK);
    glEnable(GL_BLEND);
    glColor4f(0.25f, 0.5f, 0.75f, 1.0f);

    std::vector<GLfloat> feedback(8000 * (2 + 3 * kFloatsPerVertex));
    glFeedbackBuffer(GLsizei(feedback.size()), GL_3D_COLOR_TEXTURE, feedback.data());
    glRenderMode(GL_FEEDBACK);
    drawWater(*water);
    const GLint used = glRenderMode(GL_RENDER);
    glCullFace(GL_BACK);

    ASSERT_GT(used, 0);
    int triangles = 0;
    for (GLint at = 0; at < used;) {
        ASSERT_EQ(feedback[at], GLfloat(GL_POLYGON_TOKEN)) << "at " << at;
        ASSERT_EQ(feedback[at + 1], 3.0f);
        for (int vertex = 0; vertex < 3; ++vertex) {
            const GLfloat* v = &feedback[at + 2 + vertex * kFloatsPerVertex];
            ASSERT_FLOAT_EQ(v[3], 0.25f);
            ASSERT_FLOAT_EQ(v[4], 0.5f);
            ASSERT_FLOAT_EQ(v[5], 0.75f);
        }
        at += 2 + 3 * kFloatsPerVertex;
        ++triangles;
    }
    EXPECT_EQ(triangles, 63 * 63 * 2);

    // The first cell's first triangle, back in the water's frame: world = window / 10 - 100.
    WaterVertex cell[6];
    waterCellVertices(*water, 0, 0, cell);
    for (int vertex = 0; vertex < 3; ++vertex) {
        SCOPED_TRACE(vertex);
        const GLfloat* v = &feedback[2 + vertex * kFloatsPerVertex];
        EXPECT_NEAR(v[0] / 10 - 100, cell[vertex].x - 68, 1e-3);
        EXPECT_NEAR(v[1] / 10 - 100, cell[vertex].y + 10, 1e-3);
        EXPECT_FLOAT_EQ(v[7], cell[vertex].s);
        EXPECT_FLOAT_EQ(v[8], cell[vertex].t);
    }

    // Left behind: the texture bound (0: no file was loaded), lighting and culling on, blending
    // off, and the model-view matrix as it was (the identity).
    GLint bound = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, 0);
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    GLfloat modelView[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, modelView);
    for (int k = 0; k < 16; ++k) EXPECT_EQ(modelView[k], k % 5 == 0 ? 1.0f : 0.0f) << k;
}

// A named map's sheet: the vertices mapWaterVertices gives for the eye, raised to the level, from
// a vertex array whose client state is left as it was found.
TEST_F(WaterGl, MapSheetDrawsItsVerticesAndKeepsTheArrayState) {
    auto water = std::make_unique<WaterSurface>();
    resetWater(*water);
    animateWater(*water);
    // A 129 x 129 map (-64..64 in x and z) rescaled to 0..40: the level at 10.
    const WaterPlacement placement = fittedWaterPlacement(129, 129, 0.0f, 40.0f, 0.25f);
    glEnableClientState(GL_COLOR_ARRAY);   // someone else's array, off once the sheet is drawn
    glDisableClientState(GL_COLOR_ARRAY);

    std::vector<GLfloat> feedback(40000 * (2 + 3 * kFloatsPerVertex));
    glFeedbackBuffer(GLsizei(feedback.size()), GL_3D_COLOR_TEXTURE, feedback.data());
    glRenderMode(GL_FEEDBACK);
    drawWater(*water, placement, 30.0f, -50.0f);
    const GLint used = glRenderMode(GL_RENDER);

    std::vector<WaterVertex> expected;
    mapWaterVertices(placement, water->phases[0][0], 30.0f, -50.0f, expected);
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(water->mapVertices.size(), expected.size());
    ASSERT_EQ(used, GLint(expected.size() / 3 * (2 + 3 * kFloatsPerVertex)));
    for (size_t k = 0; k < expected.size(); ++k) {
        const GLfloat* v = &feedback[(k / 3) * (2 + 3 * kFloatsPerVertex) + 2 + (k % 3) * kFloatsPerVertex];
        ASSERT_NEAR(v[0] / 10 - 100, expected[k].x, 1e-3) << k;
        ASSERT_NEAR(v[1] / 10 - 100, expected[k].y + 10, 1e-3) << k;
        ASSERT_FLOAT_EQ(v[7], expected[k].s) << k;
        ASSERT_FLOAT_EQ(v[8], expected[k].t) << k;
    }
    EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
    EXPECT_FALSE(glIsEnabled(GL_COLOR_ARRAY));
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    GLfloat modelView[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, modelView);
    for (int k = 0; k < 16; ++k) EXPECT_EQ(modelView[k], k % 5 == 0 ? 1.0f : 0.0f) << k;
}

TEST_F(WaterGl, WithoutTheTextureFileTheGridIsStillAnimated) {
    // A working directory with no textures/ folder: the load fails, the name stays.
    auto water = std::make_unique<WaterSurface>();
    water->phases[5][5] = 1.0f;
    {
        test_support::ScratchDirectory scratch;
        initWater(*water, "textures/");
    }
    EXPECT_EQ(water->texture, 0u);
    EXPECT_EQ(water->amplitude, 2.0f);
    EXPECT_EQ(water->phases[5][5], 0.0f);
    animateWater(*water);
    EXPECT_NEAR(water->heights[32][36], -1.9134f, 5e-5f);
    WaterVertex cell[6];
    waterCellVertices(*water, 32, 35, cell);
    EXPECT_EQ(cell[3].y, water->heights[32][36]);
}

}  // namespace
