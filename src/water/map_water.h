// A named map's water sheet: level over the whole map, with ripples sized to the map on a fine
// patch that follows the eye. Pure: the vertices go into a buffer the caller owns; water_gl.h
// draws them.
#pragma once

#include "water/water.h"

#include <vector>

// The rippled patch around the eye: kMapWaterPatchCells x kMapWaterPatchCells cells, each
// kMapWaterCellSize world units a side (less on maps whose ripples are shorter than 4 cells).
// Its ripples fade out over its outer quarter on each side, so its rim lies flat on the level and
// meets the flat sheet that covers the rest of the map without a step.
constexpr int kMapWaterPatchCells = 64;
constexpr float kMapWaterCellSize = 4.0f;
// World units across one repeat of the water image: the default sheet's 64 cells of 2.4 units.
constexpr float kMapWaterImageSize = 153.6f;

// Side of one patch cell for a placement: kMapWaterCellSize, or a quarter of the ripple length
// when that is shorter, so that a ripple always spans at least 4 cells.
float mapWaterCellSize(const WaterPlacement& placement);

// Ripple height above the level at world (x, z) for the sheet's phase (WaterSurface's phases,
// which all advance alike), before the patch's fade: two plane waves crossing at 100 degrees,
// of placement.rippleLength and 0.61 of it, weighted 0.6 and 0.4, so that the crests never
// exceed rippleAmplitude and form no rings around any point.
float mapWaterRipple(const WaterPlacement& placement, float phase, float x, float z);

// The share of the ripple kept at world (x, z) on a patch centred on (centreX, centreZ) with
// half-side halfSide: 1 within halfSide / 2 of the centre (in the larger of the two distances
// along x and z), falling linearly to 0 at the rim and beyond.
float mapWaterFade(float centreX, float centreZ, float halfSide, float x, float z);

// The sheet as seen from an eye at world (eyeX, eyeZ), as triangles (three vertices each) in world
// x and z, y the height above the level and s, t the water image's coordinates (x and z over
// kMapWaterImageSize): the patch, centred on the eye snapped down to the cell grid and cut to the
// map, then the flat rest of the map in up to four rectangles. vertices is resized to hold them.
// For a placement not fitted to a map, vertices is emptied.
void mapWaterVertices(const WaterPlacement& placement, float phase, float eyeX, float eyeZ,
                      std::vector<WaterVertex>& vertices);
