// A flight's GL side: the projection of its clip planes, the fixed sun and haze, and its overlay.
#include "app/flight_gl.h"

#include "app/frame.h"
#include "app/test_hooks.h"
#include "app/viewer.h"
#include "terrain/terrain_light.h"

#include <GL/freeglut.h>
#include <GL/glu.h>

#include <algorithm>
#include <array>

namespace {

// Baseline of the flight's line, under the nine (15 pixels apart).
constexpr float kFlightLineY = 150.0f;

}  // namespace

void loadFlightPerspective(float aspectRatio, const ClipPlanes& planes) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(kFieldOfViewY, aspectRatio, planes.nearPlane, planes.farPlane);
    glMatrixMode(GL_MODELVIEW);
}

void placeSunAndHaze(const Viewer& viewer) {
    const FlightState& flight = viewer.flight;
    if (!testUsesDefaultLight()) placeTerrainSun(flight.towardsSun.x, flight.towardsSun.y, flight.towardsSun.z);
    if (!flight.haze) return;
    const Camera& camera = viewer.camera;
    const double reach = clipPlanesForEye(flight.bounds, camera.eyeX, camera.eyeY, camera.eyeZ, 0.0).farPlane;
    GLfloat clear[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    glFogi(GL_FOG_MODE, GL_LINEAR);
    glFogfv(GL_FOG_COLOR, clear);
    glFogf(GL_FOG_START, GLfloat(reach * 0.4));
    glFogf(GL_FOG_END, GLfloat(reach));
    glEnable(GL_FOG);
}

void drawFlightOverlay(const Viewer& viewer) {
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_CURRENT_BIT);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_FOG);
    glDisable(GL_CULL_FACE);   // the overlay's flipped y turns the band's winding round
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    const Camera& camera = viewer.camera;
    char flightText[kFlightTextSize];
    flightOverlayText(flightText, camera, groundUnderEye(camera, viewer.heightField),
                      viewer.settings.metresPerHeightUnit);
    const std::array<OverlayLine, kOverlayLineCount> lines =
        overlayLines(viewer.frameRate.fpsText, viewer.displayModes.statusText());
    // The band reaches 8 pixels past the longest line, and from above the first to below the last.
    int longest = glutBitmapLength(overlayFont(), reinterpret_cast<const unsigned char*>(flightText));
    for (const OverlayLine& line : lines) {
        longest = std::max(longest, glutBitmapLength(overlayFont(), reinterpret_cast<const unsigned char*>(line.text)));
    }
    glColor4f(0.0f, 0.0f, 0.0f, 0.6f);
    // --lod-tint's line, when shown, sits below the flight's and inside the band too.
    const float lastLineY = viewer.chunked.tintLevels ? kLodOverlayLine.y : kFlightLineY;
    glRectf(22.0f, 2.0f, 38.0f + float(longest), lastLineY + 6.0f);
    glDisable(GL_BLEND);
    glColor3f(0.0f, 0.8f, 1.0f);
    for (const OverlayLine& line : lines) drawText(line.x, line.y, overlayFont(), line.text);
    drawText(30.0f, kFlightLineY, overlayFont(), flightText);
    glPopAttrib();
}

