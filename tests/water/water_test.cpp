// Water sheet: ring-wave heights, bounded phases, set-up without the texture file, cell vertices.
#include "water/water.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>

namespace {

// A zeroed sheet set up as the scene set-up does, minus the texture.
std::unique_ptr<WaterSurface> freshWater() {
    auto water = std::make_unique<WaterSurface>();
    resetWater(*water);
    return water;
}

// One height as the plain C of the water's rule computes it: the distance's squares summed in
// int, its root in double; amplitude x sin(K x (phase + d / -4)) with the sum in float and the
// product and sine in double, each result stored as a float.
float literalHeight(int i, int j, float phase) {
    const float d = (float)std::sqrt((double)((j - 32) * (j - 32) + (i - 32) * (i - 32)));
    return (float)(2.0f * std::sin(0.3f * 6.28318 * (phase + d / -4)));
}

TEST(WaterAnimation, FirstStepHeights) {
    auto water = freshWater();
    animateWater(*water);
    for (const auto& row : water->phases) {
        for (float phase : row) ASSERT_EQ(phase, 0.01f);
    }
    EXPECT_NEAR(water->heights[32][32], 0.0377f, 5e-5f);
    EXPECT_NEAR(water->heights[32][36], -1.9134f, 5e-5f);
    EXPECT_NEAR(water->heights[0][0], -1.2641f, 5e-5f);
    EXPECT_FLOAT_EQ(waterCentreDistance(0, 0), 45.254833f);
    // Every point exactly as the literal rendering: a sine argument rounded to float, or a
    // distance taken in float, changes some of them.
    for (int i = 0; i < kWaterGridSize; ++i) {
        for (int j = 0; j < kWaterGridSize; ++j) {
            ASSERT_EQ(water->heights[i][j], literalHeight(i, j, (float)(0.0f + 0.01))) << i << "," << j;
        }
    }
}

TEST(WaterAnimation, RingsAreSymmetricAndWithinAmplitude) {
    auto water = freshWater();
    for (int frame = 0; frame < 400; ++frame) {   // past the first phase wrap at frame 334
        animateWater(*water);
        std::map<int, float> heightBySquaredDistance;
        for (int i = 0; i < kWaterGridSize; ++i) {
            for (int j = 0; j < kWaterGridSize; ++j) {
                const float height = water->heights[i][j];
                ASSERT_LE(std::fabs(height), water->amplitude) << i << "," << j;
                const int squared = (i - 32) * (i - 32) + (j - 32) * (j - 32);
                auto [it, inserted] = heightBySquaredDistance.emplace(squared, height);
                if (!inserted) {
                    ASSERT_EQ(it->second, height) << "frame " << frame << " at " << i << "," << j;
                }
            }
        }
    }
}

TEST(WaterAnimation, ResetRestartsTheRipples) {
    auto water = freshWater();
    animateWater(*water);
    const float firstCentre = water->heights[32][32];
    const float firstCorner = water->heights[0][0];
    for (int frame = 0; frame < 50; ++frame) animateWater(*water);
    water->amplitude = 0.5f;
    resetWater(*water);
    EXPECT_EQ(water->amplitude, 2.0f);
    animateWater(*water);
    EXPECT_EQ(water->heights[32][32], firstCentre);
    EXPECT_EQ(water->heights[0][0], firstCorner);
}

TEST(WaterPhase, StepIsTakenInDoubleAndStoredAsFloat) {
    // phase = phase + 0.01 in plain C: the float phase widened to double, 0.01 added, the sum
    // stored back as a float. Until the first wrap (frame 334) every phase is exactly that.
    float literal = 0.0f;
    float phase = 0.0f;
    int differFromAFloatStep = 0;
    for (int frame = 1; frame <= 333; ++frame) {
        const float floatStep = literal + 0.01f;
        literal = (float)((double)literal + 0.01);
        differFromAFloatStep += floatStep != literal;
        phase = advanceWaterPhase(phase);
        ASSERT_EQ(phase, literal) << "frame " << frame;
    }
    EXPECT_GT(differFromAFloatStep, 0);   // the two readings part on some frames
    auto water = freshWater();
    for (int frame = 0; frame < 333; ++frame) animateWater(*water);
    EXPECT_EQ(water->phases[7][40], literal);
    EXPECT_EQ(water->heights[7][40], literalHeight(7, 40, literal));
}

TEST(WaterPhase, WrapKeepsTheWave) {
    // The period makes the sine's argument move by 2 pi: heights just after a wrap match those
    // computed from the unwrapped phase.
    EXPECT_NEAR(kWaterWaveNumber * kWaterPhasePeriod, 6.283185307179586, 1e-6);
    float wrapped = 0.0f;
    double unwrapped = 0.0;
    for (int step = 0; step < 1000; ++step) {
        wrapped = advanceWaterPhase(wrapped);
        unwrapped += 0.01;
        ASSERT_GE(wrapped, 0.0f);
        ASSERT_LT(wrapped, kWaterPhasePeriod);
        for (float distance : {0.0f, 4.0f, 45.254833f}) {
            const double reference = 2.0 * std::sin(kWaterWaveNumber * (unwrapped - distance / 4.0));
            ASSERT_NEAR(waterHeight(2.0f, wrapped, distance), reference, 1e-4) << "step " << step;
        }
    }
}

TEST(WaterPhase, StillAdvancesAfterTenMillionSteps) {
    float phase = 0.0f;
    for (int step = 0; step < 10'000'000; ++step) phase = advanceWaterPhase(phase);
    EXPECT_GE(phase, 0.0f);
    EXPECT_LT(phase, kWaterPhasePeriod);
    // The next steps still move by 0.01 (to float precision at this magnitude), neither faster
    // nor frozen; a wrap shows as a step of 0.01 - period.
    for (int step = 0; step < 1000; ++step) {
        const float next = advanceWaterPhase(phase);
        float advance = next - phase;
        if (advance < 0) advance += kWaterPhasePeriod;
        ASSERT_NEAR(advance, 0.01f, 1e-6f) << "step " << step;
        phase = next;
    }
}

TEST(WaterCell, VertexTable) {
    auto water = freshWater();
    for (int i = 0; i < kWaterGridSize; ++i) {
        for (int j = 0; j < kWaterGridSize; ++j) water->heights[i][j] = float(i * 100 + j);
    }
    const int i = 10, j = 62;   // the last column of cells, whose far corner is column 63
    WaterVertex cell[6];
    waterCellVertices(*water, i, j, cell);
    const float s0 = 62.0f / 64, t0 = 10.0f / 64, e = 0.015625f;
    const float x0 = float(2.4 * 10), x1 = float(2.4 * 11), z0 = float(2.4 * 62), z1 = float(2.4 * 63);
    const WaterVertex expected[6] = {
        {s0, t0, x0, 1062.0f, z0},         {s0 + e, t0, x1, 1162.0f, z0}, {s0 + e, t0 + e, x1, 1163.0f, z1},
        {s0, t0 + e, x0, 1063.0f, z1},     {s0, t0, x0, 1062.0f, z0},     {s0 + e, t0 + e, x1, 1163.0f, z1},
    };
    for (int k = 0; k < 6; ++k) {
        SCOPED_TRACE("vertex " + std::to_string(k + 1));
        EXPECT_EQ(cell[k].s, expected[k].s);
        EXPECT_EQ(cell[k].t, expected[k].t);
        EXPECT_EQ(cell[k].x, expected[k].x);
        EXPECT_EQ(cell[k].y, expected[k].y);
        EXPECT_EQ(cell[k].z, expected[k].z);
    }
    // 2.4 x k is formed in double: 2.4f x 63 would round differently.
    EXPECT_NE(z1, 2.4f * 63);
}

// The default placement is the default scene's sheet; a fitted one spans the map's vertices, corner to
// corner, at its share of the height range.
TEST(WaterPlacement, DefaultAndFittedToTheMap) {
    const WaterPlacement original;
    EXPECT_EQ(original.originX, -68.0f);
    EXPECT_EQ(original.level, 10.0f);
    EXPECT_EQ(original.originZ, -68.0f);
    EXPECT_EQ(original.cellX, 2.4);
    EXPECT_EQ(original.cellZ, 2.4);

    struct Case {
        int width, depth;
        float low, high, fraction;
        float level;
    };
    const Case cases[] = {
        {256, 256, 0.0f, 40.0f, 0.25f, 10.0f},     // the default map's range: the default level
        {200, 120, 0.0f, 40.0f, 0.25f, 10.0f},
        {1024, 4096, -50.0f, 950.0f, 0.25f, 200.0f},   // LOW + (HIGH - LOW) / 4
        {257, 33, 10.0f, 20.0f, 0.0f, 10.0f},
        {257, 33, 10.0f, 20.0f, 1.0f, 20.0f},
        {64, 64, 0.0f, 40.0f, 0.6f, 24.0f},
    };
    auto water = freshWater();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.depth));
        const WaterPlacement placement = fittedWaterPlacement(c.width, c.depth, c.low, c.high, c.fraction);
        EXPECT_EQ(placement.level, c.level);
        // The mesh's corners: first column at width / 2 - width, rows at depth / 2 - row.
        const float firstColumnX = float(c.width) / 2.0f - float(c.width);
        const float lastRowZ = float(c.depth) / 2.0f - float(c.depth - 1);
        EXPECT_EQ(placement.originX, firstColumnX);
        EXPECT_EQ(placement.originZ, lastRowZ);
        WaterVertex first[6], last[6];
        waterCellVertices(*water, 0, 0, first, placement);
        waterCellVertices(*water, kWaterGridSize - 2, kWaterGridSize - 2, last, placement);
        EXPECT_EQ(first[0].x, 0.0f);
        EXPECT_EQ(first[0].z, 0.0f);
        // The far corner reaches the last column and the first row (to a float rounding).
        EXPECT_NEAR(placement.originX + last[2].x, firstColumnX + float(c.width - 1), 1e-3f);
        EXPECT_NEAR(placement.originZ + last[2].z, float(c.depth) / 2.0f, 1e-3f);
    }

    // The default spacing gives the table's vertices.
    WaterVertex byDefault[6], byOriginal[6];
    waterCellVertices(*water, 10, 62, byDefault);
    waterCellVertices(*water, 10, 62, byOriginal, original);
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(byDefault[k].x, byOriginal[k].x);
        EXPECT_EQ(byDefault[k].z, byOriginal[k].z);
    }
}

}  // namespace
