// Deterministic inputs of the terrain and texture tests (and the benchmark): height fields, tile
// images and the viewer's layer rules with tiles made in memory.
#pragma once

#include "image/bmp.h"
#include "terrain/height_field.h"
#include "texgen/texture_layers.h"

#include <memory>

namespace test_support {

// width x depth samples, all of the given height.
HeightField constantField(int width, int depth, float height);

// Heights 0..40: a few round mountains, ridges and a fine ripple, so every slope and height band
// of the layer table shows somewhere, and the edges differ from one another.
HeightField mountainField(int width, int depth);

// A tile of sizeX x sizeY pixels whose bytes vary with position and seed.
std::unique_ptr<RgbImage> patternTile(int sizeX, int sizeY, unsigned seed);

// The viewer's six rules (kViewerLayerRules) with in-memory tiles of the given sizes in place of
// the files: each tile file gets a pattern of its own (seeds 1, 2, 3 in the order the files first
// appear), and the layers that share a file share the pattern.
void addViewerLikeLayers(TerrainTextureGenerator& generator, int tileX, int tileY);

}  // namespace test_support
