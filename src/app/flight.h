// Flying over a named heightmap: the map's extent as the camera sees it, the start view above its
// edge, the clip planes that hold the whole map from any eye, the fixed sun's direction and the
// speed steps. Pure arithmetic over plain data; the frame and the scene set-up apply it.
#pragma once

#include "app/camera.h"
#include "math/vec3.h"
#include "terrain/height_field.h"

// The speed of Up and Down over a named map by default: the per-frame step of 1 unit taken 60
// times a second. Shift held multiplies it by kFastFactor; each speed step doubles or halves it,
// within kMinFlySpeed..kMaxFlySpeed (world units per second, the --speed range too).
constexpr float kDefaultFlySpeed = 60.0f;
constexpr float kFastFactor = 10.0f;
constexpr float kMinFlySpeed = 0.01f;
constexpr float kMaxFlySpeed = 1.0e6f;

// The default sun: from the south-west (compass degrees, clockwise from north, north being -z
// and east +x), 45 degrees above the horizon.
constexpr float kDefaultSunAzimuth = 225.0f;
constexpr float kDefaultSunElevation = 45.0f;

// Where everything drawn for a map lies, world units: the grid's extent in x and z, and in y the
// lowest and highest sample widened to hold the water sheet and its ripples and the skirts.
struct MapBounds {
    double minX = 0, maxX = 0;
    double minY = 0, maxY = 0;
    double minZ = 0, maxZ = 0;
};

// The bounds of a loaded field placed as gridPlacement says; with water, the sheet's rest level
// waterLevel is held too. The height margin is 5 % of the height range (the ripples of the
// default scene are 2 of its 40), at least 2 units. A field with no samples gives empty bounds
// at the origin.
MapBounds mapBounds(const HeightField& field, bool water, float waterLevel);

// The view a named map starts in and Home returns to: above the middle of the map's +z edge,
// looking along -z across it, pitched down towards the map's centre. The eye is a quarter of the
// map's larger side (at least 10 units) above the bounds' top, so it clears every sample and
// the water whatever the map, and the far edge stays in view below the horizon.
StartView startViewFor(const MapBounds& bounds);

// The perspective's depth range for an eye: far reaches the bounds' farthest corner (plus 1,
// never less than minimumFar), and near, 0.1 from inside the bounds, moves out to half the
// eye's distance to them, so the ratio of far to near stays small from high above.
struct ClipPlanes {
    double nearPlane = 0.1;
    double farPlane = 1000.0;
};
ClipPlanes clipPlanesForEye(const MapBounds& bounds, double eyeX, double eyeY, double eyeZ, double minimumFar);

// The unit vector towards the sun at azimuth (compass degrees, clockwise from north = -z, east =
// +x) and elevation (degrees above the horizon).
Vec3 towardsSun(double azimuthDegrees, double elevationDegrees);

// speed doubled steps times (halved for negative steps), kept within kMinFlySpeed..kMaxFlySpeed.
float steppedFlySpeed(float speed, int steps);
