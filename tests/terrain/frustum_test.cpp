// View frustum: the GLU matrices, the planes of their product and boxes inside, outside and
// straddling them.
#include "terrain/frustum.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// 90 degrees each way (aspect 1): the volume is |x| <= -z, |y| <= -z, 1 <= -z <= 100.
ViewParameters squareView() {
    ViewParameters view;
    view.fieldOfViewY = 90.0;
    view.aspect = 1.0;
    view.nearPlane = 1.0;
    view.farPlane = 100.0;
    return view;
}

AxisAlignedBox box(float minX, float minY, float minZ, float maxX, float maxY, float maxZ) {
    AxisAlignedBox result;
    result.minX = minX;
    result.minY = minY;
    result.minZ = minZ;
    result.maxX = maxX;
    result.maxY = maxY;
    result.maxZ = maxZ;
    return result;
}

const char* nameOf(BoxVisibility visibility) {
    switch (visibility) {
        case BoxVisibility::Outside: return "outside";
        case BoxVisibility::Straddling: return "straddling";
        case BoxVisibility::Inside: return "inside";
    }
    return "?";
}

TEST(FrustumMatrices, PerspectiveAndLookAtAreTheGluMatrices) {
    const Matrix4 projection = perspectiveMatrix(90.0, 2.0, 1.0, 100.0);
    const double expected[16] = {0.5, 0, 0, 0, 0, 1, 0, 0, 0, 0, -101.0 / 99.0, -1, 0, 0, -200.0 / 99.0, 0};
    for (int k = 0; k < 16; ++k) EXPECT_NEAR(projection.m[k], expected[k], 1e-12) << k;

    // Degenerate parameters leave gluPerspective's matrix untouched: the identity.
    const Matrix4 identity;
    for (const Matrix4& degenerate : {perspectiveMatrix(45, 0, 1, 10), perspectiveMatrix(0, 1, 1, 10),
                                      perspectiveMatrix(45, 1, 5, 5)}) {
        for (int k = 0; k < 16; ++k) EXPECT_EQ(degenerate.m[k], identity.m[k]);
    }

    // Looking along +x from (1, 2, 3): world +x becomes view -z, world +z view +x (the right),
    // y stays up.
    const Matrix4 view = lookAtMatrix(1, 2, 3, 11, 2, 3, 0, 1, 0);
    const double point[4] = {4, 5, 1, 1};   // 3 ahead, 3 up, 2 towards -z (to the left)
    double transformed[4] = {0, 0, 0, 0};
    for (int row = 0; row < 4; ++row) {
        for (int k = 0; k < 4; ++k) transformed[row] += view.at(row, k) * point[k];
    }
    EXPECT_NEAR(transformed[0], -2.0, 1e-12);
    EXPECT_NEAR(transformed[1], 3.0, 1e-12);
    EXPECT_NEAR(transformed[2], -3.0, 1e-12);
    EXPECT_NEAR(transformed[3], 1.0, 1e-12);
}

TEST(FrustumBoxes, InsideOutsideAndStraddling) {
    const Frustum frustum = viewFrustum(squareView());
    struct Case {
        const char* what;
        AxisAlignedBox box;
        BoxVisibility expected;
    };
    const Case cases[] = {
        {"well inside", box(-1, -1, -10, 1, 1, -5), BoxVisibility::Inside},
        {"behind the eye", box(-1, -1, 1, 1, 1, 5), BoxVisibility::Outside},
        {"beyond the far plane", box(-1, -1, -200, 1, 1, -150), BoxVisibility::Outside},
        {"left of the left plane", box(-30, -1, -10, -20, 1, -5), BoxVisibility::Outside},
        {"above the top plane", box(-1, 20, -10, 1, 30, -5), BoxVisibility::Outside},
        {"across the near plane", box(-0.5f, -0.5f, -2, 0.5f, 0.5f, 0), BoxVisibility::Straddling},
        {"across the far plane", box(-1, -1, -120, 1, 1, -90), BoxVisibility::Straddling},
        {"across the left plane", box(-12, -1, -10, -8, 1, -10), BoxVisibility::Straddling},
        {"around the whole frustum", box(-500, -500, -500, 500, 500, 500), BoxVisibility::Straddling},
        // Past the edge where the left and far planes meet, yet on the inner side of each plane
        // alone: kept, the test errs towards drawing.
        {"past the left-far edge", box(-110, -1, -110, -100.5f, 1, -99.8f), BoxVisibility::Straddling},
        // Within the margin of a plane is not enough to be culled; beyond it is.
        {"0.005 beyond the far plane", box(-1, -1, -101, 1, 1, -100.005f), BoxVisibility::Straddling},
        {"0.02 beyond the far plane", box(-1, -1, -101, 1, 1, -100.02f), BoxVisibility::Outside},
        {"a flat box on the floor ahead", box(-3, -2, -50, 3, -2, -10), BoxVisibility::Inside},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(nameOf(classifyBox(frustum, c.box)), nameOf(c.expected)) << c.what;
    }
}

TEST(FrustumBoxes, TurnedViewFollowsTheLookAt) {
    // The frame's view: target ten direction lengths ahead, here along +x from (100, 5, -40).
    ViewParameters view = squareView();
    view.eyeX = 100;
    view.eyeY = 5;
    view.eyeZ = -40;
    view.targetX = 110;
    view.targetY = 5;
    view.targetZ = -40;
    const Frustum frustum = viewFrustum(view);
    EXPECT_EQ(classifyBox(frustum, box(120, 0, -42, 130, 10, -38)), BoxVisibility::Inside);
    EXPECT_EQ(classifyBox(frustum, box(90, 0, -42, 95, 10, -38)), BoxVisibility::Outside);      // behind
    EXPECT_EQ(classifyBox(frustum, box(101, 0, -10, 110, 10, -5)), BoxVisibility::Outside);     // far to the right
    EXPECT_EQ(classifyBox(frustum, box(110, 0, -60, 112, 10, -50)), BoxVisibility::Straddling); // across the left plane
}

TEST(FrustumBoxes, DegenerateViewsCullNothingInFront) {
    const AxisAlignedBox ahead = box(-1, -1, -10, 1, 1, -5);
    const AxisAlignedBox below = box(-1, -50, -1, 1, -40, 1);
    // The eye on its target: no plane at all.
    ViewParameters onTarget = squareView();
    onTarget.targetZ = 0;
    EXPECT_NE(classifyBox(viewFrustum(onTarget), ahead), BoxVisibility::Outside);
    EXPECT_NE(classifyBox(viewFrustum(onTarget), below), BoxVisibility::Outside);
    // Looking straight down the up vector: the side planes vanish, near and far remain.
    ViewParameters down = squareView();
    down.targetY = -10;
    down.targetZ = 0;
    EXPECT_NE(classifyBox(viewFrustum(down), below), BoxVisibility::Outside);
    EXPECT_EQ(classifyBox(viewFrustum(down), box(-1, 5, -1, 1, 10, 1)), BoxVisibility::Outside);
}

}  // namespace
