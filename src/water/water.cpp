// The water sheet: the ring-wave animation over the 64 x 64 grid and the vertices of its cells.
#include "water/water.h"

#include "terrain/height_field.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kWaterTextureStep = 1.0f / 64.0f;   // texture extent of one cell side

// Grid coordinate k in the water's frame: the spacing (2.4 by default) x k formed in double, passed
// on as a float.
float gridCoordinate(double cell, int k) { return float(cell * k); }

}  // namespace

void resetWater(WaterSurface& water) {
    water.amplitude = 2.0f;
    for (auto& row : water.phases) {
        for (float& phase : row) phase = 0.0f;
    }
}

float advanceWaterPhase(float phase) {
    phase = float(double(phase) + kWaterPhaseStep);
    if (phase >= kWaterPhasePeriod) {
        // fmod is exact; for a phase below two periods it equals phase - period.
        phase = float(std::fmod(double(phase), double(kWaterPhasePeriod)));
    }
    return phase;
}

float waterHeight(float amplitude, float phase, float distance) {
    const float argument = phase + distance / -4;
    return float(amplitude * std::sin(kWaterWaveNumber * argument));
}

float waterCentreDistance(int i, int j) {
    const int squared = (j - kWaterCentre) * (j - kWaterCentre) + (i - kWaterCentre) * (i - kWaterCentre);
    return float(std::sqrt(double(squared)));
}

void animateWater(WaterSurface& water) {
    for (int i = 0; i < kWaterGridSize; ++i) {
        for (int j = 0; j < kWaterGridSize; ++j) {
            const float distance = waterCentreDistance(i, j);
            water.phases[i][j] = advanceWaterPhase(water.phases[i][j]);
            water.heights[i][j] = waterHeight(water.amplitude, water.phases[i][j], distance);
        }
    }
}

WaterPlacement fittedWaterPlacement(int width, int depth, float heightLow, float heightHigh, float levelFraction) {
    WaterPlacement placement;
    // Over the terrain's grid: from its first column to its last row (the smallest z).
    const GridPlacement grid = gridPlacement(width, depth);
    placement.originX = grid.left;
    placement.originZ = grid.top - static_cast<float>(depth - 1);
    placement.cellX = double(width - 1) / double(kWaterGridSize - 1);
    placement.cellZ = double(depth - 1) / double(kWaterGridSize - 1);
    placement.level = heightLow + (heightHigh - heightLow) * levelFraction;
    placement.fittedToMap = true;
    placement.extentX = float(width - 1);
    placement.extentZ = float(depth - 1);
    placement.rippleAmplitude = (heightHigh - heightLow) * (2.0f / 40.0f);
    placement.rippleLength = float(std::max(width, depth) - 1) / 8.0f;
    return placement;
}

void waterCellVertices(const WaterSurface& water, int i, int j, WaterVertex out[6], const WaterPlacement& placement) {
    const float s0 = float(j) / 64;
    const float t0 = float(i) / 64;
    const float s1 = s0 + kWaterTextureStep;
    const float t1 = t0 + kWaterTextureStep;
    const float x0 = gridCoordinate(placement.cellX, i), x1 = gridCoordinate(placement.cellX, i + 1);
    const float z0 = gridCoordinate(placement.cellZ, j), z1 = gridCoordinate(placement.cellZ, j + 1);
    const auto& h = water.heights;
    // Two triangles, (1, 2, 3) and (4, 5, 6). Within the cell s follows the step in i and t the
    // step in j, while s0 comes from j and t0 from i: cells do not join in texture space.
    out[0] = {s0, t0, x0, h[i][j], z0};
    out[1] = {s1, t0, x1, h[i + 1][j], z0};
    out[2] = {s1, t1, x1, h[i + 1][j + 1], z1};
    out[3] = {s0, t1, x0, h[i][j + 1], z1};
    out[4] = {s0, t0, x0, h[i][j], z0};
    out[5] = {s1, t1, x1, h[i + 1][j + 1], z1};
}
