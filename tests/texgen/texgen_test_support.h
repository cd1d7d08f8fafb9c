// Fixtures for the texture synthesis tests: deterministic fields and tiles, and a scratch working
// directory (the viewer's layer table reads "textures/").
#pragma once

#include "terrain/height_field.h"
#include "texgen/texture_layers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>
#include <unistd.h>

namespace texgen_test {

inline HeightField constantField(int width, int depth, float height) {
    HeightField field;
    field.width = width;
    field.depth = depth;
    field.heights.assign(size_t(width) * size_t(depth), height);
    return field;
}

// Heights 0..40: a few round mountains, ridges and a fine ripple, so every slope and height band
// of the layer table shows somewhere, and the edges differ from one another.
inline HeightField mountainField(int width, int depth) {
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
                h += peak[2] * std::exp(-(du * du + dv * dv) / 0.012);
            }
            h += 0.05 * std::sin(column * 0.7) * std::cos(row * 0.45) + 0.04 * u;
            h = std::fmin(std::fmax(h, 0.0), 1.0);
            field.heights[size_t(row) * width + column] = static_cast<float>(h * 40.0);
        }
    }
    return field;
}

// A tile of sizeX x sizeY pixels whose bytes vary with position and seed.
inline std::unique_ptr<RgbImage> patternTile(int sizeX, int sizeY, unsigned seed) {
    auto tile = std::make_unique<RgbImage>();
    tile->sizeX = sizeX;
    tile->sizeY = sizeY;
    tile->data.resize(size_t(sizeX) * sizeY * 3);
    uint32_t state = seed * 2654435761u + 1u;
    for (uint8_t& byte : tile->data) {
        state = state * 1664525u + 1013904223u;
        byte = uint8_t(state >> 24);
    }
    return tile;
}

// The viewer's six rules with in-memory tiles of the given sizes in place of the files: each
// tile file gets a pattern of its own (seeds 1, 2, 3 in the order the files first appear), and
// the layers that share a file share the pattern.
inline void addViewerLikeLayers(TerrainTextureGenerator& generator, int tileX, int tileY) {
    std::vector<std::string> files;
    for (const LayerRule& rule : kViewerLayerRules) {
        if (rule.tilePath == nullptr) {
            generator.addLayer(rule, nullptr);
            continue;
        }
        const auto known = std::find(files.begin(), files.end(), rule.tilePath);
        const unsigned seed = unsigned(known - files.begin()) + 1;
        if (known == files.end()) files.push_back(rule.tilePath);
        generator.addLayer(rule, patternTile(tileX, tileY, seed));
    }
}

// Runs the test body in a fresh empty directory and returns to the previous one afterwards.
class ScratchDirectory {
public:
    ScratchDirectory() {
        char pattern[] = "/tmp/texgen-test-XXXXXX";
        const char* made = mkdtemp(pattern);
        if (made == nullptr || getcwd(previous, sizeof previous) == nullptr || chdir(made) != 0) {
            ADD_FAILURE() << "cannot enter a scratch directory";
            return;
        }
        path = made;
    }
    ~ScratchDirectory() {
        if (path.empty()) return;
        if (chdir(previous) != 0) ADD_FAILURE() << "cannot leave the scratch directory";
        std::error_code error;
        std::filesystem::remove_all(path, error);
    }
    const std::string& directory() const { return path; }

private:
    char previous[4096] = {};
    std::string path;
};

}  // namespace texgen_test
