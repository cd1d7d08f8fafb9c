// The viewer's camera and the input that steers it. Input handlers only change camera state;
// the frame applies turnRate and moveSpeed once per frame.
#pragma once

#include "app/key_input.h"
#include "terrain/height_field.h"

constexpr float kEyeHeight = 1.75f;          // world units above the ground

// Fly keeps the eye at least at eye height above the ground; walk keeps it exactly there.
enum class CameraMode { Fly, Walk };

struct Camera {
    float eyeX = 0.0f, eyeY = 1.75f, eyeZ = 5.0f;     // eye position, world units
    float dirX = 0.0f, dirY = 0.0f, dirZ = -1.0f;     // view direction (not kept at length 1)
    float baseYaw = 0.0f;     // radians; turned by the arrow keys, every drag starts from it
    float dragYaw = 0.0f;     // radians, from the latest drag motion
    float basePitch = 0.0f;   // radians, where every drag starts
    float dragPitch = 0.0f;   // radians, from the latest drag motion, within +-1.57
    float turnRate = 0.0f;    // radians added to baseYaw per frame
    float moveSpeed = 0.0f;   // world units per frame along the view direction
    CameraMode cameraMode = CameraMode::Fly;
    int pressX = -1000, pressY = 0;   // pointer at the latest button press, window pixels
    bool rightPressed = false;        // guards the fly/walk toggle
};

// Moves the eye by speed along the view direction, then applies the ground rule with the
// field's height at the truncated eye position: walk sets the eye to ground + 1.75, fly raises it
// to at least that.
void moveCamera(Camera& camera, const HeightField& field, float speed);

// dirX = sin(yaw), dirZ = -cos(yaw) (double precision, stored as float); dirY unchanged.
void turnCamera(Camera& camera, float yaw);

// One frame's motion: moveCamera by moveSpeed when it is not 0, then, when turnRate is not 0,
// baseYaw += turnRate and turnCamera(baseYaw). The ground rule thus runs only in moving frames.
void stepCamera(Camera& camera, const HeightField& field);

// The arrow keys; other keys are ignored.
void arrowKeyDown(Camera& camera, ViewerKey key);
void arrowKeyUp(Camera& camera, ViewerKey key);

// A button pressed (pressed true) or released at pointer (x, y), window pixels.
void mouseButton(Camera& camera, MouseButton button, bool pressed, int x, int y);
// The pointer at (x, y) while a button is held: the view direction follows the drag.
void mouseMotion(Camera& camera, int x, int y);
