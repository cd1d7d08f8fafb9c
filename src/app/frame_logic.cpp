// Frame-rate rule, reshape arithmetic and overlay line table.
#include "app/frame_logic.h"

#include "app/flight.h"
#include "app/key_input.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <limits>

// Turns clock readings, camera state and window sizes into the numbers and text a frame draws
// with. countFrame and frameSeconds share one FrameRate but keep separate timestamps in it, so the
// refresh of the figure and the per-frame motion step do not disturb each other. The other
// functions work from their arguments and constants alone.
bool countFrame(FrameRate& rate, int now) {
    int& frameCount = rate.frameCount;
    int& lastFpsTime = rate.lastFpsTime;
    // The count is reset at every update; it stops at the largest int rather than overflow.
    if (frameCount < std::numeric_limits<int>::max()) frameCount = frameCount + 1;
    // The toolkit's millisecond clock is an int that wraps to negative after 24.8 days: the
    // interval is the difference modulo 2^32, right across the wrap.
    const uint32_t elapsed = uint32_t(now) - uint32_t(lastFpsTime);
    // Exactly 1000 ms is still too soon. Past this test elapsed is above zero, so the division is
    // sound: 61 frames in 1016 ms give "FPS:60.04".
    if (elapsed <= uint32_t(kFpsIntervalMs)) return false;
    std::snprintf(rate.fpsText, sizeof rate.fpsText, "FPS:%4.2f", frameCount * 1000.0 / double(elapsed));
    lastFpsTime = now;
    frameCount = 0;
    return true;
}

WindowSize reshapeSize(int width, int height) {
    if (height == 0) height = 1;
    return WindowSize{width, height, float(width * 1.0 / height)};
}

// The lines keep the two pointers, not copies, so both strings must outlive the returned array.
std::array<OverlayLine, kOverlayLineCount> overlayLines(const char* fpsText, const char* statusText) {
    return {{
        {30.0f, 15.0f, "Heightmapped Terrain"},
        {30.0f, 30.0f, fpsText},
        {30.0f, 45.0f, kOverlayHelpLines[0]},
        {30.0f, 60.0f, kOverlayHelpLines[1]},
        {30.0f, 75.0f, kOverlayHelpLines[2]},
        {30.0f, 90.0f, kOverlayHelpLines[3]},
        {30.0f, 105.0f, kOverlayHelpLines[4]},
        {30.0f, 120.0f, kOverlayHelpLines[5]},
        {30.0f, 135.0f, statusText},
    }};
}

std::string lodOverlayText(double errorBound, int64_t triangles) {
    char text[80];
    std::snprintf(text, sizeof text, "LOD: bound %.2f px, %lld triangles", errorBound, static_cast<long long>(triangles));
    return text;
}

double frameSeconds(FrameRate& rate, int now) {
    const bool first = !rate.timedFrameSeen;
    const uint32_t elapsed = uint32_t(now) - uint32_t(rate.lastFrameTime);
    rate.lastFrameTime = now;
    rate.timedFrameSeen = true;
    // On the first call lastFrameTime is no earlier frame's time, so elapsed means nothing; now is
    // already stored for the second call.
    if (first) return 0.0;
    // 16 ms gives 0.016; a 2000 ms stall gives 0.5, and the rest is dropped, not made up later.
    return std::min(kLongestFrameSeconds, elapsed / 1000.0);
}

void flightOverlayText(char (&text)[kFlightTextSize], const Camera& camera, float groundHeight,
                       double metresPerHeightUnit) {
    const bool fast = camera.fast && camera.moveSpeed != 0.0f;
    const double speed = double(camera.flySpeed) * (fast ? double(kFastFactor) : 1.0);
    const double above = double(camera.eyeY) - double(groundHeight);
    const int length = std::snprintf(text, sizeof text, "Speed %.4g units/s   Eye %.1f %.1f %.1f, %.1f above ground",
                                     speed, double(camera.eyeX), double(camera.eyeY), double(camera.eyeZ), above);
    // snprintf returns the length it wanted, even when it truncated; without this test the size
    // left could wrap to a huge value.
    if (metresPerHeightUnit > 0.0 && length > 0 && size_t(length) < sizeof text)
        std::snprintf(text + length, sizeof text - size_t(length), " (%.0f m)", above * metresPerHeightUnit);
}

ViewParameters frameView(const Camera& camera, float aspectRatio, double farPlane, double nearPlane) {
    ViewParameters view;
    view.eyeX = camera.eyeX;
    view.eyeY = camera.eyeY;
    view.eyeZ = camera.eyeZ;
    view.targetX = camera.eyeX + 10 * camera.dirX;
    view.targetY = camera.eyeY + 10 * camera.dirY;
    view.targetZ = camera.eyeZ + 10 * camera.dirZ;
    view.upX = 0;
    view.upY = 1;
    view.upZ = 0;
    // The same constant reshape gives gluPerspective, so chunks are selected for the field of view
    // on screen.
    view.fieldOfViewY = kFieldOfViewY;
    view.aspect = aspectRatio;
    view.nearPlane = nearPlane;
    view.farPlane = farPlane;
    return view;
}
