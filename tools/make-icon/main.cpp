// make-icon <output.png> [size]: the desktop icon, made from the default scene's terrain texture.
// Run in a folder holding the default data ("heightmap/Four Big Mountains.tga" and "textures/"):
// synthesises the 1024 x 1024 texture as the viewer does at start-up, shrinks it to size x size
// (default 128; a divisor of 1024) by averaging square blocks of texels, and writes an 8-bit RGB
// PNG with texture row 0 at the bottom, the way the texture looks from above.
#include "app/run_heightmap.h"
#include "app/scene_settings.h"
#include "image/file_io.h"
#include "image/png_writer.h"
#include "terrain/height_field.h"
#include "texgen/synthesis.h"
#include "texgen/texture_layers.h"

#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

namespace {

// Each output pixel is the mean of a block x block square of texels, rounded to nearest; the
// output's top row comes from the texture's last rows.
std::vector<uint8_t> shrinkTexture(const TextureBytes& texture, int size) {
    const int block = kTerrainTextureSize / size;
    const unsigned texelsPerBlock = unsigned(block) * unsigned(block);
    std::vector<uint8_t> pixels(size_t(size) * size * 3);
    for (int outRow = 0; outRow < size; ++outRow) {
        const int firstTextureRow = (size - 1 - outRow) * block;
        for (int outColumn = 0; outColumn < size; ++outColumn) {
            unsigned sums[3] = {0, 0, 0};
            for (int i = firstTextureRow; i < firstTextureRow + block; ++i) {
                for (int j = outColumn * block; j < (outColumn + 1) * block; ++j) {
                    const size_t texel = (size_t(i) * kTerrainTextureSize + size_t(j)) * 3;
                    for (int c = 0; c < 3; ++c) sums[c] += texture[texel + size_t(c)];
                }
            }
            const size_t out = (size_t(outRow) * size + size_t(outColumn)) * 3;
            for (int c = 0; c < 3; ++c)
                pixels[out + size_t(c)] = uint8_t((sums[c] + texelsPerBlock / 2) / texelsPerBlock);
        }
    }
    return pixels;
}

int run(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: make-icon <output.png> [size]\n");
        return 2;
    }
    const char* outputPath = argv[1];
    int size = 128;
    if (argc == 3) {
        char* end = nullptr;
        const long value = std::strtol(argv[2], &end, 10);
        if (end == argv[2] || *end != '\0' || value < 1 || value > kTerrainTextureSize ||
            kTerrainTextureSize % value != 0) {
            std::fprintf(stderr, "make-icon: the size must divide %d\n", kTerrainTextureSize);
            return 2;
        }
        size = int(value);
    }

    // The default scene's heightmap, loaded and rescaled as the viewer does; the synthesis derives
    // its own normals, so none are made.
    SceneSettings settings;
    HeightField field;
    if (loadRunHeightmap(settings, field) != HeightmapStatus::Ok) {
        std::fprintf(stderr, "make-icon: cannot load \"%s\"\n", settings.heightmapPath.c_str());
        return 1;
    }
    TerrainTextureGenerator generator;
    addViewerLayers(generator, settings.texturesFolder);
    TextureBytes texture;
    synthesizeTerrainTexture(texture, generator, field);

    const std::vector<uint8_t> pixels = shrinkTexture(texture, size);
    const std::vector<uint8_t> png = encodePngRgb8(size, size, pixels.data());
    if (png.empty() || !writeWholeFile(outputPath, CreateMode::Replace, {{png.data(), png.size()}}).ok()) {
        std::fprintf(stderr, "make-icon: cannot write \"%s\"\n", outputPath);
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "make-icon: out of memory\n");
        return 1;
    }
}
