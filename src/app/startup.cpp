// The viewer's start-up before the toolkit: command line, demo folder, heightmap, chunks and the
// memory check, with the messages for each refusal.
#include "app/startup.h"

#include "app/command_line.h"
#include "app/data_paths.h"
#include "app/heightmap_messages.h"
#include "app/memory_budget.h"
#include "app/run_heightmap.h"
#include "terrain/normals.h"
#include "timing/startup_times.h"

#include <cstdlib>
#include <new>
#include <string>
#include <unistd.h>

namespace {

void printLine(std::FILE* err, const std::string& line) {
    std::fprintf(err, "%s\n", line.c_str());
    std::fflush(err);
}

// Moves a named heightmap's run into the folder its img.raw and screenshots go to (see
// chooseOutputFolder), the tiles' folder made absolute first so that it still names the same
// place. False, with its line on err, when an --output-dir folder cannot be made, written or
// entered; the per-user folder that stands in for a working directory that cannot be written is
// announced once, and when it cannot be had either the run stays where it is.
bool enterNamedHeightmapOutputFolder(Viewer& viewer, const ViewerOptions& options, std::FILE* err) {
    const std::string userFolder = demoFolderPath(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
    const OutputFolderChoice choice =
        chooseOutputFolder(options.outputFolder, options.desktop, workingDirectoryWritable(), userFolder);
    if (choice.folder.empty()) return true;
    const std::string workingDirectory = currentWorkingDirectory();
    if (workingDirectory.empty()) {
        printLine(err, "terrain-viewer: cannot tell the working directory, so img.raw and the screenshots stay in it");
        return options.outputFolder.empty();
    }
    const std::string problem = enterOutputFolder(choice.folder);
    if (!problem.empty()) {
        printLine(err, problem);
        return options.outputFolder.empty();
    }
    viewer.settings.texturesFolder = absolutePath(viewer.settings.texturesFolder, workingDirectory);
    if (choice.inUserFolder)
        printLine(err, "terrain-viewer: the working directory cannot be written; img.raw and the screenshots go to '" +
                           choice.folder + "'");
    return true;
}

}  // namespace

bool loadViewerHeightField(Viewer& viewer, std::FILE* err) {
    SceneSettings& settings = viewer.settings;
    const bool defaultScene = settings.source == SceneSource::DefaultScene;
    HeightmapStatus status = HeightmapStatus::Ok;
    HeightmapDetails details;
    try {
        status = loadRunHeightmap(settings, viewer.heightField, &details);
        // A named map's chunks make their normals from the heights as they are built.
        if (status == HeightmapStatus::Ok && settings.source != SceneSource::NamedHeightmap &&
            !makeVertexNormals(viewer.heightField))
            status = HeightmapStatus::OutOfMemory;
    } catch (const std::bad_alloc&) {
        // The loader's own refusals stay silent for the default scene; memory that runs out
        // anywhere else on the way is reported.
        if (defaultScene) exitOutOfMemory(viewer, "the height field");
        status = HeightmapStatus::OutOfMemory;
    }
    if (status != HeightmapStatus::Ok) {
        freeHeightField(viewer.heightField);
        if (!defaultScene) {
            printLine(err, cannotReadHeightmapLine(kViewerProgram, settings.heightmapPath, status, details.reason,
                                                   heightmapSampleLimit(settings.source)));
        } else if (status == HeightmapStatus::NoSuchFile && isatty(fileno(err))) {
            // Scripts and tests that expect silence have no terminal there.
            printLine(err, missingDefaultHeightmapHint(currentWorkingDirectory()));
        }
        return false;
    }

    const HeightField& field = viewer.heightField;
    if (settings.fitToMap) {
        viewer.textureSampling = fittedTextureSampling(field.width, field.depth);
        // A true-scale map's height bands lie on the range drawn (texel_shading.h).
        if (settings.trueScale) {
            viewer.textureSampling.layerHeightLow = settings.heightLow;
            viewer.textureSampling.layerHeightHigh = settings.heightHigh;
        }
        viewer.waterPlacement =
            fittedWaterPlacement(field.width, field.depth, settings.heightLow, settings.heightHigh, settings.waterLevel);
    } else {
        viewer.textureSampling = TextureSampling();
        viewer.waterPlacement = WaterPlacement();
    }
    return true;
}

std::optional<int> startBeforeToolkit(Viewer& viewer, int argc, const char* const* argv, std::FILE* out,
                                      std::FILE* err) {
    const ViewerCommandLine commandLine = parseViewerCommandLine(argc, argv);
    if (commandLine.action != CommandLineAction::Run) return printCommandLineOutcome(commandLine, out, err);
    const ViewerOptions& options = commandLine.options;

    // The demo works in its per-user folder: img.raw and the screenshots go there, while the
    // heightmap and the tiles are read in place from the data folder.
    if (options.source() == SceneSource::Demo) {
        const std::string problem = enterDemoFolder(demoFolderPath(std::getenv("XDG_DATA_HOME"), std::getenv("HOME")));
        if (!problem.empty()) {
            printLine(err, problem);
            return kExitFailure;
        }
    }
    viewer.settings = sceneSettingsFor(options, executablePath(), pathExists);
    // The default scene keeps its order of old: window first, then the load, fatal and silent.
    if (viewer.settings.source == SceneSource::DefaultScene) return std::nullopt;

    // A named heightmap (or the demo's) is loaded before the toolkit starts, so a refused file
    // flashes no window and is refused the same with no display.
    if (!loadViewerHeightField(viewer, err)) return kExitFailure;
    markStartupPhase("rescale+normals");
    // A named heightmap is drawn in chunks with levels of detail (the demo keeps the single list),
    // built once here: plain arrays, no window or GL needed.
    if (viewer.settings.source == SceneSource::NamedHeightmap) {
        viewer.chunked.pageCacheBytes = size_t(options.textureCacheMegabytes) << 20;
        if (useChunkedTerrain(viewer, options.lodTint, options.errorBound) != ChunkedTerrainStatus::Ok) {
            printLine(err, cannotReadHeightmapLine(kViewerProgram, viewer.settings.heightmapPath,
                                                   HeightmapStatus::OutOfMemory));
            return kExitFailure;
        }
        markStartupPhase("chunks");
        startFlying(viewer);
    }
    // What is left to make (the texture, the window, the driver's share and the page makers) must
    // fit beside what is made already: running out inside the driver cannot be reported, only
    // crashed on.
    bool fits = false;
    try {
        SceneStillToMake toMake;
        if (viewer.settings.source == SceneSource::NamedHeightmap) {
            // Its chunks and texture pages are made as the view needs them, into caches that may still
            // grow to their bounds, the pages with their textures in the driver.
            toMake.samples = uint64_t(viewer.heightField.width) * uint64_t(viewer.heightField.depth);
            toMake.cacheBytes = uint64_t(viewer.chunked.cacheBytes) + uint64_t(viewer.chunked.pageCacheBytes) +
                                pageTextureBytes(viewer.chunked.pageCacheBytes);
            toMake.pageMakers = true;
        }
        fits = sceneFitsInMemory(sceneMemoryStillNeeded(rasteriserThreads(), toMake), currentMemoryLimits());
    } catch (const std::bad_alloc&) {
        // Too little memory left even to read the figures.
    }
    if (!fits) {
        printLine(err, cannotReadHeightmapLine(kViewerProgram, viewer.settings.heightmapPath,
                                               HeightmapStatus::OutOfMemory));
        return kExitFailure;
    }
    if (viewer.settings.source == SceneSource::NamedHeightmap && !enterNamedHeightmapOutputFolder(viewer, options, err))
        return kExitFailure;
    return std::nullopt;
}
