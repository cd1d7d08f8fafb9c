// Node to page mapping for the chunked terrain's draw.
#include "app/terrain_pages.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// Samples across a level-0 page's interior.
constexpr int kPageSamples = kTexturePageTexels / kTexelsPerSample;

}  // namespace

int nodePageLevel(int nodeLevel, int chunkQuads) {
    int level = nodeLevel;
    // With 64 samples a page and chunkQuads 256, quads goes 64, 128, 256: two steps, so a level-1
    // node gets page level 3.
    for (int quads = kPageSamples; quads < chunkQuads; quads *= 2) ++level;
    return level;
}

TexturePageKey nodePageKey(const ChunkNode& node, int pageLevel) {
    // Widened before the shift so that coarse levels do not overflow an int. At level 2 a page
    // covers 256 samples, so first column 768 gives page column 3.
    const int64_t pageSamples = int64_t(kPageSamples) << pageLevel;
    return {pageLevel, int(node.firstColumn / pageSamples), int(node.firstRow / pageSamples)};
}

TexturePageKey pageForNode(const ChunkNode& node, int chunkQuads, const TexturePageLayout& layout) {
    return nodePageKey(node, std::min(nodePageLevel(node.level, chunkQuads), layout.topLevel));
}

double texelPixels(int pageLevel, double distance, double pixelsPerUnit) {
    // Written as a negation so that NaN takes this branch too.
    if (!(distance > 0.0)) return std::numeric_limits<double>::infinity();
    const double texelUnits = std::ldexp(1.0, pageLevel) / double(kTexelsPerSample);
    return texelUnits * pixelsPerUnit / distance;
}
