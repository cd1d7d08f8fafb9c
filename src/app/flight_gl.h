// A named map's flight as the frame draws it, with GL: the projection of the clip planes that
// follow the eye, the sun fixed in the world with the haze, and the overlay on its band. The
// decisions are flight.h's and frame_logic's.
#pragma once

struct ClipPlanes;
struct Viewer;

// gluPerspective of the field of view, aspectRatio and the planes, on a fresh projection matrix;
// leaves the model-view matrix selected.
void loadFlightPerspective(float aspectRatio, const ClipPlanes& planes);

// Under the frame's view just loaded: light 0 placed as the flight's sun, and with --haze linear
// fog in the clear colour, from 40 % of the way to the map's farthest corner to that corner.
void placeSunAndHaze(const Viewer& viewer);

// In overlay coordinates (beginOverlay): a translucent dark band, then the nine overlay lines and
// the flight's line (speed, eye, height above the ground) below them, in the overlay's colour,
// with no depth test, culling or fog; the GL state is restored.
void drawFlightOverlay(const Viewer& viewer);
