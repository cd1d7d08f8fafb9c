// The viewer's camera: the per-frame move and turn, and the arrow-key and mouse handlers that
// set its speeds and look direction. Angles are radians; positions world units with y up.
#include "app/camera.h"

#include "app/flight.h"

#include "terrain/terrain_mesh.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

constexpr double kPitchLimit = 1.57;     // radians, either way

// Truncates toward zero like a cast, saturating beyond the int range (far outside any terrain)
// instead of the undefined conversion; NaN goes to the lowest int.
int truncateToInt(float value) {
    if (value >= 2147483648.0f) return std::numeric_limits<int>::max();
    if (!(value > -2147483648.0f)) return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

// The view direction of yaw and pitch (radians; pitch positive looking down), at length 1.
void lookAlong(Camera& camera, double yaw, double pitch) {
    camera.dirX = static_cast<float>(std::sin(yaw) * std::cos(pitch));
    camera.dirZ = static_cast<float>(-std::cos(yaw) * std::cos(pitch));
    camera.dirY = static_cast<float>(-std::sin(pitch));
}

}  // namespace

void moveCamera(Camera& camera, const HeightField& field, float speed) {
    camera.eyeX += speed * camera.dirX;
    camera.eyeZ += speed * camera.dirZ;
    camera.eyeY += speed * camera.dirY;
    const float ground = terrainHeightAt(field, truncateToInt(camera.eyeX), truncateToInt(camera.eyeZ)) + kEyeHeight;
    if (camera.cameraMode == CameraMode::Walk) {
        camera.eyeY = ground;
    } else if (camera.eyeY < ground) {
        camera.eyeY = ground;
    }
}

float groundUnderEye(const Camera& camera, const HeightField& field) {
    return terrainHeightAt(field, truncateToInt(camera.eyeX), truncateToInt(camera.eyeZ));
}

void turnCamera(Camera& camera, float yaw) {
    camera.dirX = static_cast<float>(std::sin(double(yaw)));
    camera.dirZ = static_cast<float>(-std::cos(double(yaw)));
}

void stepCamera(Camera& camera, const HeightField& field) {
    if (camera.moveSpeed != 0) moveCamera(camera, field, camera.moveSpeed);
    if (camera.turnRate != 0) {
        camera.baseYaw = camera.baseYaw + camera.turnRate;
        turnCamera(camera, camera.baseYaw);
    }
}

void stepCameraByTime(Camera& camera, const HeightField& field, double seconds) {
    if (camera.moveSpeed != 0) {
        const double speed = double(camera.flySpeed) * (camera.fast ? double(kFastFactor) : 1.0);
        moveCamera(camera, field, float(double(camera.moveSpeed) * speed * seconds));
    }
    if (camera.turnRate != 0) {
        camera.baseYaw = float(double(camera.baseYaw) + double(camera.turnRate) * 60.0 * seconds);
        lookAlong(camera, camera.baseYaw, camera.basePitch);
    }
}

void goToView(Camera& camera, const StartView& view) {
    camera.eyeX = view.eyeX;
    camera.eyeY = view.eyeY;
    camera.eyeZ = view.eyeZ;
    camera.baseYaw = camera.dragYaw = view.yaw;
    camera.basePitch = camera.dragPitch = view.pitch;
    lookAlong(camera, view.yaw, view.pitch);
}

void flightKeyDown(Camera& camera, ViewerKey key, bool shiftHeld) {
    if (!camera.timed) return;
    switch (key) {
        case ViewerKey::Home: goToView(camera, camera.startView); break;
        case ViewerKey::Faster: camera.flySpeed = steppedFlySpeed(camera.flySpeed, 1); break;
        case ViewerKey::Slower: camera.flySpeed = steppedFlySpeed(camera.flySpeed, -1); break;
        case ViewerKey::Left:
        case ViewerKey::Right:
        case ViewerKey::Up:
        case ViewerKey::Down: camera.fast = shiftHeld; break;
        default: break;
    }
}

void flightWheel(Camera& camera, int steps) {
    if (camera.timed) camera.flySpeed = steppedFlySpeed(camera.flySpeed, steps);
}

// Each press sets its value; a later press in the opposite sense overrides an earlier one.
void arrowKeyDown(Camera& camera, ViewerKey key) {
    switch (key) {
        case ViewerKey::Left: camera.turnRate = -kTurnRate; break;
        case ViewerKey::Right: camera.turnRate = kTurnRate; break;
        case ViewerKey::Up: camera.moveSpeed = kMoveSpeed; break;
        case ViewerKey::Down: camera.moveSpeed = -kMoveSpeed; break;
        default: break;
    }
}

// A release stops only motion in its own key's sense, so releasing the key pressed first while
// the opposite one is still held keeps the later motion going.
void arrowKeyUp(Camera& camera, ViewerKey key) {
    switch (key) {
        case ViewerKey::Left:
            if (camera.turnRate < 0.0f) camera.turnRate = 0.0f;
            break;
        case ViewerKey::Right:
            if (camera.turnRate > 0.0f) camera.turnRate = 0.0f;
            break;
        case ViewerKey::Up:
            if (camera.moveSpeed > 0.0f) camera.moveSpeed = 0.0f;
            break;
        case ViewerKey::Down:
            if (camera.moveSpeed < 0.0f) camera.moveSpeed = 0.0f;
            break;
        default: break;
    }
}

void mouseButton(Camera& camera, MouseButton button, bool pressed, int x, int y) {
    if (pressed) {
        camera.pressX = x;
        camera.pressY = y;
        // Any press clears the guard except a right one, so a right press followed by another
        // press before its release does not toggle the mode.
        camera.rightPressed = (button == MouseButton::Right);
    } else {
        if (button == MouseButton::Right && camera.rightPressed) {
            camera.cameraMode = camera.cameraMode == CameraMode::Fly ? CameraMode::Walk : CameraMode::Fly;
        }
        camera.basePitch = camera.dragPitch;
        camera.baseYaw = camera.dragYaw;
        // Releasing another button re-arms the guard for a right button still held.
        camera.rightPressed = (button != MouseButton::Right);
    }
}

void mouseMotion(Camera& camera, int x, int y) {
    // Pointer travel since the press, in window pixels (x right, y down); 64-bit so that no
    // coordinates can overflow, exact in double.
    const double travelX = double(int64_t(x) - int64_t(camera.pressX));
    const double travelY = double(int64_t(y) - int64_t(camera.pressY));
    camera.dragYaw = static_cast<float>(double(camera.baseYaw) + travelX * kLookPerPixel);
    camera.dragPitch = static_cast<float>(double(camera.basePitch) + travelY * kLookPerPixel);
    // Compared in double; the stored limit is the float nearest 1.57.
    if (double(camera.dragPitch) > kPitchLimit) {
        camera.dragPitch = static_cast<float>(kPitchLimit);
    } else if (double(camera.dragPitch) < -kPitchLimit) {
        camera.dragPitch = static_cast<float>(-kPitchLimit);
    }
    const double yaw = camera.dragYaw;
    const double pitch = camera.dragPitch;
    camera.dirX = static_cast<float>(std::sin(yaw) * std::cos(pitch));
    camera.dirZ = static_cast<float>(-std::cos(yaw) * std::cos(pitch));
    camera.dirY = static_cast<float>(-std::sin(pitch));
}
