// The triangle budget's bound search and the hysteresis that moves the bound from frame to frame.
#include "terrain/error_bound.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

// Finds the smallest error bound whose drawn triangles fit the budget, then damps how it falls
// between frames. frameErrorBound drives it: frameCosts reduces the view to frustum, eye and pixel
// scale once, each trial bound reuses them for a fresh walk of the quadtree, and nextErrorBound
// weighs the result against the previous bound. No state is kept here; the caller hands the last
// bound back in as current.
FrameCosts frameCosts(const ViewParameters& view, const LevelOfDetailParameters& parameters) {
    FrameCosts costs;
    costs.pixelsPerUnit = errorPixelsPerUnit(parameters);
    costs.frustum = viewFrustum(view);
    costs.eyeX = view.eyeX;
    costs.eyeY = view.eyeY;
    costs.eyeZ = view.eyeZ;
    return costs;
}

namespace {

int64_t nodeTriangles(const ChunkedTerrain& terrain, const FrameCosts& costs, double bound, int index) {
    const ChunkNode& node = terrain.nodes[size_t(index)];
    // A culled node answers for its whole subtree: none of its children are visited.
    if (classifyBox(costs.frustum, node.bounds) == BoxVisibility::Outside) return 0;
    const double distance = distanceToBox(node.bounds, costs.eyeX, costs.eyeY, costs.eyeZ);
    if (nodeFineEnough(node, distance, costs.pixelsPerUnit, bound)) {
        const ChunkIndexPattern& pattern = terrain.patterns[size_t(node.pattern)];
        int indices = pattern.surfaceCount;
        for (int edge = 0; edge < kChunkEdges; ++edge) indices += pattern.skirtCount[size_t(edge)];
        return indices / 3;
    }
    int64_t triangles = 0;
    for (int child : node.children) {
        if (child >= 0) triangles += nodeTriangles(terrain, costs, bound, child);
    }
    return triangles;
}

}  // namespace

int64_t trianglesUnderBound(const ChunkedTerrain& terrain, const FrameCosts& costs, double bound) {
    if (terrain.root < 0) return 0;
    return nodeTriangles(terrain, costs, bound, terrain.root);
}

double smallestBoundWithinBudget(const ChunkedTerrain& terrain, const FrameCosts& costs, int64_t budget) {
    if (trianglesUnderBound(terrain, costs, kSmallestErrorBound) <= budget) return kSmallestErrorBound;
    if (trianglesUnderBound(terrain, costs, kLargestErrorBound) > budget) return kLargestErrorBound;
    // Triangles only fall as the bound grows: bisect its logarithm between a bound over the budget
    // (low) and one within it (high), until they are within 0.1 % of each other.
    double low = std::log(kSmallestErrorBound), high = std::log(kLargestErrorBound);
    // The logarithms start ln 4096 = 8.32 apart, so 14 halvings, each one walk of the tree, end
    // the loop.
    while (high - low > 1e-3) {
        const double middle = 0.5 * (low + high);
        if (trianglesUnderBound(terrain, costs, std::exp(middle)) <= budget) {
            high = middle;
        } else {
            low = middle;
        }
    }
    // Only high has been counted as within the budget, so it is returned rather than a midpoint.
    // The min absorbs rounding in exp(log(4096)).
    return std::min(kLargestErrorBound, std::exp(high));
}

double nextErrorBound(double current, double wanted) {
    wanted = std::max(wanted, kSmallestErrorBound);
    if (!(current >= kSmallestErrorBound)) return wanted;   // the first frame (or no bound yet)
    if (wanted >= current) return wanted;
    // With current 10, a wanted 8.5 keeps 10, while a wanted 5 gives 9.5. If 5 stays wanted, the
    // bound falls for ten frames to about 5.99 and holds there, since 5 is then inside the band.
    if (wanted >= current * kErrorBoundFallBand) return current;
    return std::max(wanted, current * kErrorBoundFallPerFrame);
}

double frameErrorBound(const ChunkedTerrain& terrain, const ViewParameters& view,
                       const LevelOfDetailParameters& parameters, const ErrorBoundSettings& settings, double current) {
    if (settings.fixedBound > 0.0) return std::max(settings.fixedBound, kSmallestErrorBound);
    const FrameCosts costs = frameCosts(view, parameters);
    return nextErrorBound(current, smallestBoundWithinBudget(terrain, costs, settings.triangleBudget));
}
