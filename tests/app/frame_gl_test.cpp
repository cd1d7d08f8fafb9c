// Reshape and the overlay's projection in an offscreen context: the viewport and perspective a
// reshape sets, and that the overlay maps its coordinates to window pixels from the top-left
// corner and leaves both matrices and the matrix mode as it found them.
#include "app/frame.h"
#include "app/viewer.h"

#include "support/offscreen_gl.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <array>

namespace {

using Matrix = std::array<GLfloat, 16>;

Matrix current(GLenum which) {
    Matrix m;
    glGetFloatv(which, m.data());
    return m;
}

// Window pixel (x from the left, y from the bottom) of a point under the current matrices.
std::array<double, 2> toWindow(double x, double y) {
    const Matrix p = current(GL_PROJECTION_MATRIX), m = current(GL_MODELVIEW_MATRIX);
    GLdouble projection[16], modelView[16];
    for (int k = 0; k < 16; ++k) {
        projection[k] = p[k];
        modelView[k] = m[k];
    }
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    GLdouble wx, wy, wz;
    gluProject(x, y, 0, modelView, projection, viewport, &wx, &wy, &wz);
    return {wx, wy};
}

class FrameGl : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_OFFSCREEN_GL(gl_);
    }
    test_support::OffscreenGl gl_;
};

TEST_F(FrameGl, ReshapeSetsViewportAndPerspective) {
    Viewer viewer;
    reshape(viewer, 800, 0);
    EXPECT_EQ(viewer.windowSize.width, 800);
    EXPECT_EQ(viewer.windowSize.height, 1);
    EXPECT_EQ(viewer.windowSize.aspectRatio, 800.0f);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 800);
    EXPECT_EQ(viewport[3], 1);

    reshape(viewer, 640, 480);
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 640);
    EXPECT_EQ(viewport[3], 480);
    // gluPerspective(45, 4/3, 0.1, 1000): m[5] = cot(22.5 degrees), m[0] = m[5] / aspect.
    const Matrix p = current(GL_PROJECTION_MATRIX);
    EXPECT_NEAR(p[5], 2.4142135, 1e-5);
    EXPECT_NEAR(p[0], 2.4142135 / (640.0 / 480.0), 1e-5);
    EXPECT_NEAR(p[10], -(1000 + 0.1) / (1000 - 0.1), 1e-5);
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
}

TEST_F(FrameGl, OverlayCoordinatesAndRestore) {
    Viewer viewer;
    reshape(viewer, 640, 480);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(-68, 10, -68);   // any frame view
    const Matrix projectionBefore = current(GL_PROJECTION_MATRIX);
    const Matrix modelViewBefore = current(GL_MODELVIEW_MATRIX);
    GLint projectionDepth = 0, modelViewDepth = 0;
    glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &projectionDepth);
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &modelViewDepth);

    beginOverlay(viewer.windowSize.width, viewer.windowSize.height);
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
    // The overlay draws under an identity model-view matrix of its own.
    const Matrix identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    EXPECT_EQ(current(GL_MODELVIEW_MATRIX), identity);
    // Overlay (30, 15) is 30 pixels from the left and 15 from the top of a 480-pixel window.
    const auto title = toWindow(30, 15);
    EXPECT_NEAR(title[0], 30, 1e-3);
    EXPECT_NEAR(title[1], 480 - 15, 1e-3);
    const auto corner = toWindow(640, 480);
    EXPECT_NEAR(corner[0], 640, 1e-3);
    EXPECT_NEAR(corner[1], 0, 1e-3);
    endOverlay();

    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
    EXPECT_EQ(current(GL_PROJECTION_MATRIX), projectionBefore);
    EXPECT_EQ(current(GL_MODELVIEW_MATRIX), modelViewBefore);
    GLint depthAfter = 0;
    glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &depthAfter);
    EXPECT_EQ(depthAfter, projectionDepth);
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depthAfter);
    EXPECT_EQ(depthAfter, modelViewDepth);
}

TEST_F(FrameGl, OverlayFollowsTheStoredSizeNotTheWindow) {
    // A stored height of 360 in a 480-pixel viewport: overlay rows are scaled by 480 / 360, so
    // the title's baseline sits 20 pixels below the top.
    Viewer viewer;
    reshape(viewer, 640, 480);
    beginOverlay(viewer.windowSize.width, 360);
    const auto title = toWindow(30, 15);
    EXPECT_NEAR(title[1], 480 - 20, 1e-3);
    endOverlay();
}

}  // namespace
