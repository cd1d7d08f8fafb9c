// Map bounds, start view, clip planes, sun direction and speed steps for a named map.
#include "app/flight.h"

#include "math/angles.h"

#include <algorithm>
#include <cmath>

MapBounds mapBounds(const HeightField& field, bool water, float waterLevel) {
    MapBounds bounds;
    // Empty bounds come back before minmax_element runs, since on an empty range it returns end
    // iterators that must not be dereferenced.
    if (field.heights.empty() || field.width <= 0 || field.depth <= 0) return bounds;
    const GridPlacement placement = gridPlacement(field.width, field.depth);
    const auto [lowest, highest] = std::minmax_element(field.heights.begin(), field.heights.end());
    double low = *lowest, high = *highest;
    // The water level can lie outside the terrain's heights on either side, so it may move either
    // limit, and the margin is then taken from the widened range.
    if (water) {
        low = std::min(low, double(waterLevel));
        high = std::max(high, double(waterLevel));
    }
    const double margin = std::max(2.0, 0.05 * (high - low));
    bounds.minX = placement.left;
    // N samples span N - 1 units: 5 columns from left = -2 end at x = 2. Rows run towards -z, so
    // top is the larger z.
    bounds.maxX = double(placement.left) + (field.width - 1);
    bounds.maxZ = placement.top;
    bounds.minZ = double(placement.top) - (field.depth - 1);
    bounds.minY = low - margin;
    bounds.maxY = high + margin;
    return bounds;
}

StartView startViewFor(const MapBounds& bounds) {
    const double width = bounds.maxX - bounds.minX;
    const double depth = bounds.maxZ - bounds.minZ;
    const double clearance = std::max(10.0, 0.25 * std::max(width, depth));
    StartView view;
    view.eyeX = float(0.5 * (bounds.minX + bounds.maxX));
    view.eyeY = float(bounds.maxY + clearance);
    view.eyeZ = float(bounds.maxZ);
    view.yaw = 0.0f;
    // Towards the middle of the map at the height midway through its bounds.
    const double drop = view.eyeY - 0.5 * (bounds.minY + bounds.maxY);
    // Radians, positive downwards. For a 1024 by 1024 extent with y from -2 to 42, the eye is at
    // 298, drop is 278, and atan2(278, 512) is about 0.50. The floor of 1 keeps a single-row map
    // from being viewed straight down.
    view.pitch = float(std::atan2(drop, std::max(1.0, 0.5 * depth)));
    return view;
}

ClipPlanes clipPlanesForEye(const MapBounds& bounds, double eyeX, double eyeY, double eyeZ, double minimumFar) {
    // Per axis, the farther face for the far corner and the gap to the nearer one (0 inside).
    auto farthest = [](double eye, double low, double high) { return std::max(std::fabs(eye - low), std::fabs(eye - high)); };
    auto gap = [](double eye, double low, double high) { return std::max({low - eye, 0.0, eye - high}); };
    const double fx = farthest(eyeX, bounds.minX, bounds.maxX);
    const double fy = farthest(eyeY, bounds.minY, bounds.maxY);
    const double fz = farthest(eyeZ, bounds.minZ, bounds.maxZ);
    const double gx = gap(eyeX, bounds.minX, bounds.maxX);
    const double gy = gap(eyeY, bounds.minY, bounds.maxY);
    const double gz = gap(eyeZ, bounds.minZ, bounds.maxZ);
    ClipPlanes planes;
    planes.farPlane = std::max(minimumFar, std::ceil(std::sqrt(fx * fx + fy * fy + fz * fz)) + 1.0);
    // Half the gap leaves room for points off the view axis, whose depth is less than their
    // distance: at 60 degrees it is half.
    planes.nearPlane = std::max(0.1, 0.5 * std::sqrt(gx * gx + gy * gy + gz * gz));
    return planes;
}

Vec3 towardsSun(double azimuthDegrees, double elevationDegrees) {
    const double azimuth = azimuthDegrees * kPi / 180.0;
    const double elevation = elevationDegrees * kPi / 180.0;
    // Azimuth 225, elevation 45 gives about (-0.5, 0.71, 0.5).
    return Vec3(float(std::sin(azimuth) * std::cos(elevation)), float(std::sin(elevation)),
                float(-std::cos(azimuth) * std::cos(elevation)));
}

float steppedFlySpeed(float speed, int steps) {
    double value = speed;
    // Stopping at the limit bounds the loop for huge step counts; the clamp below trims the
    // overshoot, as when 983040 doubles to 1966080 and becomes 1000000.
    for (int k = 0; k < steps && value < kMaxFlySpeed; ++k) value *= 2.0;
    for (int k = 0; k > steps && value > kMinFlySpeed; --k) value *= 0.5;
    return float(std::clamp(value, double(kMinFlySpeed), double(kMaxFlySpeed)));
}
