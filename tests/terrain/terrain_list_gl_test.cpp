// The terrain list in an offscreen context: calling it sends the mesh's strips, binds the texture
// it was built with, and turns colour material on only for a field with colours and normals.
#include "terrain/terrain_list.h"

#include "support/offscreen_gl.h"
#include "terrain/terrain_mesh.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class TerrainListGl : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_OFFSCREEN_GL(gl_);
        // The whole field maps inside the clip volume (y is the height), to window x, y in 0..2000.
        glViewport(0, 0, 2000, 2000);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-10, 10, -10, 10, -10, 10);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }
    test_support::OffscreenGl gl_;
};

HeightField smallField(bool withColoursAndNormals) {
    HeightField field;
    field.width = 4;
    field.depth = 3;
    field.heights = {0, 1, 2, 3, 1, 2, 3, 4, 2, 3, 4, 5};
    if (withColoursAndNormals) {
        field.colours.assign(12 * 3, 0.5f);
        field.normals.assign(12, Vec3(0, 1, 0));
    }
    return field;
}

// Triangles of non-zero area sent by calling list, counted in feedback mode (culling off, so none
// are dropped). A driver may join the strips of a list with degenerate triangles, which show no area.
int trianglesOf(GLuint list) {
    std::vector<GLfloat> feedback(4096);
    glFeedbackBuffer(GLsizei(feedback.size()), GL_3D, feedback.data());
    glRenderMode(GL_FEEDBACK);
    glCallList(list);
    const GLint used = glRenderMode(GL_RENDER);
    int triangles = 0;
    for (GLint at = 0; at < used; at += 2 + 3 * 3) {
        EXPECT_EQ(feedback[at], GLfloat(GL_POLYGON_TOKEN));
        EXPECT_EQ(feedback[at + 1], 3.0f);
        const GLfloat* a = &feedback[at + 2];
        const GLfloat* b = a + 3;
        const GLfloat* c = b + 3;
        const float area = (b[0] - a[0]) * (c[1] - a[1]) - (c[0] - a[0]) * (b[1] - a[1]);
        if (area != 0.0f) ++triangles;
    }
    return triangles;
}

TEST_F(TerrainListGl, SendsTheStripsAndBindsItsTexture) {
    GLuint textures[2];
    glGenTextures(2, textures);
    const HeightField field = smallField(false);
    testing::internal::CaptureStdout();
    const GLuint list = buildTerrainList(field, textures[1], 0, 0, 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              std::to_string(buildTerrainMesh(field, 0, 0, 0).triangleCounter) + " triangles created\n");
    ASSERT_NE(list, 0u);

    glBindTexture(GL_TEXTURE_2D, textures[0]);
    EXPECT_EQ(trianglesOf(list), (3 - 1) * (2 * 4 - 2));
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, GLint(textures[1]));
    EXPECT_FALSE(glIsEnabled(GL_COLOR_MATERIAL));

    testing::internal::CaptureStdout();
    const GLuint coloured = buildTerrainList(smallField(true), textures[0], 0, 0, 0);
    testing::internal::GetCapturedStdout();
    glCallList(coloured);
    EXPECT_TRUE(glIsEnabled(GL_COLOR_MATERIAL));
    glDisable(GL_COLOR_MATERIAL);
}

}  // namespace
