// The default tile images: steep strata, rock, grass and water, 256 x 256 and seamless.
#pragma once

#include <cstdint>
#include <vector>

namespace defaultdata {

constexpr int kTileSize = 256;

// Each returns kTileSize x kTileSize pixels of R, G, B bytes, bottom row first. Every pattern is
// built from noise with a period of kTileSize, so the tile repeats with no edge: the texture
// synthesis wraps it over the terrain, one tile pixel per grid step (4 x 4 texels).
std::vector<uint8_t> makeSteepTile();
std::vector<uint8_t> makeRockTile();
std::vector<uint8_t> makeGrassTile();
std::vector<uint8_t> makeWaterTile();

}  // namespace defaultdata
