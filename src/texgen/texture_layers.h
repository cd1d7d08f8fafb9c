// Layer rules of the terrain texture, the viewer's table of six, and the generator that owns a
// list of rules and their tile images.
#pragma once

#include "image/bmp.h"
#include "math/vec3.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One rule as it is given: where a surface shows (height band, slope band, orientation shift) and
// how it looks (a tile image, or a flat colour where there is none), in addLayer's argument
// order. Heights are on the scale of the sampled heights (0..10 for terrain heights of 0..40);
// angles are in degrees, 0 for level ground, 90 for a vertical face.
struct LayerRule {
    const char* tilePath;      // relative to the working directory; null: flat colour only
                               // (the viewer's table names its tiles in kDefaultTexturesFolder)
    float red, green, blue;    // flat colour, 0..255
    float heightLow, heightHigh;
    float heightFade;          // fade width on each side of the height band
    float slopeLow, slopeHigh; // the band lies between the two angles, in either order
    float slopeFade;           // fade width on each side of the slope band, degrees
    float orientationStrength; // height-band shift per unit of the orientation factor
    float orientation;         // degrees
};

// The folder the viewer's tiles and water image are read from when no other is given: "textures/"
// in the working directory, as the table below names them.
constexpr const char* kDefaultTexturesFolder = "textures/";

// The viewer's six rules, in the order they are added. Layers 4 and 6 load the same file.
constexpr std::array<LayerRule, 6> kViewerLayerRules = {{
    {nullptr, 255, 255, 255, 14, 32, 1, 0, 60, 10, -3, 90},
    {"textures/steep.bmp", 215, 184, 131, 1, 32, 1, 30, 90, 10, 0, 90},
    {"textures/rock.bmp", 128, 32, 0, 8, 13, 1, 0, 60, 10, -1, 90},
    {"textures/grass.bmp", 92, 192, 92, 2, 8, 1, 0, 10, 10, 0, 90},
    {nullptr, 255, 255, 255, 1, 2, 1, 0, 10, 10, 0, 90},
    {"textures/grass.bmp", 92, 92, 192, 0, 0, 1, 0, 90, 10, 0, 90},
}};

// The direction the texture's light travels: (-1, -1, -1) normalised as
// Vec3::normalizeByReciprocal does it, -0.57735026 in each component (the float (1 / sqrt(3)),
// negated). Normalising it again changes no bit.
constexpr Vec3 kTextureLightDirection(-0.57735026f, -0.57735026f, -0.57735026f);

// A rule as the generator keeps it: the tile loaded, the colour on 0..1.
struct TextureLayer {
    const RgbImage* tile = nullptr;   // owned by the generator; null: the flat colour is used
    float red = 0.0f, green = 0.0f, blue = 0.0f;   // flat colour, 0..1
    float heightLow = 0.0f;
    float heightHigh = 0.0f;
    float slopeLow = 0.0f;            // degrees, 0 level, 90 vertical; band lies between the two edges
    float slopeHigh = 0.0f;
    float heightFade = 0.0f;          // fade width on each side of the height band
    float slopeFade = 0.0f;           // fade width on each side of the slope band, degrees
    float orientationStrength = 0.0f; // height-band shift per unit of orientation factor
    float orientation = 0.0f;         // degrees
};

class TerrainTextureGenerator {
public:
    TerrainTextureGenerator() = default;
    TerrainTextureGenerator(const TerrainTextureGenerator&) = delete;
    TerrainTextureGenerator& operator=(const TerrainTextureGenerator&) = delete;
    virtual ~TerrainTextureGenerator();

    // Appends a layer. tilePath may be null (flat colour only); a tile that cannot be loaded
    // leaves the flat colour. Colour components are on a 0..255 scale.
    void addLayer(const char* tilePath, float red, float green, float blue, float heightLow, float heightHigh,
                  float heightFade, float slopeLow, float slopeHigh, float slopeFade, float orientationStrength,
                  float orientation);
    void addLayer(const LayerRule& rule);
    // The rule with a tile image already in memory in place of its tile path (tests, benchmarks);
    // null gives the flat colour. An image without pixels (a size of 0 or less, or data shorter
    // than sizeX x sizeY x 3) is dropped here too, so shading never wraps over an empty tile.
    void addLayer(const LayerRule& rule, std::unique_ptr<RgbImage> tile);

    const std::vector<TextureLayer>& layers() const { return layerList; }

    // Colour of one texel under the light travelling along light: red in bits 0-7, green 8-15,
    // blue 16-23. normal and light have unit length.
    uint32_t shadeTexel(float height, const Vec3& normal, float x, float y, const Vec3& light) const;

private:
    std::vector<TextureLayer> layerList;
    std::vector<std::unique_ptr<RgbImage>> tiles;
};

// Where a rule of the viewer's table finds its tile when the tiles are read from texturesFolder
// (a folder path ending in '/'): the table's path with its "textures/" replaced by that folder, so
// kDefaultTexturesFolder gives the table's own path. Empty for a rule without a tile; a tile path
// outside "textures/" is kept as it is.
std::string viewerTilePath(const LayerRule& rule, const std::string& texturesFolder);

// Adds the viewer's six layers (kViewerLayerRules), in their order, with their tiles read from
// texturesFolder (a folder path ending in '/'). The loader's lines for refused tiles go to
// standard error unless reportRefusals is false (a second load of tiles already reported).
void addViewerLayers(TerrainTextureGenerator& generator, const std::string& texturesFolder = kDefaultTexturesFolder,
                     bool reportRefusals = true);

// Writes the three float outputs from the tile pixel (X mod sizeX, Y mod sizeY); nothing for a null tile
// or one without pixels. Negative X or Y wrap to the non-negative remainder.
void sampleTile(const RgbImage* tile, int X, int Y, float& red, float& green, float& blue);
