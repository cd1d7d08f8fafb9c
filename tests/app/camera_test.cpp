// Camera: arrow-key press and release tables, the fly and walk ground rules, turning, the
// mouse drag with its pitch clamp, and the right-button mode toggle.
#include "app/camera.h"

#include "terrain/terrain_mesh.h"

#include <GL/freeglut_std.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// A 256 x 256 field whose height rises by 0.5 per column and 0.25 per row, so that neighbouring
// ground positions have different heights.
HeightField slopedField() {
    HeightField field;
    field.width = 256;
    field.depth = 256;
    for (int row = 0; row < 256; ++row) {
        for (int column = 0; column < 256; ++column) field.heights.push_back(0.5f * float(column) + 0.25f * float(row));
    }
    return field;
}

HeightField flatField(float height) {
    HeightField field;
    field.width = 16;
    field.depth = 16;
    field.heights.assign(256, height);
    return field;
}

// The toolkit's button events, decoded as the callbacks decode them.
void mouseButton(Camera& camera, int glutButton, int glutState, int x, int y) {
    mouseButton(camera, decodeMouseButton(glutButton), isButtonPress(glutState), x, y);
}

// A drag with the left button from (0, 0) to (dx, dy), released.
void drag(Camera& camera, int dx, int dy) {
    mouseButton(camera, GLUT_LEFT_BUTTON, GLUT_DOWN, 0, 0);
    mouseMotion(camera, dx, dy);
    mouseButton(camera, GLUT_LEFT_BUTTON, GLUT_UP, dx, dy);
}

TEST(ArrowKeys, PressesSetAndReleasesStopOnlyTheirOwnSense) {
    struct Step {
        bool press;
        int key;
        float turnRate, moveSpeed;  // after the step
    };
    struct Sequence {
        const char* name;
        std::vector<Step> steps;
    };
    const std::vector<Sequence> sequences = {
        {"up, down, release up, release down",
         {{true, GLUT_KEY_UP, 0, 1}, {true, GLUT_KEY_DOWN, 0, -1}, {false, GLUT_KEY_UP, 0, -1}, {false, GLUT_KEY_DOWN, 0, 0}}},
        {"left, right, release left, release right",
         {{true, GLUT_KEY_LEFT, -0.005f, 0}, {true, GLUT_KEY_RIGHT, 0.005f, 0}, {false, GLUT_KEY_LEFT, 0.005f, 0},
          {false, GLUT_KEY_RIGHT, 0, 0}}},
        {"pressing again does not accumulate",
         {{true, GLUT_KEY_RIGHT, 0.005f, 0}, {true, GLUT_KEY_RIGHT, 0.005f, 0}, {true, GLUT_KEY_UP, 0.005f, 1},
          {true, GLUT_KEY_UP, 0.005f, 1}}},
        {"other keys are ignored",
         {{true, GLUT_KEY_UP, 0, 1}, {true, GLUT_KEY_F1, 0, 1}, {false, GLUT_KEY_F1, 0, 1}, {false, GLUT_KEY_PAGE_UP, 0, 1},
          {false, GLUT_KEY_LEFT, 0, 1}}},
    };
    for (const Sequence& sequence : sequences) {
        Camera camera;
        for (size_t k = 0; k < sequence.steps.size(); ++k) {
            const Step& step = sequence.steps[k];
            if (step.press) {
                arrowKeyDown(camera, decodeSpecialKey(step.key));
            } else {
                arrowKeyUp(camera, decodeSpecialKey(step.key));
            }
            SCOPED_TRACE(testing::Message() << sequence.name << ", step " << k);
            EXPECT_EQ(camera.turnRate, step.turnRate);
            EXPECT_EQ(camera.moveSpeed, step.moveSpeed);
        }
    }
}

TEST(MoveCamera, WalkSetsTheEyeExactlyAboveTheGroundWhateverThePitch) {
    const HeightField field = slopedField();
    for (int pitchPixels : {1500, -1500, 0}) {
        Camera camera;
        camera.cameraMode = CameraMode::Walk;
        drag(camera, 200, pitchPixels);
        for (int step = 0; step < 20; ++step) {
            moveCamera(camera, field, 1.0f);
            const float ground = terrainHeightAt(field, int(camera.eyeX), int(camera.eyeZ)) + 1.75f;
            ASSERT_EQ(camera.eyeY, ground) << "pitch pixels " << pitchPixels << ", step " << step;
        }
    }
}

TEST(MoveCamera, FlyClimbsFreelyButNeverBelowEyeHeight) {
    const HeightField field = flatField(10.0f);
    Camera camera;
    camera.eyeX = 0.0f;
    camera.eyeZ = 0.0f;
    // Level flight over ground at 10: raised to 11.75 on the first move.
    moveCamera(camera, field, 1.0f);
    EXPECT_EQ(camera.eyeY, 11.75f);
    // Looking up while moving forward climbs, step after step, beyond any ground rule.
    drag(camera, 0, -500);
    ASSERT_GT(camera.dirY, 0.4f);
    float previous = camera.eyeY;
    for (int step = 0; step < 100; ++step) {
        moveCamera(camera, field, 1.0f);
        EXPECT_GT(camera.eyeY, previous);
        previous = camera.eyeY;
    }
    EXPECT_GT(camera.eyeY, 50.0f);
    // Outside the terrain the ground is 0: diving ends at exactly 1.75.
    drag(camera, 0, 2000);
    for (int step = 0; step < 200; ++step) moveCamera(camera, field, 1.0f);
    EXPECT_EQ(terrainHeightAt(field, int(camera.eyeX), int(camera.eyeZ)), 0.0f);
    EXPECT_EQ(camera.eyeY, 1.75f);
}

TEST(MoveCamera, LooksTheGroundUpAtTheTruncatedEyePosition) {
    const HeightField field = slopedField();
    struct Truncation {
        float eyeX;
        int groundX;
    };
    for (const Truncation t : {Truncation{-0.9f, 0}, Truncation{2.9f, 2}, Truncation{-3.5f, -3}}) {
        Camera camera;
        camera.cameraMode = CameraMode::Walk;
        camera.eyeX = t.eyeX;
        moveCamera(camera, field, 1.0f);  // along -z: eyeZ from 5 to 4
        ASSERT_EQ(camera.eyeZ, 4.0f);
        EXPECT_EQ(camera.eyeY, terrainHeightAt(field, t.groundX, 4) + 1.75f) << t.eyeX;
        EXPECT_NE(camera.eyeY, terrainHeightAt(field, t.groundX - 1, 4) + 1.75f) << t.eyeX;
    }
}

TEST(TurnCamera, SetsTheHorizontalPartOnly) {
    Camera camera;
    drag(camera, 0, 600);
    const float dirY = camera.dirY;
    turnCamera(camera, 0.3f);
    EXPECT_EQ(camera.dirX, float(std::sin(double(0.3f))));
    EXPECT_EQ(camera.dirZ, float(-std::cos(double(0.3f))));
    EXPECT_EQ(camera.dirY, dirY);
    // The horizontal part now has length 1 beside the old dirY, so a step is longer than 1.
    const float startX = camera.eyeX, startZ = camera.eyeZ;
    camera.eyeY = 100.0f;
    moveCamera(camera, HeightField(), 1.0f);
    const double dx = camera.eyeX - startX, dy = camera.eyeY - 100.0f, dz = camera.eyeZ - startZ;
    EXPECT_NEAR(std::sqrt(dx * dx + dy * dy + dz * dz), std::sqrt(1.0 + double(dirY) * dirY), 1e-5);
}

TEST(MouseMotion, DragsFromThePressAndClampsThePitch) {
    Camera camera;
    mouseButton(camera, GLUT_LEFT_BUTTON, GLUT_DOWN, 100, 100);
    mouseMotion(camera, 400, 150);
    EXPECT_EQ(camera.dragYaw, float(300 * 0.001));
    EXPECT_EQ(camera.dragPitch, float(50 * 0.001));
    EXPECT_EQ(camera.dirX, float(std::sin(double(camera.dragYaw)) * std::cos(double(camera.dragPitch))));
    EXPECT_EQ(camera.dirZ, float(-std::cos(double(camera.dragYaw)) * std::cos(double(camera.dragPitch))));
    EXPECT_EQ(camera.dirY, float(-std::sin(double(camera.dragPitch))));
    EXPECT_GT(camera.dirX, 0.0f);  // dragging right turns right, toward +x
    EXPECT_LT(camera.dirY, 0.0f);  // dragging down looks down

    mouseMotion(camera, 100, 100 + 5000);
    EXPECT_EQ(camera.dragPitch, 1.57f);
    EXPECT_EQ(camera.dirY, float(-std::sin(double(1.57f))));
    mouseMotion(camera, 100, 100 - 5000);
    EXPECT_EQ(camera.dragPitch, -1.57f);
    EXPECT_EQ(camera.dirY, float(std::sin(double(1.57f))));
    // Just inside the limit is kept as it is.
    mouseMotion(camera, 100, 100 + 1569);
    EXPECT_EQ(camera.dragPitch, float(1569 * 0.001));
}

TEST(MouseMotion, BeforeAnyPressMeasuresFromMinusThousandZero) {
    Camera camera;
    mouseMotion(camera, -900, 20);
    EXPECT_EQ(camera.dragYaw, float(100 * 0.001));
    EXPECT_EQ(camera.dragPitch, float(20 * 0.001));
    mouseMotion(camera, 0, 0);
    EXPECT_EQ(camera.dragYaw, 1.0f);
}

TEST(MouseButton, PressAndReleaseWithoutMotionKeepsTheViewAndResetsTheBase) {
    Camera camera;
    // No drag yet: the base stays 0 and the view along -z.
    mouseButton(camera, GLUT_LEFT_BUTTON, GLUT_DOWN, 50, 60);
    mouseButton(camera, GLUT_LEFT_BUTTON, GLUT_UP, 50, 60);
    EXPECT_EQ(camera.baseYaw, 0.0f);
    EXPECT_EQ(camera.basePitch, 0.0f);
    EXPECT_EQ(camera.dirZ, -1.0f);

    drag(camera, 300, 100);
    EXPECT_EQ(camera.baseYaw, float(300 * 0.001));
    EXPECT_EQ(camera.basePitch, float(100 * 0.001));
    // Frames turn by the arrow keys from baseYaw.
    for (int frame = 0; frame < 10; ++frame) {
        camera.baseYaw += 0.005f;
        turnCamera(camera, camera.baseYaw);
    }
    const float dirX = camera.dirX, dirY = camera.dirY, dirZ = camera.dirZ;
    // A click goes back to the latest drag's yaw, without touching the view.
    mouseButton(camera, GLUT_LEFT_BUTTON, GLUT_DOWN, 5, 5);
    mouseButton(camera, GLUT_LEFT_BUTTON, GLUT_UP, 5, 5);
    EXPECT_EQ(camera.baseYaw, float(300 * 0.001));
    EXPECT_EQ(camera.dirX, dirX);
    EXPECT_EQ(camera.dirY, dirY);
    EXPECT_EQ(camera.dirZ, dirZ);
}

TEST(MouseButton, RightReleaseTogglesOnlyWithoutAnotherPressBetween) {
    struct Event {
        int button, state;
    };
    const int right = GLUT_RIGHT_BUTTON, left = GLUT_LEFT_BUTTON, middle = GLUT_MIDDLE_BUTTON;
    struct Sequence {
        const char* name;
        std::vector<Event> events;
        CameraMode mode;
    };
    const std::vector<Sequence> sequences = {
        {"right click", {{right, GLUT_DOWN}, {right, GLUT_UP}}, CameraMode::Walk},
        {"two right clicks", {{right, GLUT_DOWN}, {right, GLUT_UP}, {right, GLUT_DOWN}, {right, GLUT_UP}}, CameraMode::Fly},
        {"left press inside", {{right, GLUT_DOWN}, {left, GLUT_DOWN}, {right, GLUT_UP}, {left, GLUT_UP}}, CameraMode::Fly},
        {"left click inside", {{right, GLUT_DOWN}, {left, GLUT_DOWN}, {left, GLUT_UP}, {right, GLUT_UP}}, CameraMode::Walk},
        {"middle click inside", {{right, GLUT_DOWN}, {middle, GLUT_DOWN}, {middle, GLUT_UP}, {right, GLUT_UP}}, CameraMode::Walk},
        {"left click", {{left, GLUT_DOWN}, {left, GLUT_UP}}, CameraMode::Fly},
        {"right release alone", {{right, GLUT_UP}}, CameraMode::Fly},
    };
    for (const Sequence& sequence : sequences) {
        Camera camera;
        for (const Event& event : sequence.events) mouseButton(camera, event.button, event.state, 10, 10);
        EXPECT_EQ(camera.cameraMode, sequence.mode) << sequence.name;
    }
    // A right drag toggles too.
    Camera camera;
    mouseButton(camera, right, GLUT_DOWN, 0, 0);
    mouseMotion(camera, 80, 40);
    mouseButton(camera, right, GLUT_UP, 80, 40);
    EXPECT_EQ(camera.cameraMode, CameraMode::Walk);
}

TEST(StepCamera, MovesThenTurnsAndAppliesTheGroundRuleOnlyWhenMoving) {
    const HeightField field = flatField(10.0f);
    // Neither speed set: nothing changes, not even an eye below the ground.
    Camera still;
    still.eyeX = 1.0f;
    still.eyeZ = 1.0f;
    stepCamera(still, field);
    EXPECT_EQ(still.eyeY, 1.75f);
    EXPECT_EQ(still.dirX, 0.0f);
    EXPECT_EQ(still.baseYaw, 0.0f);

    // Turning only: baseYaw grows by turnRate each frame and the view follows it; no ground rule.
    Camera turning;
    turning.eyeZ = 0.0f;
    arrowKeyDown(turning, ViewerKey::Right);
    stepCamera(turning, field);
    stepCamera(turning, field);
    EXPECT_EQ(turning.baseYaw, 0.005f + 0.005f);
    EXPECT_EQ(turning.dirX, float(std::sin(double(0.005f + 0.005f))));
    EXPECT_EQ(turning.eyeY, 1.75f);

    // Moving and turning: the move uses the direction from before the frame's turn.
    Camera both;
    both.eyeX = 0.0f;
    both.eyeZ = 0.0f;
    arrowKeyDown(both, ViewerKey::Up);
    arrowKeyDown(both, ViewerKey::Left);
    stepCamera(both, field);
    EXPECT_EQ(both.eyeX, 0.0f);
    EXPECT_EQ(both.eyeZ, -1.0f);
    EXPECT_EQ(both.eyeY, 11.75f);
    EXPECT_EQ(both.baseYaw, -0.005f);
    EXPECT_EQ(both.dirX, float(std::sin(double(-0.005f))));
    stepCamera(both, field);
    EXPECT_EQ(both.eyeX, float(std::sin(double(-0.005f))));
}

}  // namespace
