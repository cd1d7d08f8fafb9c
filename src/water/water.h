// The animated water sheet: a 64 x 64 grid of heights, rings running out from its centre. The
// animation and the vertices drawn are pure; water_gl.h loads the texture and draws.
#pragma once

#include <cstdint>
#include <vector>

constexpr int kWaterGridSize = 64;
constexpr int kWaterCentre = 32;          // grid point the rings run out from
constexpr double kWaterPhaseStep = 0.01;  // phase advance per frame, added in double

// Wave number: a float 0.3 times the double 6.28318, so the product is a double (1.8849541).
constexpr double kWaterWaveNumber = 0.3f * 6.28318;

// One whole period of the phase, 2 pi / kWaterWaveNumber (3.3333361, not 1 / 0.3, since the
// wave number's 6.28318 is short of 2 pi). Subtracting it shifts the sine's argument by 2 pi to
// within 2e-7 radians, so wrapped phases give the same heights as unwrapped ones would.
constexpr float kWaterPhasePeriod = float(6.283185307179586 / kWaterWaveNumber);

// One vertex of the drawn sheet, in the water's own frame (before the placement's shift).
struct WaterVertex {
    float s, t;
    float x, y, z;
};

class WaterSurface {
public:
    // A fitted sheet's vertices, remade for each frame around the eye (mapWaterVertices).
    std::vector<WaterVertex> mapVertices;
    uint32_t texture = 0;                               // GL name of the water image; 0 until one is made
    float heights[kWaterGridSize][kWaterGridSize] = {};  // world units above the water level, [row i][column j]
    float phases[kWaterGridSize][kWaterGridSize] = {};   // ripple phase per point
    float amplitude = 0.0f;                              // ripple height, world units
};

// Where the sheet lies in the world: the model-view shift to its frame and the spacing of its grid
// points in that frame, grid point (i, j) at x = float(cellX * i), z = float(cellZ * j), each
// product formed in double. The defaults are the default scene's sheet: shifted by (-68, 10, -68),
// 2.4 units between points, over x and z from -68 to 83.2.
struct WaterPlacement {
    float originX = -68.0f;
    float level = 10.0f;   // world height of the sheet's rest level
    float originZ = -68.0f;
    double cellX = 2.4;    // world units between neighbouring points along x (the grid's i)
    double cellZ = 2.4;    // along z (the grid's j)
    // A named map's sheet (fittedWaterPlacement) is not the 64 x 64 grid: it covers the map from
    // (originX, originZ) over extentX by extentZ world units, rippled finely around the eye and
    // flat beyond (map_water.h). The default scene's sheet leaves these at their defaults.
    bool fittedToMap = false;
    float extentX = 0.0f, extentZ = 0.0f;   // world units
    float rippleAmplitude = 0.0f;           // world units, the crest's height above the level
    float rippleLength = 0.0f;              // world units between crests of the longer wave
};

// The sheet spread over a width x depth map as the terrain mesh places it (centred on the origin,
// one unit per sample): its 64 x 64 points from the first to the last column in x and from the
// last row to the first in z, cellX = (width - 1) / 63 and cellZ = (depth - 1) / 63 in double, at
// the height heightLow + (heightHigh - heightLow) x levelFraction (in float; a fraction of 0.25 is
// a quarter of the height range exactly). It is fitted to the map: extentX = width - 1,
// extentZ = depth - 1, a ripple amplitude of 2 per 40 of the height range (the default scene's
// 2 over 0..40) and a ripple length of an eighth of the longer side (the default scene's rings
// are 32 units apart on its 256-sample map).
WaterPlacement fittedWaterPlacement(int width, int depth, float heightLow, float heightHigh, float levelFraction);


// amplitude 2, every phase 0.
void resetWater(WaterSurface& water);

// One frame's advance of one phase: the float phase plus the double 0.01, stored back as a float
// (what phase + 0.01 is in C), then one whole period subtracted once the phase reaches it. Keeping phases in [0, period) keeps the step 0.01 to float precision after
// any number of frames (an unbounded float phase speeds up past 2^16 and freezes past 2^18).
float advanceWaterPhase(float phase);

// Ripple height for a phase at distance d (grid steps) from the centre:
// amplitude x sin(K x (phase + d / -4)), the sum in float, the product and sine in double.
float waterHeight(float amplitude, float phase, float distance);

// Distance of grid point (i, j) from the centre: the squares summed in integers, the root in
// double, stored as a float.
float waterCentreDistance(int i, int j);

// Advances every phase by one frame's step and recomputes every height.
void animateWater(WaterSurface& water);

// The six vertices of the cell between grid points (i, j) and (i + 1, j + 1), in drawing order,
// with the grid spacing of placement.
void waterCellVertices(const WaterSurface& water, int i, int j, WaterVertex out[6],
                       const WaterPlacement& placement = WaterPlacement());

