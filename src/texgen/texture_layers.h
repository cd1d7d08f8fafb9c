// Layer rules of the terrain texture and the generator that owns them and their tile images.
#pragma once

#include "image/bmp.h"
#include "math/vec3.h"

#include <cstdint>
#include <memory>
#include <vector>

// One rule: where a surface shows (height band, slope band, orientation shift) and how it looks
// (a tile image, or a flat colour when there is none). Heights are on the scale of the sampled
// heights (0..10 for terrain heights of 0..40); angles are in degrees.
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

struct HeightField;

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
    // Same with a tile image already in memory (tests, benchmarks); null gives the flat colour.
    // An image without pixels (a size of 0 or less, or data shorter than sizeX x sizeY x 3) is
    // dropped here too, so shading never wraps over an empty tile.
    void addLayer(std::unique_ptr<RgbImage> tile, float red, float green, float blue, float heightLow,
                  float heightHigh, float heightFade, float slopeLow, float slopeHigh, float slopeFade,
                  float orientationStrength, float orientation);

    const std::vector<TextureLayer>& layers() const { return layerList; }

    // Colour of one texel under the light travelling along light: red in bits 0-7, green 8-15,
    // blue 16-23. normal and light have unit length.
    uint32_t shadeTexel(float height, const Vec3& normal, float x, float y, const Vec3& light) const;

    // Binds textureName, prints "Creating/Generating texture ... \n", synthesises the 1024 x 1024
    // texture from field over origin (originX, originY) on all hardware threads, uploads it and
    // writes "img.raw". GL is only called on the calling thread. A file that cannot be written is
    // reported in one line on standard error; the upload does not depend on it. Needs a current
    // GL context.
    void generate(GLuint textureName, const HeightField& field, float originX, float originY);

private:
    std::vector<TextureLayer> layerList;
    std::vector<std::unique_ptr<RgbImage>> tiles;
};

// Adds the viewer's six layers, in their order, with tiles from "textures/".
void addViewerLayers(TerrainTextureGenerator& generator);

// Writes the three float outputs from the tile pixel (X mod sizeX, Y mod sizeY); nothing for a null tile
// or one without pixels. Negative X or Y wrap to the non-negative remainder.
void sampleTile(const RgbImage* tile, int X, int Y, float& red, float& green, float& blue);

// The direction the texture's light travels: (-1, -1, -1) normalised as
// Vec3::normalizeByReciprocal does it, -0.57735026 in each component (the float (1 / sqrt(3)),
// negated). Normalising it again changes no bit.
constexpr Vec3 kTextureLightDirection(-0.57735026f, -0.57735026f, -0.57735026f);
