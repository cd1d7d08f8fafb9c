// terrain-texgen: synthesises the viewer's terrain texture without a window or GL context and
// writes it as the raw bytes of "img.raw", or as a 24-bit TGA for viewing.
#include "image/raw_texture.h"
#include "image/tga_writer.h"
#include "terrain/height_field.h"
#include "texgen/synthesis.h"
#include "texgen/texture_layers.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr const char* kDefaultHeightmap = "heightmap/Four Big Mountains.tga";
constexpr const char* kDefaultOutput = "img.raw";

void printUsage(std::FILE* stream) {
    std::fprintf(stream,
                 "usage: terrain-texgen [heightmap.tga] [output]\n"
                 "  Synthesises the 1024 x 1024 terrain texture the viewer makes at start-up from\n"
                 "  the heightmap (default \"%s\"),\n"
                 "  rescaled to 0..40, and the tiles in \"textures/\". Writes the raw R, G, B bytes,\n"
                 "  row 0 first, as the viewer writes \"img.raw\" (default output \"%s\"). An output\n"
                 "  name ending in \".tga\" gets a 24-bit TGA instead, texture row 0 at the bottom.\n",
                 kDefaultHeightmap, kDefaultOutput);
}

bool endsWith(const std::string& text, const char* suffix) {
    const size_t length = std::strlen(suffix);
    return text.size() >= length && text.compare(text.size() - length, length, suffix) == 0;
}

int run(int argc, char** argv) {
    std::vector<const char*> paths;
    bool optionsEnded = false;
    for (int k = 1; k < argc; ++k) {
        const char* argument = argv[k];
        if (!optionsEnded && argument[0] == '-' && argument[1] != '\0') {
            if (std::strcmp(argument, "--") == 0) {
                optionsEnded = true;
                continue;
            }
            if (std::strcmp(argument, "-h") == 0 || std::strcmp(argument, "--help") == 0) {
                printUsage(stdout);
                return 0;
            }
            std::fprintf(stderr, "terrain-texgen: unknown option %s\n", argument);
            printUsage(stderr);
            return 2;
        }
        paths.push_back(argument);
    }
    if (paths.size() > 2) {
        std::fprintf(stderr, "terrain-texgen: too many arguments\n");
        printUsage(stderr);
        return 2;
    }
    const char* heightmapPath = paths.size() > 0 ? paths[0] : kDefaultHeightmap;
    const std::string outputPath = paths.size() > 1 ? paths[1] : kDefaultOutput;
    if (outputPath.empty()) {
        std::fprintf(stderr, "terrain-texgen: empty output name\n");
        return 2;
    }

    // Loaded and rescaled as the viewer does at start-up (the rescale prints its line), without
    // the normals: the synthesis derives its own from the sampled heights.
    HeightField field;
    const HeightFieldStatus loadStatus = loadHeightField(field, heightmapPath, 0);
    if (loadStatus != HeightFieldStatus::Ok) {
        std::fprintf(stderr, "terrain-texgen: cannot load the heightmap \"%s\" (status %d)\n", heightmapPath,
                     static_cast<int>(loadStatus));
        return 1;
    }
    const HeightFieldStatus scaleStatus = scaleHeightField(field, 0.0f, 40.0f);
    if (scaleStatus != HeightFieldStatus::Ok) {
        std::fprintf(stderr, "terrain-texgen: cannot rescale the heightmap \"%s\" (status %d)\n", heightmapPath,
                     static_cast<int>(scaleStatus));
        return 1;
    }

    TerrainTextureGenerator generator;
    addViewerLayers(generator);
    const TextureBytes image = synthesizeTerrainTexture(generator, field, kTextureLightDirection, 0.0f, 0.0f);

    if (endsWith(outputPath, ".tga")) {
        // TGA rows run bottom to top, so texture row 0 (sample y = 0) is the picture's bottom row.
        std::vector<uint8_t> pixels(image.begin(), image.end());
        if (writeTga(outputPath.c_str(), kTerrainTextureSize, kTerrainTextureSize, 24, std::move(pixels)) !=
            TgaWriteStatus::Ok) {
            std::fprintf(stderr, "terrain-texgen: cannot write \"%s\"\n", outputPath.c_str());
            return 1;
        }
        return 0;
    }
    const FileWriteResult written = writeRawTexture(outputPath.c_str(), image.data(), image.size());
    if (!written.ok()) {
        std::fprintf(stderr, "terrain-texgen: %s\n", cannotWriteMessage(outputPath.c_str(), written).c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "terrain-texgen: out of memory\n");
        return 1;
    }
}
