// The viewer's camera and the input that steers it. Input handlers only change camera state;
// the frame applies turnRate and moveSpeed once per frame.
#pragma once

#include "app/key_input.h"
#include "terrain/height_field.h"

constexpr float kEyeHeight = 1.75f;          // world units above the ground

// An eye position and look direction the camera can be put back to (a named map's start view).
struct StartView {
    float eyeX = 0.0f, eyeY = 0.0f, eyeZ = 0.0f;   // world units
    float yaw = 0.0f;     // radians, 0 looking along -z, growing to the right
    float pitch = 0.0f;   // radians, positive looking down, within +-1.57
};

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
    // Over a named map motion goes by time (stepCameraByTime): turnRate and moveSpeed are then
    // taken as per 1/60 s, a move of moveSpeed 1 being flySpeed units per second.
    bool timed = false;
    float flySpeed = 60.0f;   // world units per second of Up or Down (--speed, + and -)
    bool fast = false;        // Shift was held when the latest arrow key went down: kFastFactor faster
    StartView startView;      // where Home and R put the eye back
};

// Moves the eye by speed along the view direction, then applies the ground rule with the
// field's height at the truncated eye position: walk sets the eye to ground + 1.75, fly raises it
// to at least that.
void moveCamera(Camera& camera, const HeightField& field, float speed);

// The field's height beneath the eye, at its truncated position as the ground rule takes it.
float groundUnderEye(const Camera& camera, const HeightField& field);

// dirX = sin(yaw), dirZ = -cos(yaw) (double precision, stored as float); dirY unchanged.
void turnCamera(Camera& camera, float yaw);

// One frame's motion: moveCamera by moveSpeed when it is not 0, then, when turnRate is not 0,
// baseYaw += turnRate and turnCamera(baseYaw). The ground rule thus runs only in moving frames.
void stepCamera(Camera& camera, const HeightField& field);

// stepCamera for a timed camera after seconds have passed: the move is moveSpeed x flySpeed x
// seconds (x kFastFactor when fast) and the turn turnRate x 60 x seconds, each only when its rate
// is not 0, the ground rule as for moveCamera. Unlike turnCamera's, the turn keeps the pitch
// (basePitch): looking down, the eye turns about the point below it.
void stepCameraByTime(Camera& camera, const HeightField& field, double seconds);

// Puts the eye at the view and looks as it says; drags start from there. Speeds stay as they are.
void goToView(Camera& camera, const StartView& view);

// A timed camera's own keys, on their press (an untimed camera ignores them all): Home goes back
// to the start view, Faster and Slower double and halve flySpeed, and an arrow key records in
// fast whether Shift is held with it.
void flightKeyDown(Camera& camera, ViewerKey key, bool shiftHeld);

// The mouse wheel on a timed camera: flySpeed doubled per step up, halved per step down.
void flightWheel(Camera& camera, int steps);

// The arrow keys; other keys are ignored.
void arrowKeyDown(Camera& camera, ViewerKey key);
void arrowKeyUp(Camera& camera, ViewerKey key);

// A button pressed (pressed true) or released at pointer (x, y), window pixels.
void mouseButton(Camera& camera, MouseButton button, bool pressed, int x, int y);
// The pointer at (x, y) while a button is held: the view direction follows the drag.
void mouseMotion(Camera& camera, int x, int y);
