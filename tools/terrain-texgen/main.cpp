// terrain-texgen: synthesises the viewer's terrain texture without a window or GL context and
// writes it as the raw bytes of "img.raw", or as a 24-bit TGA or an 8-bit RGB PNG for viewing.
// With no heightmap it makes exactly the default scene's texture; a named heightmap (PNG or TGA)
// gets the texture fitted to its size, as the viewer shows it; elevation data GDAL reads is taken
// at true scale as the viewer takes it. --full-density writes the map's whole texture at the
// default scene's density, or a region of it, from the texture pages' synthesis.
#include "app/data_paths.h"
#include "app/heightmap_messages.h"
#include "app/run_heightmap.h"
#include "app/scene_settings.h"
#include "app/texgen_command_line.h"
#include "image/file_io.h"
#include "image/png_writer.h"
#include "image/raw_texture.h"
#include "image/tga_writer.h"
#include "terrain/height_field.h"
#include "texgen/synthesis.h"
#include "texgen/texture_pages.h"
#include "texgen/texture_layers.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr const char* kProgram = "terrain-texgen";

// The file bytes of a width x height texture as a picture, texture row 0 at the bottom, as the
// viewer's texture coordinate t = 0 is the heightmap's first row. Empty when the encoder fails
// (a TGA side over 65535 among them).
std::vector<uint8_t> encodePicture(TexgenOutputFormat format, int width, int height, const TextureBytes& image) {
    if (format == TexgenOutputFormat::Tga) {
        // TGA rows run bottom to top, so the texture's rows go in as they are.
        return encodeTga(width, height, 24, std::vector<uint8_t>(image.begin(), image.end()));
    }
    // PNG rows run top to bottom: the texture's last row first.
    const size_t rowBytes = size_t(width) * 3;
    std::vector<uint8_t> topFirst(image.size());
    for (size_t row = 0; row < size_t(height); ++row)
        std::copy_n(image.data() + row * rowBytes, rowBytes, topFirst.data() + (size_t(height) - 1 - row) * rowBytes);
    return encodePngRgb8(width, height, topFirst.data());
}

FileWriteResult writeOutput(const TexgenOptions& options, int width, int height, const TextureBytes& image) {
    const char* path = options.outputPath.c_str();
    if (options.format == TexgenOutputFormat::Raw) return writeRawTexture(path, image.data(), image.size());
    const std::vector<uint8_t> picture = encodePicture(options.format, width, height, image);
    if (picture.empty()) {
        FileWriteResult result;
        result.error = ENOMEM;
        return result;
    }
    return writeWholeFile(path, CreateMode::Replace, {ByteSpan{picture.data(), picture.size()}});
}

// The texels --full-density writes: the whole virtual texture, or the region, which must lie on
// it. Returns false with the message printed when it does not.
bool fullDensityRectangle(const TexgenOptions& options, const HeightField& field, int64_t& column, int64_t& row,
                          int64_t& width, int64_t& height) {
    const int64_t textureWidth = int64_t(field.width) * kTexelsPerSample;
    const int64_t textureHeight = int64_t(field.depth) * kTexelsPerSample;
    column = 0;
    row = 0;
    width = textureWidth;
    height = textureHeight;
    if (!options.regionGiven) return true;
    column = options.regionX;
    row = options.regionY;
    width = options.regionWidth;
    height = options.regionHeight;
    if (column + width <= textureWidth && row + height <= textureHeight) return true;
    std::fprintf(stderr, "%s: region %lld %lld %lld %lld is off the %lld x %lld texture\n", kProgram,
                 (long long)column, (long long)row, (long long)width, (long long)height, (long long)textureWidth,
                 (long long)textureHeight);
    return false;
}

int run(int argc, char** argv) {
    const TexgenCommandLine commandLine = parseTexgenCommandLine(argc, argv);
    if (commandLine.action != CommandLineAction::Run)
        return printTexgenCommandLineOutcome(commandLine, stdout, stderr);
    const TexgenOptions& options = commandLine.options;

    // The heightmap as the viewer loads it (the rescale prints its line), without the normals:
    // the synthesis derives its own from the sampled heights.
    SceneSettings settings = sceneSettingsFor(options, executablePath(), pathExists);
    HeightField field;
    HeightmapDetails details;
    const HeightmapStatus status = loadRunHeightmap(settings, field, &details);
    if (status != HeightmapStatus::Ok) {
        std::fprintf(stderr, "%s\n",
                     cannotReadHeightmapLine(kProgram, settings.heightmapPath, status, details.reason,
                                             heightmapSampleLimit(settings.source))
                         .c_str());
        return kTexgenExitFailure;
    }

    TerrainTextureGenerator generator;
    addViewerLayers(generator, settings.texturesFolder);
    int width = kTerrainTextureSize, height = kTerrainTextureSize;
    TextureBytes image;
    if (options.fullDensity) {
        int64_t column = 0, row = 0, columns = 0, rows = 0;
        if (!fullDensityRectangle(options, field, column, row, columns, rows)) return kTexgenExitFailure;
        if (field.width > kLargestPagedMapSide || field.depth > kLargestPagedMapSide) {
            std::fprintf(stderr, "%s: the map is too large for --full-density\n", kProgram);
            return kTexgenExitFailure;
        }
        TexturePageOptions pageOptions;
        if (settings.trueScale) {
            pageOptions.layerHeightLow = settings.heightLow;
            pageOptions.layerHeightHigh = settings.heightHigh;
        }
        pageOptions.threadCount = options.threadCount;
        image.resize(size_t(columns) * size_t(rows) * 3u);
        synthesizeFullDensityRegion(image.data(), generator, field, int(column), int(row), int(columns), int(rows),
                                    pageOptions);
        width = int(columns);
        height = int(rows);
        const FileWriteResult written = writeOutput(options, width, height, image);
        if (!written.ok()) {
            std::fprintf(stderr, "%s: %s\n", kProgram, cannotWriteMessage(options.outputPath.c_str(), written).c_str());
            return kTexgenExitFailure;
        }
        return 0;
    }
    SynthesisOptions synthesis;
    if (settings.fitToMap) synthesis.sampling = fittedTextureSampling(field.width, field.depth);
    // A true-scale map's height bands lie on the range drawn, as in the viewer.
    if (settings.trueScale) {
        synthesis.sampling.layerHeightLow = settings.heightLow;
        synthesis.sampling.layerHeightHigh = settings.heightHigh;
    }
    synthesis.threadCount = options.threadCount;
    synthesizeTerrainTexture(image, generator, field, synthesis);

    const FileWriteResult written = writeOutput(options, width, height, image);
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
