// The default heightmap: four big mountains around lake valleys, 256 x 256 grey bytes.
#pragma once

#include <cstdint>
#include <vector>

namespace defaultdata {

constexpr int kHeightmapSize = 256;

// Returns kHeightmapSize x kHeightmapSize height bytes, row 0 first (the TGA's bottom row, which
// the viewer places at world z = +128, its far side at z = -127), column 0 at world x = -128.
// The bytes span exactly 0 to 255; the viewer scales them to heights 0..40 and floods everything
// below height 10 (bytes below about 64) inside its water sheet.
std::vector<uint8_t> makeHeightmap();

}  // namespace defaultdata
