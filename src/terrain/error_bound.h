// The frame budget of the chunked terrain: each frame's screen-space error bound chosen so that
// the nodes the quadtree's selection draws for the view stay within a triangle budget, never below 1 pixel, and moved with
// hysteresis so that levels hold still while the eye does. Pure code over plain data.
#pragma once

#include "terrain/chunked_terrain.h"

#include <cstdint>
#include <vector>

// Bounds in pixels. Below 1 pixel nothing would look better; beyond the largest even the
// coarsest levels have been reached for any map that loads, so the search stops there.
constexpr double kSmallestErrorBound = 1.0;
constexpr double kLargestErrorBound = 4096.0;

// Triangles per frame that hold about 60 frames per second at 640 x 480 under Mesa's llvmpipe on
// a 15-core machine, textured and lit, with the depth test sparing what lies behind, for the
// quadtree's hundred or so draw calls a frame (measured with lod-benchmark on rough and mirrored
// 4096 maps; see the README's section on large maps). Fewer than nodes of 64 x 64 quads took for
// the same rate (200000): a counted triangle of the smaller nodes costs more, as measured.
constexpr int64_t kDefaultTriangleBudget = 160000;

// The hysteresis of the bound: it rises at once to whatever the budget needs, and falls only once
// the budget allows a bound below kErrorBoundFallBand times the current one, then by at most
// kErrorBoundFallPerFrame per frame, so that a still eye keeps a still bound.
constexpr double kErrorBoundFallBand = 0.8;
constexpr double kErrorBoundFallPerFrame = 0.95;

// What the bound search needs of the view: its frustum, its eye and the pixels per unit of error
// per unit of distance (errorPixelsPerUnit) of the viewport.
struct FrameCosts {
    double pixelsPerUnit = 0.0;
    Frustum frustum;
    double eyeX = 0.0, eyeY = 0.0, eyeZ = 0.0;
};
FrameCosts frameCosts(const ViewParameters& view, const LevelOfDetailParameters& parameters);

// Triangles of the nodes the walk from the root draws under the bound (every node counted as
// built), each with the skirts of all four edges: no fewer than the frame draws at that bound.
int64_t trianglesUnderBound(const ChunkedTerrain& terrain, const FrameCosts& costs, double bound);

// The smallest bound from kSmallestErrorBound to kLargestErrorBound whose triangles stay within
// the budget (to about 0.1 %, rounded up); kLargestErrorBound when none does.
double smallestBoundWithinBudget(const ChunkedTerrain& terrain, const FrameCosts& costs, int64_t budget);

// The bound of the next frame, from this frame's (current) and the smallest the budget allows
// (wanted), by the hysteresis rule above; never below kSmallestErrorBound.
double nextErrorBound(double current, double wanted);

// How the frames choose their bound: fixed, or under a triangle budget.
struct ErrorBoundSettings {
    double fixedBound = 0.0;   // pixels, at least kSmallestErrorBound; 0: chosen under the budget
    int64_t triangleBudget = kDefaultTriangleBudget;
};

// The bound of the frame with the given view, after a frame drawn with the bound current (0
// before the first): the fixed bound, or nextErrorBound of current and the smallest bound that
// keeps the view within the budget.
double frameErrorBound(const ChunkedTerrain& terrain, const ViewParameters& view,
                       const LevelOfDetailParameters& parameters, const ErrorBoundSettings& settings, double current);
