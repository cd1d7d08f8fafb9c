// Integer hashing, the fixed-seed generator and gradient noise for the default data.
#include "noise.h"

#include <cmath>

namespace defaultdata {

// Each step can be undone (a right shift folded in by xor, or a multiplication by an odd constant
// modulo 2^32), so different inputs never collide. Zero maps to zero.
uint32_t hashInteger(uint32_t value) {
    value ^= value >> 16;
    value *= 0x7feb352dU;
    value ^= value >> 15;
    value *= 0x846ca68bU;
    value ^= value >> 16;
    return value;
}

// Seed, x and y enter in successive rounds, so each is mixed before the next arrives and swapping
// x and y generally changes the result. Negative coordinates convert modulo 2^32, which is well
// defined.
uint32_t hashLattice(int32_t x, int32_t y, uint32_t seed) {
    uint32_t h = hashInteger(seed ^ 0x9e3779b9U);
    h = hashInteger(h ^ static_cast<uint32_t>(x));
    h = hashInteger(h ^ (static_cast<uint32_t>(y) * 0x85ebca6bU));
    return h;
}

// A zero state would stay zero through every shift and xor, so seed 0 is replaced by a fixed
// nonzero constant.
RandomSequence::RandomSequence(uint64_t seed) : state_(seed ? seed : 0x2545f4914f6cdd1dULL) {}

// The multiplication only scrambles the returned value and is not stored back; the result is the
// upper half of the 64-bit product.
uint32_t RandomSequence::nextInteger() {
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    return static_cast<uint32_t>((state_ * 0x2545f4914f6cdd1dULL) >> 32);
}

double RandomSequence::nextUnit() {
    // 16777216 is 2^24, so the largest result is 16777215/16777216, just below 1, and the division
    // is exact in a double.
    return static_cast<double>(nextInteger() >> 8) / 16777216.0;
}

namespace {

// Eight gradient directions; the diagonals are 1/sqrt(2) written out, not computed.
constexpr double kDiagonal = 0.70710678118654752;
// Read both tables at the same index: entry 4 is (kDiagonal, kDiagonal), entry 7 its opposite. All
// eight vectors have length 1.
constexpr double kGradientX[8] = {1.0, -1.0, 0.0, 0.0, kDiagonal, -kDiagonal, kDiagonal, -kDiagonal};
constexpr double kGradientY[8] = {0.0, 0.0, 1.0, -1.0, kDiagonal, kDiagonal, -kDiagonal, -kDiagonal};

// Quintic fade 6t^5 - 15t^4 + 10t^3: continuous second derivative across cells.
double fade(double t) {
    return t * t * t * (t * (t * 6.0 - 15.0) + 10.0);
}

int32_t wrapIndex(int32_t index, int32_t period) {
    if (period <= 0) return index;
    // The remainder takes the sign of the index, so with period 8, index -1 gives -1 and must be
    // moved up to 7.
    const int32_t wrapped = index % period;
    return wrapped < 0 ? wrapped + period : wrapped;
}

double cornerContribution(int32_t cellX, int32_t cellY, double dx, double dy, uint32_t seed,
                          int32_t periodX, int32_t periodY) {
    // Only the cell indices are wrapped, not the offsets, so cell 0 and cell periodX share one
    // gradient and the noise joins without a seam. The mask picks one of the eight directions.
    const uint32_t h = hashLattice(wrapIndex(cellX, periodX), wrapIndex(cellY, periodY), seed) & 7U;
    return kGradientX[h] * dx + kGradientY[h] * dy;
}

// Gradient noise in lattice units, wrapping every periodX cells along x and periodY along y.
double latticeNoise(double x, double y, uint32_t seed, int32_t periodX, int32_t periodY) {
    // A plain cast would truncate towards zero: x = -0.25 must give cell -1 with fraction 0.75,
    // not cell 0 with fraction -0.25.
    const double floorX = std::floor(x);
    const double floorY = std::floor(y);
    const int32_t cellX = static_cast<int32_t>(floorX);
    const int32_t cellY = static_cast<int32_t>(floorY);
    const double fx = x - floorX;
    const double fy = y - floorY;
    const double n00 = cornerContribution(cellX, cellY, fx, fy, seed, periodX, periodY);
    // Offsets are measured from each corner itself, hence the -1 for the right and upper ones. On
    // a lattice point fx, fy, u and v are 0, so only n00 counts and it is 0.
    const double n10 = cornerContribution(cellX + 1, cellY, fx - 1.0, fy, seed, periodX, periodY);
    const double n01 = cornerContribution(cellX, cellY + 1, fx, fy - 1.0, seed, periodX, periodY);
    const double n11 = cornerContribution(cellX + 1, cellY + 1, fx - 1.0, fy - 1.0, seed, periodX, periodY);
    const double u = fade(fx);
    const double v = fade(fy);
    const double bottom = n00 + (n10 - n00) * u;
    const double top = n01 + (n11 - n01) * u;
    // Gradient noise of unit gradients peaks near 0.7; scale it to about -1..1.
    return (bottom + (top - bottom) * v) * 1.4;
}

}  // namespace

double gradientNoise(double x, double y, uint32_t seed, int32_t period) {
    return latticeNoise(x, y, seed, period, period);
}

double stretchedNoise(double x, double y, double cellX, double cellY, uint32_t seed, int32_t period) {
    // The wrap is counted in cells, separately per axis: a period of 256 with spacings 4 and 32
    // gives 64 and 8 cells.
    const int32_t periodX = period > 0 ? static_cast<int32_t>(period / cellX) : 0;
    const int32_t periodY = period > 0 ? static_cast<int32_t>(period / cellY) : 0;
    return latticeNoise(x / cellX, y / cellY, seed, periodX, periodY);
}

double fractalNoise(double x, double y, double baseCell, int octaves, double gain, uint32_t seed,
                    int32_t period) {
    double sum = 0.0;
    double weightSum = 0.0;
    double weight = 1.0;
    double cell = baseCell;
    for (int octave = 0; octave < octaves; ++octave) {
        // Lattice cells per period at this octave: callers pick periods of whole cells.
        const int32_t cellsPerPeriod = period > 0 ? static_cast<int32_t>(period / cell) : 0;
        // The seed changes with the octave; with one seed and no wrap, each octave would be a
        // half-size copy of the one before.
        sum += weight * gradientNoise(x / cell, y / cell, seed + static_cast<uint32_t>(octave) * 101U,
                                      cellsPerPeriod);
        weightSum += weight;
        weight *= gain;
        cell *= 0.5;
    }
    // Three octaves at gain 0.5 divide by 1.75. octaves must be at least 1, or this is 0/0.
    return sum / weightSum;
}

double ridgedNoise(double x, double y, double baseCell, int octaves, double gain, uint32_t seed,
                   int32_t period) {
    double sum = 0.0;
    double weightSum = 0.0;
    double weight = 1.0;
    double cell = baseCell;
    for (int octave = 0; octave < octaves; ++octave) {
        const int32_t cellsPerPeriod = period > 0 ? static_cast<int32_t>(period / cell) : 0;
        double n = gradientNoise(x / cell, y / cell, seed + static_cast<uint32_t>(octave) * 131U,
                                 cellsPerPeriod);
        n = 1.0 - std::fabs(n);
        // Clamp before squaring, which would otherwise turn a negative value into a positive
        // contribution. Noise 0 contributes its full weight, noise of 0.5 or -0.5 a quarter of it.
        if (n < 0.0) n = 0.0;
        sum += weight * n * n;
        weightSum += weight;
        weight *= gain;
        cell *= 0.5;
    }
    return sum / weightSum;
}

double smoothStep(double t) {
    // The limits let callers pass unbounded ratios; the curve meets both with zero slope. For
    // example, t = 0.25 gives 0.15625.
    if (t <= 0.0) return 0.0;
    if (t >= 1.0) return 1.0;
    return t * t * (3.0 - 2.0 * t);
}

}  // namespace defaultdata
