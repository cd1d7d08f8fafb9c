// Tile images from periodic noise: colour ramps over fractal and ridged noise with a little
// per-pixel grain, all repeating every kTileSize pixels.
#include "tiles.h"

#include <cstddef>

#include "noise.h"

namespace defaultdata {

namespace {

constexpr int kSize = kTileSize;
constexpr int32_t kPeriod = kTileSize;

struct Colour {
    double red;
    double green;
    double blue;
};

Colour mix(const Colour& a, const Colour& b, double t) {
    return {a.red + (b.red - a.red) * t, a.green + (b.green - a.green) * t, a.blue + (b.blue - a.blue) * t};
}

Colour scale(const Colour& c, double factor) {
    return {c.red * factor, c.green * factor, c.blue * factor};
}

// Colour ramp over t in 0..1 through evenly spaced stops.
template <size_t N>
Colour ramp(const Colour (&stops)[N], double t) {
    if (t <= 0.0) return stops[0];
    if (t >= 1.0) return stops[N - 1];
    const double position = t * static_cast<double>(N - 1);
    const size_t index = static_cast<size_t>(position);
    return mix(stops[index], stops[index + 1], position - static_cast<double>(index));
}

// Per-pixel grain in -1..1, from the hash of the pixel (so it repeats with the tile).
double grain(int x, int y, uint32_t seed) {
    return static_cast<double>(hashLattice(x, y, seed) & 0xffffU) / 32767.5 - 1.0;
}

uint8_t toByte(double value) {
    if (value <= 0.0) return 0;
    if (value >= 255.0) return 255;
    return static_cast<uint8_t>(value + 0.5);
}

template <typename ColourAt>
std::vector<uint8_t> paint(ColourAt colourAt) {
    std::vector<uint8_t> pixels(static_cast<size_t>(kSize) * kSize * 3);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const Colour c = colourAt(x, y);
            const size_t at = (static_cast<size_t>(y) * kSize + static_cast<size_t>(x)) * 3;
            pixels[at] = toByte(c.red);
            pixels[at + 1] = toByte(c.green);
            pixels[at + 2] = toByte(c.blue);
        }
    }
    return pixels;
}

}  // namespace

std::vector<uint8_t> makeSteepTile() {
    // Layers of sand, ochre and brown earth, bent and pinched by warping noise.
    static const Colour kStrata[] = {
        {222, 196, 146}, {196, 152, 96}, {168, 112, 72}, {212, 178, 124},
        {150, 104, 70},  {228, 206, 160}, {184, 132, 84}, {206, 170, 116},
    };
    return paint([](int x, int y) {
        const double warp = 14.0 * fractalNoise(x, y, 64.0, 3, 0.5, 201U, kPeriod) +
                            3.0 * fractalNoise(x, y, 16.0, 2, 0.5, 202U, kPeriod);
        const double layer = y + warp;
        // A band value repeating every 256 units of layer: fractal noise along one axis.
        const double band = 0.5 + 0.5 * fractalNoise(layer, 0.0, 32.0, 4, 0.55, 203U, kPeriod);
        Colour c = ramp(kStrata, band);
        // Weathering: darker streaks running down the face, and grain.
        const double streak = stretchedNoise(x, y, 4.0, 32.0, 204U, kPeriod);
        c = scale(c, 0.92 + 0.08 * streak + 0.05 * grain(x, y, 205U));
        return c;
    });
}

std::vector<uint8_t> makeRockTile() {
    static const Colour kStone[] = {{92, 88, 84}, {124, 118, 110}, {150, 144, 134}, {176, 170, 160}};
    return paint([](int x, int y) {
        const double mottle = 0.5 + 0.5 * fractalNoise(x, y, 64.0, 5, 0.55, 301U, kPeriod);
        Colour c = ramp(kStone, mottle);
        // A brownish tint in patches, as on weathered stone.
        const double tint = 0.5 + 0.5 * fractalNoise(x, y, 32.0, 3, 0.5, 302U, kPeriod);
        c = mix(c, {c.red * 1.08, c.green * 0.98, c.blue * 0.86}, tint);
        // Cracks: the crests of ridged noise, dark and a few pixels wide.
        const double crest = ridgedNoise(x, y, 64.0, 3, 0.5, 303U, kPeriod);
        double crack = (crest - 0.72) / 0.2;
        crack = crack < 0.0 ? 0.0 : (crack > 1.0 ? 1.0 : crack);
        c = scale(c, 1.0 - 0.45 * crack * crack);
        return scale(c, 1.0 + 0.07 * grain(x, y, 304U));
    });
}

std::vector<uint8_t> makeGrassTile() {
    static const Colour kGrass[] = {{72, 124, 40}, {98, 154, 50}, {122, 178, 60}, {154, 186, 78}};
    return paint([](int x, int y) {
        const double patch = 0.5 + 0.5 * fractalNoise(x, y, 64.0, 5, 0.5, 401U, kPeriod);
        Colour c = ramp(kGrass, patch);
        // Dry, yellower tufts in places.
        const double dry = fractalNoise(x, y, 16.0, 2, 0.5, 402U, kPeriod);
        if (dry > 0.2) c = mix(c, {150, 148, 80}, (dry - 0.2) * 0.6);
        const double blades = fractalNoise(x, y, 4.0, 2, 0.5, 404U, kPeriod);
        return scale(c, 1.0 + 0.06 * blades + 0.03 * grain(x, y, 403U));
    });
}

std::vector<uint8_t> makeWaterTile() {
    static const Colour kWater[] = {{30, 78, 122}, {36, 90, 136}, {44, 104, 148}};
    return paint([](int x, int y) {
        const double depth = 0.5 + 0.5 * fractalNoise(x, y, 128.0, 4, 0.5, 501U, kPeriod);
        Colour c = ramp(kWater, depth);
        // Soft light bands where the surface catches the sky.
        const double glint = ridgedNoise(x, y, 32.0, 3, 0.5, 502U, kPeriod);
        double light = (glint - 0.6) / 0.4;
        light = light < 0.0 ? 0.0 : light;
        c = mix(c, {110, 160, 190}, 0.2 * light * light);
        return scale(c, 1.0 + 0.03 * grain(x, y, 503U));
    });
}

}  // namespace defaultdata
