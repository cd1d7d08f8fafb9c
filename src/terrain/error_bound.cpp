// The triangle budget's bound search and the hysteresis that moves the bound from frame to frame.
#include "terrain/error_bound.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

FrameCosts frameCosts(const ChunkedTerrain& terrain, const ViewParameters& view,
                      const LevelOfDetailParameters& parameters) {
    FrameCosts costs;
    costs.pixelsPerUnit = errorPixelsPerUnit(parameters);
    const Frustum frustum = viewFrustum(view);
    for (size_t k = 0; k < terrain.chunks.size(); ++k) {
        const AxisAlignedBox& box = terrain.chunks[k].bounds;
        if (classifyBox(frustum, box) == BoxVisibility::Outside) continue;
        costs.visible.push_back(VisibleChunk{int(k), distanceToBox(box, view.eyeX, view.eyeY, view.eyeZ)});
    }
    return costs;
}

int64_t trianglesUnderBound(const ChunkedTerrain& terrain, const FrameCosts& costs, double bound) {
    int64_t triangles = 0;
    for (const VisibleChunk& visible : costs.visible) {
        const TerrainChunk& chunk = terrain.chunks[size_t(visible.chunk)];
        const int level = chunkLevelAtDistance(chunk, terrain.levelCount, visible.distance, costs.pixelsPerUnit, bound);
        const ChunkIndexPattern& pattern = terrain.patterns[size_t(chunk.levels[size_t(level)].pattern)];
        int indices = pattern.surfaceCount;
        for (int edge = 0; edge < kChunkEdges; ++edge) indices += pattern.skirtCount[size_t(edge)];
        triangles += indices / 3;
    }
    return triangles;
}

double smallestBoundWithinBudget(const ChunkedTerrain& terrain, const FrameCosts& costs, int64_t budget) {
    if (trianglesUnderBound(terrain, costs, kSmallestErrorBound) <= budget) return kSmallestErrorBound;
    if (trianglesUnderBound(terrain, costs, kLargestErrorBound) > budget) return kLargestErrorBound;
    // Triangles only fall as the bound grows: bisect its logarithm between a bound over the budget
    // (low) and one within it (high), until they are within 0.1 % of each other.
    double low = std::log(kSmallestErrorBound), high = std::log(kLargestErrorBound);
    while (high - low > 1e-3) {
        const double middle = 0.5 * (low + high);
        if (trianglesUnderBound(terrain, costs, std::exp(middle)) <= budget) {
            high = middle;
        } else {
            low = middle;
        }
    }
    return std::min(kLargestErrorBound, std::exp(high));
}

double nextErrorBound(double current, double wanted) {
    wanted = std::max(wanted, kSmallestErrorBound);
    if (!(current >= kSmallestErrorBound)) return wanted;   // the first frame (or no bound yet)
    if (wanted >= current) return wanted;
    if (wanted >= current * kErrorBoundFallBand) return current;
    return std::max(wanted, current * kErrorBoundFallPerFrame);
}

double frameErrorBound(const ChunkedTerrain& terrain, const ViewParameters& view,
                       const LevelOfDetailParameters& parameters, const ErrorBoundSettings& settings, double current) {
    if (settings.fixedBound > 0.0) return std::max(settings.fixedBound, kSmallestErrorBound);
    const FrameCosts costs = frameCosts(terrain, view, parameters);
    return nextErrorBound(current, smallestBoundWithinBudget(terrain, costs, settings.triangleBudget));
}
