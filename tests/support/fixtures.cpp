// Fixture fields, tiles and layers.
#include "support/fixtures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace test_support {

HeightField constantField(int width, int depth, float height) {
    HeightField field;
    field.width = width;
    field.depth = depth;
    field.heights.assign(size_t(width) * size_t(depth), height);
    return field;
}

HeightField mountainField(int width, int depth) {
    HeightField field;
    field.width = width;
    field.depth = depth;
    field.heights.resize(size_t(width) * size_t(depth));
    for (int row = 0; row < depth; ++row) {
        for (int column = 0; column < width; ++column) {
            const double u = double(column) / width, v = double(row) / depth;
            double h = 0.0;
            const double peaks[4][3] = {{0.25, 0.3, 0.9}, {0.7, 0.25, 0.6}, {0.3, 0.75, 0.75}, {0.75, 0.7, 1.0}};
            for (const auto& peak : peaks) {
                const double du = u - peak[0], dv = v - peak[1];
                // Each peak is a round bump that falls to 1/e of its height at a distance of
                // sqrt(0.012), about 0.11 of the field's side.
                h += peak[2] * std::exp(-(du * du + dv * dv) / 0.012);
            }
            // The ripple follows the grid indices, not u and v, so its wavelength in samples is
            // the same at every field size.
            h += 0.05 * std::sin(column * 0.7) * std::cos(row * 0.45) + 0.04 * u;
            // Ripple troughs can go below 0 and a summit with ripple above 1, so the clamp is what
            // holds the range.
            h = std::fmin(std::fmax(h, 0.0), 1.0);
            field.heights[size_t(row) * width + column] = static_cast<float>(h * 40.0);
        }
    }
    return field;
}

std::unique_ptr<RgbImage> patternTile(int sizeX, int sizeY, unsigned seed) {
    auto tile = std::make_unique<RgbImage>();
    tile->sizeX = sizeX;
    tile->sizeY = sizeY;
    tile->data.resize(size_t(sizeX) * sizeY * 3);
    uint32_t state = seed * 2654435761u + 1u;
    for (uint8_t& byte : tile->data) {
        state = state * 1664525u + 1013904223u;
        // The top byte is taken because the low bits of a generator modulo 2^32 repeat after short
        // periods.
        byte = uint8_t(state >> 24);
    }
    return tile;
}

void addViewerLikeLayers(TerrainTextureGenerator& generator, int tileX, int tileY) {
    std::vector<std::string> files;
    for (const LayerRule& rule : kViewerLayerRules) {
        if (rule.tilePath == nullptr) {
            generator.addLayer(rule, nullptr);
            continue;
        }
        const auto known = std::find(files.begin(), files.end(), rule.tilePath);
        // find returns end for a new path, so its seed is one past the paths already stored. This
        // is worked out before push_back, which can invalidate known. Paths A, B, A give seeds 1,
        // 2, 1.
        const unsigned seed = unsigned(known - files.begin()) + 1;
        if (known == files.end()) files.push_back(rule.tilePath);
        generator.addLayer(rule, patternTile(tileX, tileY, seed));
    }
}

}  // namespace test_support
