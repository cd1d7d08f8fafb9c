// Deterministic noise for the default data: integer hashing, a fixed-seed generator and
// gradient noise, plain or periodic. Only +, -, *, / and sqrt touch the floats, so every
// platform with IEEE doubles computes the same values bit for bit.
#pragma once

#include <cstdint>

namespace defaultdata {

// Mixes the bits of a 32-bit value (a finaliser in the style of well-known integer hashes).
uint32_t hashInteger(uint32_t value);

// Hash of a lattice point and a seed.
uint32_t hashLattice(int32_t x, int32_t y, uint32_t seed);

// Small fixed-seed pseudo-random generator (xorshift64*), the same sequence everywhere.
class RandomSequence {
public:
    explicit RandomSequence(uint64_t seed);
    uint32_t nextInteger();
    // Uniform in [0, 1): the top 24 bits of the next value, scaled exactly.
    double nextUnit();

private:
    uint64_t state_;
};

// Gradient noise at (x, y) with lattice spacing 1, roughly in -1..1 (0 at lattice points).
// period > 0 wraps the lattice every period cells in both directions, so the noise repeats
// every period units; period 0 means no wrap.
double gradientNoise(double x, double y, uint32_t seed, int32_t period);

// Gradient noise with lattice spacing cellX along x and cellY along y (stretched features);
// with period > 0 (a multiple of both spacings) it repeats every period units on both axes.
double stretchedNoise(double x, double y, double cellX, double cellY, uint32_t seed, int32_t period);

// Fractal sum of octaves of gradient noise: octave k has lattice spacing baseCell / 2^k and
// weight gain^k; the sum is divided by the sum of weights, so it stays roughly in -1..1.
// With period > 0 (in units of x and y; a multiple of baseCell whose octaves stay whole) the
// result repeats every period units.
double fractalNoise(double x, double y, double baseCell, int octaves, double gain, uint32_t seed,
                    int32_t period);

// Ridged fractal noise in 0..1: octaves of 1 - |noise|, squared, so thin sharp crests sit on
// the zero lines of the noise. Same parameters as fractalNoise.
double ridgedNoise(double x, double y, double baseCell, int octaves, double gain, uint32_t seed,
                   int32_t period);

// Smooth step of t limited to 0..1: 3t^2 - 2t^3.
double smoothStep(double t);

}  // namespace defaultdata
