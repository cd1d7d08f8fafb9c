// Flying over a named map: its bounds, the start view above them, the clip planes from inside and
// far outside, the sun's direction and the speed steps; and the timed camera that uses them.
#include "app/camera.h"
#include "app/flight.h"
#include "app/frame_logic.h"

#include "terrain/terrain_mesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace {

// width x depth samples of a bumpy surface from low to high.
HeightField bumpyField(int width, int depth, float low, float high) {
    HeightField field;
    field.width = width;
    field.depth = depth;
    for (int row = 0; row < depth; ++row) {
        for (int column = 0; column < width; ++column) {
            const double wave = 0.5 + 0.5 * std::sin(column * 0.37) * std::cos(row * 0.23);
            field.heights.push_back(float(low + (high - low) * wave));
        }
    }
    return field;
}

TEST(MapBounds, HoldTheGridTheSamplesAndTheWater) {
    const HeightField field = bumpyField(257, 100, 10.0f, 50.0f);
    const auto [lowest, highest] = std::minmax_element(field.heights.begin(), field.heights.end());
    const MapBounds dry = mapBounds(field, false, 0.0f);
    EXPECT_EQ(dry.minX, -128.5);   // gridPlacement's left
    EXPECT_EQ(dry.maxX, 127.5);
    EXPECT_EQ(dry.maxZ, 50.0);
    EXPECT_EQ(dry.minZ, -49.0);
    EXPECT_LT(dry.minY, *lowest);
    EXPECT_GT(dry.maxY, *highest);
    // Water below every sample widens the bounds down to it (and its margin).
    const MapBounds wet = mapBounds(field, true, -100.0f);
    EXPECT_LT(wet.minY, -100.0);
    EXPECT_NEAR(wet.maxY, double(*highest) + 0.05 * (double(*highest) - -100.0), 1e-4);
    // No samples: nothing to hold.
    const MapBounds empty = mapBounds(HeightField(), true, 5.0f);
    EXPECT_EQ(empty.maxX - empty.minX, 0.0);
}

TEST(StartView, ClearsEverySampleAndTheWaterAndLooksAcrossTheMap) {
    struct Case {
        const char* name;
        int width, depth;
        float low, high;
        bool water;
        float waterLevel;
    };
    const Case cases[] = {
        {"default-like 256", 256, 256, 0.0f, 40.0f, true, 10.0f},
        {"exaggerated 1024", 1024, 1024, 0.0f, 1000.0f, true, 250.0f},
        {"water over everything", 256, 256, 0.0f, 40.0f, true, 200.0f},
        {"one sample", 1, 1, 7.0f, 7.0f, false, 0.0f},
        {"long strip", 2000, 3, -50.0f, -10.0f, false, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HeightField field = bumpyField(c.width, c.depth, c.low, c.high);
        const MapBounds bounds = mapBounds(field, c.water, c.waterLevel);
        const StartView view = startViewFor(bounds);
        const float highest = *std::max_element(field.heights.begin(), field.heights.end());
        EXPECT_GT(view.eyeY, highest + kEyeHeight);
        if (c.water) {
            EXPECT_GT(view.eyeY, c.waterLevel + kEyeHeight);
        }
        EXPECT_EQ(view.eyeZ, float(bounds.maxZ));   // over the +z edge
        EXPECT_NEAR(view.eyeX, 0.5 * (bounds.minX + bounds.maxX), 1e-3);
        EXPECT_EQ(view.yaw, 0.0f);                  // along -z
        // Looking down, yet above the far edge's horizon: the top of a 45-degree view is above
        // the line to the far edge's lowest point, so the whole depth of the map is in view.
        EXPECT_GT(view.pitch, 0.0f);
        EXPECT_LT(view.pitch, 1.57f);
        const double farEdgeDrop = std::atan2(view.eyeY - bounds.minY, bounds.maxZ - bounds.minZ);
        EXPECT_LT(view.pitch - 22.5 * 3.14159265358979 / 180.0, farEdgeDrop);

        // The camera put there looks that way, and Home brings it back after a flight.
        Camera camera;
        camera.timed = true;
        camera.startView = view;
        goToView(camera, view);
        EXPECT_NEAR(camera.dirY, -std::sin(double(view.pitch)), 1e-6);
        camera.moveSpeed = 1.0f;
        camera.turnRate = kTurnRate;
        stepCameraByTime(camera, field, 2.0);
        EXPECT_NE(camera.eyeZ, view.eyeZ);
        flightKeyDown(camera, ViewerKey::Home, false);
        EXPECT_EQ(camera.eyeX, view.eyeX);
        EXPECT_EQ(camera.eyeY, view.eyeY);
        EXPECT_EQ(camera.eyeZ, view.eyeZ);
        EXPECT_EQ(camera.baseYaw, view.yaw);
        EXPECT_EQ(camera.basePitch, view.pitch);
    }
}

double cornerDistance(const MapBounds& b, double x, double y, double z, bool farthest) {
    double best = farthest ? 0.0 : 1e300;
    for (double cx : {b.minX, b.maxX})
        for (double cy : {b.minY, b.maxY})
            for (double cz : {b.minZ, b.maxZ}) {
                const double d = std::sqrt((cx - x) * (cx - x) + (cy - y) * (cy - y) + (cz - z) * (cz - z));
                best = farthest ? std::max(best, d) : std::min(best, d);
            }
    return best;
}

TEST(ClipPlanes, HoldTheWholeMapFromAnyEyeWithTheNearPlaneMovedOut) {
    const MapBounds bounds = mapBounds(bumpyField(300, 200, 0.0f, 40.0f), true, 10.0f);
    struct Eye {
        const char* name;
        double x, y, z;
    };
    const Eye eyes[] = {
        {"on the ground", 0.0, 5.0, 0.0},
        {"over a corner", -150.0, 60.0, 100.0},
        {"1000 up", 0.0, 1000.0, 0.0},
        {"5000 up and away", 3000.0, 5000.0, -2000.0},
        {"far below", 0.0, -20000.0, 0.0},
    };
    for (const Eye& eye : eyes) {
        SCOPED_TRACE(eye.name);
        const ClipPlanes planes = clipPlanesForEye(bounds, eye.x, eye.y, eye.z, 0.0);
        EXPECT_GE(planes.farPlane, cornerDistance(bounds, eye.x, eye.y, eye.z, true));
        EXPECT_GE(planes.nearPlane, 0.1);
        // Nothing of the map lies nearer than the near plane: it is at most half the distance
        // to the bounds' nearest point, and 0.1 within their height.
        auto gap = [](double v, double low, double high) { return std::max({low - v, 0.0, v - high}); };
        const double gx = gap(eye.x, bounds.minX, bounds.maxX), gy = gap(eye.y, bounds.minY, bounds.maxY),
                     gz = gap(eye.z, bounds.minZ, bounds.maxZ);
        const double nearest = std::sqrt(gx * gx + gy * gy + gz * gz);
        EXPECT_LE(planes.nearPlane, std::max(0.1, 0.5 * nearest) + 1e-9);
        if (gy == 0.0 && eye.x > bounds.minX && eye.x < bounds.maxX) {
            EXPECT_EQ(planes.nearPlane, 0.1);
        }
        // From far away the depth range stays narrow: far / near within a few times.
        if (nearest >= 1000.0) {
            EXPECT_LT(planes.farPlane / planes.nearPlane, 3.0);
        }
    }
    // The floor: never below minimumFar.
    EXPECT_EQ(clipPlanesForEye(bounds, 0.0, 5.0, 0.0, 1000.0).farPlane, 1000.0);
}

TEST(Sun, DirectionFromAzimuthAndElevation) {
    struct Case {
        double azimuth, elevation;
        float x, y, z;
    };
    const double half = std::sqrt(0.5);
    const Case cases[] = {
        {0.0, 0.0, 0.0f, 0.0f, -1.0f},             // north is -z
        {90.0, 0.0, 1.0f, 0.0f, 0.0f},             // east is +x
        {180.0, 90.0, 0.0f, 1.0f, 0.0f},           // overhead
        {225.0, 45.0, -0.5f, float(half), 0.5f},   // the default: south-west, 45 up
    };
    for (const Case& c : cases) {
        const Vec3 towards = towardsSun(c.azimuth, c.elevation);
        EXPECT_NEAR(towards.x, c.x, 1e-6) << c.azimuth << " " << c.elevation;
        EXPECT_NEAR(towards.y, c.y, 1e-6) << c.azimuth << " " << c.elevation;
        EXPECT_NEAR(towards.z, c.z, 1e-6) << c.azimuth << " " << c.elevation;
    }
}

TEST(FlySpeed, StepsDoubleAndHalveWithinTheLimits) {
    EXPECT_EQ(steppedFlySpeed(60.0f, 1), 120.0f);
    EXPECT_EQ(steppedFlySpeed(60.0f, -2), 15.0f);
    EXPECT_EQ(steppedFlySpeed(60.0f, 0), 60.0f);
    EXPECT_EQ(steppedFlySpeed(kMaxFlySpeed, 1), kMaxFlySpeed);
    EXPECT_EQ(steppedFlySpeed(kMinFlySpeed, -1), kMinFlySpeed);
    EXPECT_EQ(steppedFlySpeed(1.0f, 1000), kMaxFlySpeed);   // no overflow on many steps

    Camera camera;   // untimed (the default scene): speed keys and the wheel change nothing
    flightKeyDown(camera, ViewerKey::Faster, false);
    flightWheel(camera, 3);
    EXPECT_EQ(camera.flySpeed, 60.0f);
    camera.timed = true;
    flightKeyDown(camera, ViewerKey::Faster, false);
    EXPECT_EQ(camera.flySpeed, 120.0f);
    flightKeyDown(camera, ViewerKey::Slower, false);
    flightWheel(camera, -1);
    EXPECT_EQ(camera.flySpeed, 30.0f);
}

// The distance a held key covers depends on the time it is held, not on how many frames it took.
TEST(TimedCamera, DistanceAndTurnPerSecondWhateverTheFrameRate) {
    const HeightField ground = bumpyField(64, 64, 0.0f, 1.0f);
    struct Case {
        const char* name;
        bool fast;
        float flySpeed;
        double expectedPerSecond;
    };
    const Case cases[] = {
        {"default speed", false, 60.0f, 60.0},
        {"shift held", true, 60.0f, 600.0},
        {"--speed 7.5", false, 7.5f, 7.5},
    };
    for (const Case& c : cases) {
        for (const int framesPerSecond : {3, 60, 144}) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(framesPerSecond) + " fps");
            Camera camera;
            camera.timed = true;
            camera.flySpeed = c.flySpeed;
            camera.eyeY = 5000.0f;   // high above: no ground rule
            camera.dirX = 0.6f;
            camera.dirY = 0.0f;
            camera.dirZ = -0.8f;
            flightKeyDown(camera, ViewerKey::Up, c.fast);
            arrowKeyDown(camera, ViewerKey::Up);
            for (int frame = 0; frame < 2 * framesPerSecond; ++frame) {
                stepCameraByTime(camera, ground, 1.0 / framesPerSecond);
            }
            const double travelled = std::hypot(double(camera.eyeX), double(camera.eyeZ) - 5.0);
            EXPECT_NEAR(travelled, 2.0 * c.expectedPerSecond, 1e-3 * c.expectedPerSecond);
        }
    }
    // Turning: 0.005 radians per 1/60 s, whatever the rate, and the pitch kept.
    for (const int framesPerSecond : {3, 60, 144}) {
        Camera camera;
        camera.timed = true;
        camera.basePitch = 0.5f;
        arrowKeyDown(camera, ViewerKey::Right);
        for (int frame = 0; frame < framesPerSecond; ++frame) stepCameraByTime(camera, ground, 1.0 / framesPerSecond);
        EXPECT_NEAR(camera.baseYaw, 60 * kTurnRate, 1e-5) << framesPerSecond;
        EXPECT_NEAR(camera.dirY, -std::sin(0.5), 1e-6) << framesPerSecond;
        EXPECT_NEAR(camera.dirX, std::sin(60.0 * kTurnRate) * std::cos(0.5), 1e-5) << framesPerSecond;
    }
}

TEST(TimedCamera, FrameSecondsFromTheToolkitsClock) {
    FrameRate rate;
    EXPECT_EQ(frameSeconds(rate, 5000), 0.0);    // the first frame has no time behind it
    EXPECT_EQ(frameSeconds(rate, 5016), 0.016);
    EXPECT_EQ(frameSeconds(rate, 5349), 0.333);  // 3 frames a second
    EXPECT_EQ(frameSeconds(rate, 9000), kLongestFrameSeconds);   // a stall
    rate.lastFrameTime = INT32_MAX - 9;          // across the clock's wrap
    EXPECT_EQ(frameSeconds(rate, INT32_MIN + 10), 0.02);
}

TEST(FlightOverlay, SpeedEyeAndHeightAboveGround) {
    Camera camera;
    camera.eyeX = -0.5f;
    camera.eyeY = 330.125f;
    camera.eyeZ = 128.0f;
    char text[kFlightTextSize];
    flightOverlayText(text, camera, 34.75f);
    EXPECT_STREQ(text, "Speed 60 units/s   Eye -0.5 330.1 128.0, 295.4 above ground");
    // At true scale (here 77 m samples drawn with 2 times the heights) the height in metres too.
    flightOverlayText(text, camera, 34.75f, 38.5);
    EXPECT_STREQ(text, "Speed 60 units/s   Eye -0.5 330.1 128.0, 295.4 above ground (11372 m)");
    camera.fast = true;   // Shift counts only while a move goes on
    flightOverlayText(text, camera, 0.0f);
    EXPECT_EQ(std::string(text).rfind("Speed 60 units/s", 0), 0u);
    camera.moveSpeed = 1.0f;
    camera.eyeY = 1.0e30f;   // far beyond any map: the line still fits
    flightOverlayText(text, camera, 0.0f, 1.0e6);
    EXPECT_EQ(std::string(text).rfind("Speed 600 units/s", 0), 0u);
    EXPECT_LT(std::strlen(text), kFlightTextSize);
}

}  // namespace
