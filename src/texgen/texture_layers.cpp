// The layer rules: adding them with their tiles, the viewer's layers, tile reads and texel shading.
#include "texgen/texture_layers.h"

#include "texgen/height_sampling.h"
#include "texgen/texel_shading.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <future>
#include <memory>
#include <new>
#include <string>
#include <system_error>
#include <utility>

namespace {

// Turns layer rules into the constants that texel shading reads. A rule becomes a record with unit
// colours and, when its image is usable, a pointer to a tile the generator owns; prepareLayer then
// replaces the record's angles by sines and cosines. addViewerLayers loads its tiles concurrently
// but adds the layers in table order through the same addLayer. mapLayerHeightBands is a separate
// step on prepared layers, for height ranges other than 0 to 40.
constexpr float kColourDivisor = 255.0f;

// An image the wrap-around can index: positive sizes and all sizeX x sizeY x 3 bytes present.
bool hasPixels(const RgbImage& image) {
    // The signs are checked before the casts, because a negative size would become a huge unsigned
    // one. The product is taken in 64 bits so that large sizes cannot wrap to a small need; a 2 x
    // 2 image needs 12 bytes, with no row padding.
    if (image.sizeX <= 0 || image.sizeY <= 0) return false;
    const uint64_t needed = uint64_t(image.sizeX) * uint64_t(image.sizeY) * 3u;
    return image.data.size() >= needed;
}

}  // namespace

// Entry n is n / 255 as a float, so a tile byte becomes a unit colour by lookup: 0 gives 0, 51
// about 0.2 and 255 exactly 1.
constexpr float kByteToUnit[256] = {
#define TEXGEN_UNIT(n) float(n) / 255.0f
#define TEXGEN_UNIT4(n) TEXGEN_UNIT(n), TEXGEN_UNIT(n + 1), TEXGEN_UNIT(n + 2), TEXGEN_UNIT(n + 3)
#define TEXGEN_UNIT16(n) TEXGEN_UNIT4(n), TEXGEN_UNIT4(n + 4), TEXGEN_UNIT4(n + 8), TEXGEN_UNIT4(n + 12)
    TEXGEN_UNIT16(0),   TEXGEN_UNIT16(16),  TEXGEN_UNIT16(32),  TEXGEN_UNIT16(48),
    TEXGEN_UNIT16(64),  TEXGEN_UNIT16(80),  TEXGEN_UNIT16(96),  TEXGEN_UNIT16(112),
    TEXGEN_UNIT16(128), TEXGEN_UNIT16(144), TEXGEN_UNIT16(160), TEXGEN_UNIT16(176),
    TEXGEN_UNIT16(192), TEXGEN_UNIT16(208), TEXGEN_UNIT16(224), TEXGEN_UNIT16(240),
#undef TEXGEN_UNIT16
#undef TEXGEN_UNIT4
#undef TEXGEN_UNIT
};

TerrainTextureGenerator::~TerrainTextureGenerator() {
    // The records point into the images, so they let go of them first.
    for (TextureLayer& layer : layerList) layer.tile = nullptr;
    tiles.clear();
    layerList.clear();
}

void TerrainTextureGenerator::addLayer(const char* tilePath, float red, float green, float blue, float heightLow,
                                       float heightHigh, float heightFade, float slopeLow, float slopeHigh,
                                       float slopeFade, float orientationStrength, float orientation) {
    addLayer(LayerRule{tilePath, red, green, blue, heightLow, heightHigh, heightFade, slopeLow, slopeHigh, slopeFade,
                       orientationStrength, orientation});
}

void TerrainTextureGenerator::addLayer(const LayerRule& rule) {
    std::string message;
    // A null path loads nothing and leaves the message empty, so nothing is printed; the layer is
    // added either way.
    std::unique_ptr<RgbImage> tile = rule.tilePath != nullptr ? loadBmpImage(rule.tilePath, message) : nullptr;
    std::fputs(message.c_str(), stderr);
    addLayer(rule, std::move(tile));
}

void TerrainTextureGenerator::addLayer(const LayerRule& rule, std::unique_ptr<RgbImage> tile) {
    TextureLayer layer;
    if (tile != nullptr && hasPixels(*tile)) {
        // The raw pointer stays valid after the move below and when tiles grows, because only the
        // owning pointer moves, not the image. An image that fails the check is freed on return
        // and never referred to.
        layer.tile = tile.get();
        tiles.push_back(std::move(tile));
    }
    layer.red = rule.red / kColourDivisor;
    layer.green = rule.green / kColourDivisor;
    layer.blue = rule.blue / kColourDivisor;
    layer.heightLow = rule.heightLow;
    layer.heightHigh = rule.heightHigh;
    layer.slopeLow = rule.slopeLow;
    layer.slopeHigh = rule.slopeHigh;
    layer.heightFade = rule.heightFade;
    layer.slopeFade = rule.slopeFade;
    layer.orientationStrength = rule.orientationStrength;
    layer.orientation = rule.orientation;
    layerList.push_back(layer);
}

std::string viewerTilePath(const LayerRule& rule, const std::string& texturesFolder) {
    if (rule.tilePath == nullptr) return std::string();
    const size_t folderLength = std::strlen(kDefaultTexturesFolder);
    if (std::strncmp(rule.tilePath, kDefaultTexturesFolder, folderLength) != 0) return rule.tilePath;
    // Only the default folder's prefix is exchanged and no separator is inserted, so
    // texturesFolder must bring its own final slash. A path outside the default folder was
    // returned unchanged above.
    return texturesFolder + (rule.tilePath + folderLength);
}

void addViewerLayers(TerrainTextureGenerator& generator, const std::string& texturesFolder, bool reportRefusals) {
    // Each rule loads its own image: layers 4 and 6 hold two images of the same file. The files
    // are read and decoded at the same time, each on a thread of its own (not the worker pool,
    // whose threads a forked process does not have); the layers, and the loader's lines for files
    // it refuses, follow in the table's order, as one load after another gives.
    constexpr size_t count = kViewerLayerRules.size();
    // These arrays must stay declared before loads. Locals are destroyed in reverse order, and a
    // future of a thread started by std::async waits in its destructor, so an early exit by
    // exception cannot free slots that a thread still writes.
    std::array<std::string, count> paths;
    std::array<std::unique_ptr<RgbImage>, count> images;
    std::array<std::string, count> messages;
    std::array<std::future<void>, count> loads;
    for (size_t k = 0; k < count; ++k) {
        paths[k] = viewerTilePath(kViewerLayerRules[k], texturesFolder);
        if (paths[k].empty()) continue;
        // Each load writes only slot k of images and messages, so no lock is needed; k is captured
        // by value because the loop goes on changing it.
        auto load = [&, k] { images[k] = loadBmpImage(paths[k].c_str(), messages[k]); };
        try {
            loads[k] = std::async(std::launch::async, load);
        } catch (const std::system_error&) {
            // No thread to be had: loaded below, on this one.
            loads[k] = std::async(std::launch::deferred, load);
        }
    }
    // Every load is waited for before any failure is passed on: they write into this frame.
    bool outOfMemory = false;
    for (std::future<void>& load : loads) {
        // A layer without a path never got a future, and get on an invalid one is undefined.
        if (!load.valid()) continue;
        try {
            load.get();
        } catch (const std::bad_alloc&) {
            outOfMemory = true;
        }
    }
    for (const std::string& message : messages) {
        if (reportRefusals && !message.empty()) std::fputs(message.c_str(), stderr);
    }
    // Thrown before the first addLayer, so running out of memory while loading leaves the
    // generator without a partial set of layers.
    if (outOfMemory) throw std::bad_alloc();
    for (size_t k = 0; k < count; ++k) generator.addLayer(kViewerLayerRules[k], std::move(images[k]));
}

void sampleTile(const RgbImage* tile, int X, int Y, float& red, float& green, float& blue) {
    // Without a usable tile the three colours are left as the caller set them, so they must hold
    // the fallback colour beforehand.
    if (tile == nullptr || !hasPixels(*tile)) return;
    const int column = wrapTileIndex(X, tile->sizeX);
    const int row = wrapTileIndex(Y, tile->sizeY);
    // Rows are packed without padding: in a tile 4 pixels wide, column 1 of row 2 starts at byte
    // (2 x 4 + 1) x 3 = 27.
    const size_t offset = (size_t(row) * size_t(tile->sizeX) + size_t(column)) * 3u;
    red = kByteToUnit[tile->data[offset]];
    green = kByteToUnit[tile->data[offset + 1]];
    blue = kByteToUnit[tile->data[offset + 2]];
}

PreparedLayer prepareLayer(const TextureLayer& layer) {
    PreparedLayer prepared;
    prepared.tile = layer.tile;
    prepared.red = layer.red;
    prepared.green = layer.green;
    prepared.blue = layer.blue;
    prepared.heightLow = layer.heightLow;
    prepared.heightHigh = layer.heightHigh;
    prepared.heightFade = layer.heightFade;
    prepared.orientationStrength = layer.orientationStrength;

    const float orientation = layerAngleRadians(layer.orientation);
    prepared.orientationCosine = static_cast<float>(std::cos(static_cast<double>(orientation)));
    prepared.orientationSine = static_cast<float>(std::sin(static_cast<double>(orientation)));

    // The half pi is a double constant, so the difference and its cosine are taken in double.
    const float slopeFade = layerAngleRadians(layer.slopeFade);
    // In effect the sine of the fade angle, so 30 degrees gives about 0.5. The width is on the
    // cosine scale, where the kernels compare it with the normal's y.
    prepared.slopeFadeWidth = static_cast<float>(std::cos(kSlopeFadeHalfPi - static_cast<double>(slopeFade)));
    float cosineA = static_cast<float>(std::cos(static_cast<double>(layerAngleRadians(layer.slopeLow))));
    float cosineB = static_cast<float>(std::cos(static_cast<double>(layerAngleRadians(layer.slopeHigh))));
    // The steeper slope has the smaller cosine, so slopes of 0 and 60 degrees arrive as 1 and 0.5
    // and are swapped. The shading takes the first as the lower bound.
    if (cosineA > cosineB) std::swap(cosineA, cosineB);
    prepared.slopeCosineMin = cosineA;
    prepared.slopeCosineMax = cosineB;
    // Outer limits, beyond which the layer does not apply; between them and the inner bounds its
    // weight fades.
    prepared.slopeCosineMinLessFade = cosineA - prepared.slopeFadeWidth;
    prepared.slopeCosineMaxPlusFade = cosineB + prepared.slopeFadeWidth;
    return prepared;
}

std::vector<PreparedLayer> prepareLayers(const std::vector<TextureLayer>& layers) {
    std::vector<PreparedLayer> prepared;
    prepared.reserve(layers.size());
    for (const TextureLayer& layer : layers) prepared.push_back(prepareLayer(layer));
    return prepared;
}

void mapLayerHeightBands(std::vector<PreparedLayer>& layers, float low, float high) {
    if (low == 0.0f && high == 40.0f) return;
    // A range of 20 to 100 gives a stretch of 2 and an offset of 5, so a band of 4 to 8 becomes 13
    // to 21. The offset is a quarter of low because sampled heights are quartered too. The layers
    // change in place, so a second call would stretch them again.
    const double stretch = (double(high) - double(low)) / 40.0;
    const double offset = double(low) * 0.25;
    for (PreparedLayer& layer : layers) {
        layer.heightLow = static_cast<float>(offset + layer.heightLow * stretch);
        layer.heightHigh = static_cast<float>(offset + layer.heightHigh * stretch);
        // Fade and strength are height differences, so they take the stretch but not the offset.
        layer.heightFade = static_cast<float>(layer.heightFade * stretch);
        layer.orientationStrength = static_cast<float>(layer.orientationStrength * stretch);
    }
}

uint32_t TerrainTextureGenerator::shadeTexel(float height, const Vec3& normal, float x, float y,
                                             const Vec3& light) const {
    // All layers are prepared anew for each call, which suits single texels rather than whole
    // images. The height bands are used as the rules give them, without mapLayerHeightBands.
    const std::vector<PreparedLayer> prepared = prepareLayers(layerList);
    std::vector<LayerSample> samples(prepared.size());
    const int X = truncateCoordinate(x);
    const int Y = truncateCoordinate(y);
    return shadePreparedTexel(prepared.data(), prepared.size(), samples.data(), height, normal, light,
                              [&](size_t index, float& red, float& green, float& blue) {
                                  sampleTile(prepared[index].tile, X, Y, red, green, blue);
                              });
}
