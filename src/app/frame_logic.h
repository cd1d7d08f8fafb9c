// Pure decisions of the frame and the window: the frame-rate record and its update rule, the
// window size that reshape stores, the overlay's line table and the frame's view. No GL here;
// frame.cpp applies them.
#pragma once

#include "app/camera.h"
#include "terrain/frustum.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

constexpr size_t kFpsTextSize = 60;      // bytes of the frame-rate line, terminating zero included
constexpr int kFpsIntervalMs = 1000;     // the figure is refreshed once more than this has passed

// The frame-rate figure; written by the frame alone (countFrame).
struct FrameRate {
    int frameCount = 0;                // frames since the last update, the latest included
    int lastFpsTime = 0;               // toolkit elapsed time (ms) of the last update
    char fpsText[kFpsTextSize] = "";   // overlay line 2, empty until the first update
    bool firstFrameMarked = false;     // the start-up marks' first frame is marked (once)
    int lastFrameTime = 0;             // toolkit elapsed time (ms) of the latest frame's motion
    bool timedFrameSeen = false;       // lastFrameTime holds a frame's time
};

// Seconds of motion for a frame at elapsed time now (ms, an int that wraps): the time since the
// previous call (0 for the first), at most kLongestFrameSeconds so that a stall (a scene set-up
// for a full-screen mode) does not throw the camera across the map. Records now.
constexpr double kLongestFrameSeconds = 0.5;
double frameSeconds(FrameRate& rate, int now);

// The extra overlay line over a named map: the speed of Up and Down (kFastFactor times flySpeed
// while a fast move goes on), the eye position and its
// height above the ground beneath (world units; for a map at true scale also in metres, given the
// metres one unit of height stands for), e.g.
// "Speed 60 units/s   Eye -0.5 330.1 128.0, 295.3 above ground (2271 m)".
constexpr size_t kFlightTextSize = 112;
void flightOverlayText(char (&text)[kFlightTextSize], const Camera& camera, float groundHeight,
                       double metresPerHeightUnit = 0.0);

// The perspective of every frame: 45 degrees vertically, near plane 0.1, and the default scene's
// far plane (a named heightmap's reaches its whole map instead).
constexpr double kFieldOfViewY = 45.0;
constexpr double kNearPlane = 0.1;
constexpr double kDefaultFarPlane = 1000.0;

// Counts one frame drawn at elapsed time now (ms since the toolkit started, an int that wraps).
// When more than 1000 ms have passed since lastFpsTime, the interval taken modulo 2^32, writes
// "FPS:%4.2f" of frameCount x 1000.0 / elapsed into fpsText, sets lastFpsTime = now and
// frameCount = 0, and returns true; otherwise only the count grows, up to the largest int.
bool countFrame(FrameRate& rate, int now);

// Size in pixels used for the viewport, the overlay and the screenshot; written by reshape alone.
struct WindowSize {
    int width = 0;
    int height = 0;
    float aspectRatio = 0.0f;   // width / height, for the perspective projection
};

// The size a reshape stores: a height of 0 taken as 1, the width unchanged (0 included), and the
// aspect ratio width x 1.0 / height rounded to a float.
WindowSize reshapeSize(int width, int height);

// One overlay line: baseline start in overlay coordinates (pixels from the left, y downward from
// the top) and its text.
struct OverlayLine {
    float x;
    float y;
    const char* text;
};
constexpr int kOverlayLineCount = 9;

// The nine lines in drawing order: title, frame rate, six help lines, display mode.
std::array<OverlayLine, kOverlayLineCount> overlayLines(const char* fpsText, const char* statusText);

// With --lod-tint, one more line below the nine: the latest frame's error bound (pixels) and the
// terrain triangles it drew, as "LOD: bound 2.37 px, 398112 triangles".
constexpr OverlayLine kLodOverlayLine{30.0f, 165.0f, ""};   // below a flight's line
std::string lodOverlayText(double errorBound, int64_t triangles);

// The view a frame draws with, as the chunk selection needs it: gluLookAt's eye, its target (the
// eye plus ten lengths of the view direction, summed in float as the frame's call sums them) and
// up vector, and the perspective reshape sets with the stored aspect ratio and the far plane.
// The near plane is kNearPlane unless given (a named map moves it out from high above).
ViewParameters frameView(const Camera& camera, float aspectRatio, double farPlane, double nearPlane = kNearPlane);
