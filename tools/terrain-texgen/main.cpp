// terrain-texgen: synthesises the viewer's terrain texture without a window or GL context and
// writes it as the raw bytes of "img.raw", or as a 24-bit TGA or an 8-bit RGB PNG for viewing.
// With no heightmap it makes exactly the default scene's texture; a named heightmap (PNG or TGA)
// gets the texture fitted to its size, as the viewer shows it; elevation data GDAL reads is taken
// at true scale as the viewer takes it.
#include "app/data_paths.h"
#include "app/heightmap_messages.h"
#include "app/named_heightmap.h"
#include "app/texgen_command_line.h"
#include "image/file_io.h"
#include "image/png_writer.h"
#include "image/raw_texture.h"
#include "image/tga_writer.h"
#include "terrain/height_field.h"
#include "terrain/heightmap_file.h"
#include "texgen/synthesis.h"
#include "texgen/texture_layers.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr const char* kProgram = "terrain-texgen";

// Loads and rescales the heightmap as the viewer does at start-up (the rescale prints its line),
// without the normals: the synthesis derives its own from the sampled heights. The default one by
// the TGA rules of old and 0..40; a named one of either format, in its height range. Prints one
// line on standard error and returns false when the heightmap cannot be used.
bool loadField(const TexgenOptions& options, HeightField& field, MapHeights& heights) {
    if (options.source() == SceneSource::DefaultScene) {
        const HeightFieldStatus status = loadAndScaleHeightField(field, kDefaultHeightmapPath, 0, 0.0f, 40.0f);
        if (status == HeightFieldStatus::Ok) return true;
        const std::optional<HeightmapProblem> problem = checkHeightmapFile(kDefaultHeightmapPath);
        std::fprintf(stderr, "%s\n",
                     cannotReadHeightmapLine(kProgram, kDefaultHeightmapPath,
                                             problem ? *problem
                                             : status == HeightFieldStatus::OutOfMemory ? HeightmapProblem::OutOfMemory
                                                                                        : HeightmapProblem::NotAnImage)
                         .c_str());
        return false;
    }
    const std::string& path = options.heightmapPath;
    std::optional<HeightmapProblem> problem = checkHeightmapFile(path);
    std::string detail;
    if (!problem) {
        MapHeightOptions mapOptions;
        mapOptions.heightRangeGiven = options.heightRangeGiven;
        mapOptions.heightLow = options.heightLow;
        mapOptions.heightHigh = options.heightHigh;
        mapOptions.exaggeration = options.exaggeration;
        const NamedHeightmapLoad load = loadNamedHeightmap(path, mapOptions, field, false, stdout);
        if (load.status != HeightmapFileStatus::Ok) {
            problem = heightmapProblemFor(load.status);
            detail = load.details.reason;
        }
        heights = load.heights;
    }
    if (!problem) return true;
    std::fprintf(stderr, "%s\n", cannotReadHeightmapLine(kProgram, path, *problem, detail).c_str());
    return false;
}

// The file bytes of the texture as a picture, texture row 0 at the bottom, as the viewer's
// texture coordinate t = 0 is the heightmap's first row. Empty when the encoder fails.
std::vector<uint8_t> encodePicture(TexgenOutputFormat format, const TextureBytes& image) {
    if (format == TexgenOutputFormat::Tga) {
        // TGA rows run bottom to top, so the texture's rows go in as they are.
        return encodeTga(kTerrainTextureSize, kTerrainTextureSize, 24, std::vector<uint8_t>(image.begin(), image.end()));
    }
    // PNG rows run top to bottom: the texture's last row first.
    const size_t rowBytes = size_t(kTerrainTextureSize) * 3;
    std::vector<uint8_t> topFirst(image.size());
    for (size_t row = 0; row < size_t(kTerrainTextureSize); ++row)
        std::copy_n(image.data() + row * rowBytes, rowBytes,
                    topFirst.data() + (size_t(kTerrainTextureSize) - 1 - row) * rowBytes);
    return encodePngRgb8(kTerrainTextureSize, kTerrainTextureSize, topFirst.data());
}

FileWriteResult writeOutput(const TexgenOptions& options, const TextureBytes& image) {
    const char* path = options.outputPath.c_str();
    if (options.format == TexgenOutputFormat::Raw) return writeRawTexture(path, image.data(), image.size());
    const std::vector<uint8_t> picture = encodePicture(options.format, image);
    if (picture.empty()) {
        FileWriteResult result;
        result.error = ENOMEM;
        return result;
    }
    return writeWholeFile(path, CreateMode::Replace, {ByteSpan{picture.data(), picture.size()}});
}

int run(int argc, char** argv) {
    const TexgenCommandLine commandLine = parseTexgenCommandLine(argc, argv);
    if (commandLine.action != CommandLineAction::Run)
        return printTexgenCommandLineOutcome(commandLine, stdout, stderr);
    const TexgenOptions& options = commandLine.options;

    HeightField field;
    MapHeights heights;
    if (!loadField(options, field, heights)) return kTexgenExitFailure;

    TerrainTextureGenerator generator;
    addViewerLayers(generator, texturesFolder(options.source(), executablePath(), pathExists));
    TextureSampling sampling = options.source() == SceneSource::NamedHeightmap
                                   ? fittedTextureSampling(field.width, field.depth)
                                   : TextureSampling();
    if (heights.trueScale) {
        sampling.layerHeightLow = heights.low;
        sampling.layerHeightHigh = heights.high;
    }
    const TextureBytes image =
        synthesizeTerrainTexture(generator, field, kTextureLightDirection, sampling, options.threadCount);

    const FileWriteResult written = writeOutput(options, image);
    if (!written.ok()) {
        std::fprintf(stderr, "%s: %s\n", kProgram, cannotWriteMessage(options.outputPath.c_str(), written).c_str());
        return kTexgenExitFailure;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "%s: out of memory\n", kProgram);
        return kTexgenExitFailure;
    }
}
