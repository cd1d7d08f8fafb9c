// The frame budget's error bound without a window: the hysteresis rule, the search for the
// smallest bound within a budget on a rough field, and a still eye keeping a still bound.
#include "terrain/error_bound.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// Heights 0..height from a fixed pseudo-random sequence: rough at every scale, so a 1-pixel bound
// keeps full detail far away.
HeightField noiseField(int side, float height) {
    HeightField field;
    field.width = side;
    field.depth = side;
    uint32_t state = 987654321u;
    for (int i = 0; i < side * side; ++i) {
        state = state * 1664525u + 1013904223u;
        field.heights.push_back(height * float(state >> 8) / float(1u << 24));
    }
    return field;
}

// Low over the middle of the south edge looking across the map, as the benchmark's hardest view.
ViewParameters acrossTheMap(const HeightField& field) {
    ViewParameters view;
    view.eyeX = 0.0;
    view.eyeY = 60.0;
    view.eyeZ = field.depth / 2.0 - 2.0;
    view.targetX = 0.0;
    view.targetY = 59.0;
    view.targetZ = view.eyeZ - 10.0;
    view.farPlane = 2.0 * field.depth;
    return view;
}

}  // namespace

TEST(ErrorBoundHysteresis, RisesAtOnceFallsSlowlyAndNeverBelowOnePixel) {
    struct Case {
        const char* what;
        double current, wanted, expected;
    };
    const Case cases[] = {
        {"first frame takes what the budget wants", 0.0, 3.0, 3.0},
        {"first frame, smooth map", 0.0, 1.0, 1.0},
        {"never below 1 pixel", 0.0, 0.25, 1.0},
        {"over budget: up at once", 2.0, 7.5, 7.5},
        {"the same", 4.0, 4.0, 4.0},
        {"a little below: held", 4.0, 3.3, 4.0},
        {"at the band's edge: held", 4.0, 4.0 * kErrorBoundFallBand, 4.0},
        {"far below: one step down", 4.0, 1.0, 4.0 * kErrorBoundFallPerFrame},
        {"just beyond the band: down to what is wanted at most", 4.0, 3.19, 4.0 * kErrorBoundFallPerFrame},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_DOUBLE_EQ(nextErrorBound(c.current, c.wanted), c.expected);
    }
    // Falling from far above, it settles within the band above what is wanted, and stays there.
    double bound = 100.0;
    for (int frame = 0; frame < 200; ++frame) {
        const double next = nextErrorBound(bound, 2.0);
        EXPECT_GE(next, bound * kErrorBoundFallPerFrame);
        bound = next;
    }
    EXPECT_GE(bound, 2.0);
    EXPECT_LE(bound, 2.0 / kErrorBoundFallBand);
    EXPECT_EQ(nextErrorBound(bound, 2.0), bound);
    // However little is wanted, falling stops at 1 pixel.
    for (int frame = 0; frame < 200; ++frame) {
        bound = nextErrorBound(bound, 0.25);
        ASSERT_GE(bound, 1.0);
    }
    EXPECT_LE(bound, 1.0 / kErrorBoundFallBand);
}

TEST(ErrorBoundBudget, SmallestBoundWithinTheBudgetOnARoughField) {
    const HeightField field = noiseField(257, 40.0f);
    ChunkedTerrain terrain;
    ASSERT_EQ(buildChunkedTerrain(field, 0, 0, 0, terrain, 16), ChunkedTerrainStatus::Ok);
    const ViewParameters view = acrossTheMap(field);
    const LevelOfDetailParameters parameters;
    const FrameCosts costs = frameCosts(view, parameters);
    const int64_t atOnePixel = trianglesUnderBound(terrain, costs, 1.0);
    const int64_t atCoarsest = trianglesUnderBound(terrain, costs, kLargestErrorBound);
    ASSERT_GT(atOnePixel, 4 * atCoarsest);

    for (const int64_t budget : {atOnePixel * 2, atOnePixel / 2, atOnePixel / 5, atCoarsest * 2, atCoarsest / 2}) {
        SCOPED_TRACE(budget);
        const double bound = smallestBoundWithinBudget(terrain, costs, budget);
        ASSERT_GE(bound, kSmallestErrorBound);
        ASSERT_LE(bound, kLargestErrorBound);
        if (budget >= atOnePixel) {
            EXPECT_EQ(bound, 1.0);
        } else if (budget < atCoarsest) {
            EXPECT_EQ(bound, kLargestErrorBound);   // nothing fits: the coarsest
        } else {
            EXPECT_LE(trianglesUnderBound(terrain, costs, bound), budget);
            EXPECT_GT(trianglesUnderBound(terrain, costs, bound * 0.99), budget);   // and no more than needed
        }
        // What the frame draws at that bound, skirts included, stays within the estimate.
        LevelOfDetailParameters chosen = parameters;
        chosen.pixelError = bound;
        const ChunkSelection selection = selectChunksForView(terrain, view, chosen);
        EXPECT_LE(selection.surfaceTriangles + selection.skirtTriangles, trianglesUnderBound(terrain, costs, bound));
        if (budget >= atCoarsest) {
            EXPECT_LE(selection.surfaceTriangles + selection.skirtTriangles, budget);
        }
    }
}

TEST(ErrorBoundBudget, StillEyeStillLevelsAndSmoothGroundAtOnePixel) {
    const LevelOfDetailParameters parameters;
    ErrorBoundSettings settings;

    // Rough ground over the budget: the bound settles at once and neither it nor the nodes drawn
    // change while the eye stands still.
    const HeightField rough = noiseField(257, 40.0f);
    ChunkedTerrain terrain;
    ASSERT_EQ(buildChunkedTerrain(rough, 0, 0, 0, terrain, 16), ChunkedTerrainStatus::Ok);
    const ViewParameters view = acrossTheMap(rough);
    settings.triangleBudget = trianglesUnderBound(terrain, frameCosts(view, parameters), 1.0) / 4;
    double bound = frameErrorBound(terrain, view, parameters, settings, 0.0);
    EXPECT_GT(bound, 1.0);
    LevelOfDetailParameters chosen = parameters;
    chosen.pixelError = bound;
    auto drawnNodes = [&](const LevelOfDetailParameters& levelOfDetail) {
        std::vector<int> nodes;
        for (const ChunkDraw& draw : selectChunksForView(terrain, view, levelOfDetail).draws) nodes.push_back(draw.node);
        return nodes;
    };
    const std::vector<int> nodes = drawnNodes(chosen);
    for (int frame = 0; frame < 30; ++frame) {
        const double next = frameErrorBound(terrain, view, parameters, settings, bound);
        ASSERT_EQ(next, bound) << "frame " << frame;
        chosen.pixelError = next;
        ASSERT_EQ(drawnNodes(chosen), nodes);
    }

    // A fixed bound is kept whatever the budget.
    settings.fixedBound = 3.5;
    EXPECT_EQ(frameErrorBound(terrain, view, parameters, settings, bound), 3.5);

    // Smooth ground within the budget: 1 pixel, today's picture.
    HeightField flat;
    flat.width = flat.depth = 257;
    flat.heights.assign(size_t(257) * 257, 5.0f);
    ChunkedTerrain flatTerrain;
    ASSERT_EQ(buildChunkedTerrain(flat, 0, 0, 0, flatTerrain, 16), ChunkedTerrainStatus::Ok);
    EXPECT_EQ(frameErrorBound(flatTerrain, acrossTheMap(flat), parameters, ErrorBoundSettings(), 0.0), 1.0);
}
