// A named map's water: the rippled patch around the eye and the flat sheet over the rest.
#include "water/map_water.h"

#include "math/angles.h"

#include <algorithm>
#include <cmath>

namespace {

// The waves' directions, in radians from the x axis, and their share of the amplitude.
constexpr double kFirstWaveAngle = 0.44;
constexpr double kSecondWaveAngle = 0.44 + 1.745;   // 100 degrees on
constexpr double kSecondWaveLengthShare = 0.61;
constexpr double kFirstWaveShare = 0.6;
constexpr double kSecondWaveShare = 0.4;

struct Rectangle {
    float x0, z0, x1, z1;
    bool empty() const { return !(x0 < x1) || !(z0 < z1); }
};

WaterVertex vertexAt(float x, float y, float z) {
    return WaterVertex{x / kMapWaterImageSize, z / kMapWaterImageSize, x, y, z};
}

// Two triangles over the quad with corners a (x0, z0), b (x1, z0), c (x1, z1), d (x0, z1), in the
// order the default sheet uses: (a, b, c) and (d, a, c).
void addQuad(std::vector<WaterVertex>& vertices, const WaterVertex& a, const WaterVertex& b, const WaterVertex& c,
             const WaterVertex& d) {
    vertices.push_back(a);
    vertices.push_back(b);
    vertices.push_back(c);
    vertices.push_back(d);
    vertices.push_back(a);
    vertices.push_back(c);
}

void addFlatRectangle(std::vector<WaterVertex>& vertices, const Rectangle& r) {
    if (r.empty()) return;
    addQuad(vertices, vertexAt(r.x0, 0.0f, r.z0), vertexAt(r.x1, 0.0f, r.z0), vertexAt(r.x1, 0.0f, r.z1),
            vertexAt(r.x0, 0.0f, r.z1));
}

}  // namespace

float mapWaterCellSize(const WaterPlacement& placement) {
    return std::min(kMapWaterCellSize, placement.rippleLength / 4.0f);
}

float mapWaterRipple(const WaterPlacement& placement, float phase, float x, float z) {
    if (!(placement.rippleLength > 0.0f)) return 0.0f;
    // The crests move at the default sheet's pace: the phase's period is one wave period in time.
    const double time = kWaterWaveNumber * double(phase);
    const double firstLength = placement.rippleLength;
    const double secondLength = placement.rippleLength * kSecondWaveLengthShare;
    const double first = double(x) * std::cos(kFirstWaveAngle) + double(z) * std::sin(kFirstWaveAngle);
    const double second = double(x) * std::cos(kSecondWaveAngle) + double(z) * std::sin(kSecondWaveAngle);
    const double height = kFirstWaveShare * std::sin(2.0 * kPi * first / firstLength - time) +
                          kSecondWaveShare * std::sin(2.0 * kPi * second / secondLength - time);
    return float(placement.rippleAmplitude * height);
}

float mapWaterFade(float centreX, float centreZ, float halfSide, float x, float z) {
    const float distance = std::max(std::fabs(x - centreX), std::fabs(z - centreZ));
    const float inner = halfSide / 2.0f;
    if (distance <= inner) return 1.0f;
    if (!(distance < halfSide)) return 0.0f;
    return (halfSide - distance) / (halfSide - inner);
}

void mapWaterVertices(const WaterPlacement& placement, float phase, float eyeX, float eyeZ,
                      std::vector<WaterVertex>& vertices) {
    vertices.clear();
    if (!placement.fittedToMap) return;
    const Rectangle map{placement.originX, placement.originZ, placement.originX + placement.extentX,
                        placement.originZ + placement.extentZ};
    const float cell = mapWaterCellSize(placement);
    const float halfSide = cell * float(kMapWaterPatchCells / 2);
    // Snapped to the cell grid, so that the patch's points stay put in the world as the eye moves
    // within a cell, and a ripple does not swim.
    const float centreX = std::floor(eyeX / cell) * cell;
    const float centreZ = std::floor(eyeZ / cell) * cell;
    const Rectangle patch{std::max(map.x0, centreX - halfSide), std::max(map.z0, centreZ - halfSide),
                          std::min(map.x1, centreX + halfSide), std::min(map.z1, centreZ + halfSide)};
    if (patch.empty() || !(cell > 0.0f)) {
        addFlatRectangle(vertices, map);
        return;
    }

    vertices.reserve(size_t(kMapWaterPatchCells) * kMapWaterPatchCells * 6 + 4 * 6);
    // The patch's grid lines cut to the map; a cell the cut leaves empty is skipped.
    float xs[kMapWaterPatchCells + 1], zs[kMapWaterPatchCells + 1];
    for (int k = 0; k <= kMapWaterPatchCells; ++k) {
        const float offset = cell * float(k - kMapWaterPatchCells / 2);
        xs[k] = std::clamp(centreX + offset, patch.x0, patch.x1);
        zs[k] = std::clamp(centreZ + offset, patch.z0, patch.z1);
    }
    auto point = [&](int i, int j) {
        const float x = xs[i], z = zs[j];
        const float height = mapWaterRipple(placement, phase, x, z) * mapWaterFade(centreX, centreZ, halfSide, x, z);
        return vertexAt(x, height, z);
    };
    for (int i = 0; i < kMapWaterPatchCells; ++i) {
        if (!(xs[i] < xs[i + 1])) continue;
        for (int j = 0; j < kMapWaterPatchCells; ++j) {
            if (!(zs[j] < zs[j + 1])) continue;
            addQuad(vertices, point(i, j), point(i + 1, j), point(i + 1, j + 1), point(i, j + 1));
        }
    }
    // The rest of the map, flat: the strips before and after the patch in z over the whole width,
    // and beside it in x over its depth.
    addFlatRectangle(vertices, Rectangle{map.x0, map.z0, map.x1, patch.z0});
    addFlatRectangle(vertices, Rectangle{map.x0, patch.z1, map.x1, map.z1});
    addFlatRectangle(vertices, Rectangle{map.x0, patch.z0, patch.x0, patch.z1});
    addFlatRectangle(vertices, Rectangle{patch.x1, patch.z0, map.x1, patch.z1});
}
