// Heightmap loading at start-up, and the messages for a heightmap that cannot be used.
#include "app/startup.h"

#include "app/heightmap_messages.h"
#include "app/named_heightmap.h"
#include "terrain/heightmap_file.h"

#include <new>
#include <optional>
#include <string>
#include <unistd.h>

namespace {

void printLine(std::FILE* err, const std::string& line) {
    std::fprintf(err, "%s\n", line.c_str());
    std::fflush(err);
}

// The default scene's load, as it always was: the TGA reader, 0..40, silent on failure.
bool loadDefaultHeightField(Viewer& viewer, std::FILE* err) {
    const std::string& path = viewer.settings.heightmapPath;
    // The loader's own -3 for arrays it cannot allocate stays silent; memory that runs out
    // anywhere else on the way is reported.
    HeightFieldStatus status = HeightFieldStatus::Ok;
    try {
        status = loadAndScaleHeightField(viewer.heightField, path.c_str(), 1, 0.0f, 40.0f);
    } catch (const std::bad_alloc&) {
        exitOutOfMemory(viewer, "the height field");
    }
    if (status == HeightFieldStatus::Ok) return true;
    // Scripts and tests that expect silence have no terminal there.
    if (isatty(fileno(err)) && checkHeightmapFile(path) == HeightmapProblem::Missing)
        printLine(err, missingDefaultHeightmapHint(currentWorkingDirectory()));
    return false;
}

// A named heightmap, or the demo's: any format, with one line for a refusal. The settings' range
// and water then hold what the map's kind made of them.
bool loadHeightFieldWithMessage(Viewer& viewer, std::FILE* err) {
    SceneSettings& settings = viewer.settings;
    const std::string& path = settings.heightmapPath;
    std::optional<HeightmapProblem> problem = checkHeightmapFile(path);
    std::string detail;
    if (!problem) {
        MapHeightOptions options;
        options.heightRangeGiven = settings.heightRangeGiven;
        options.heightLow = settings.heightLow;
        options.heightHigh = settings.heightHigh;
        options.exaggeration = settings.exaggeration;
        options.water = settings.water;
        options.waterLevelGiven = settings.waterLevelGiven;
        options.waterLevel = settings.waterLevel;
        NamedHeightmapLoad load;
        try {
            FILE* mapLineStream = settings.source == SceneSource::NamedHeightmap ? stdout : nullptr;
            load = loadNamedHeightmap(path, options, viewer.heightField, true, mapLineStream);
        } catch (const std::bad_alloc&) {
            freeHeightField(viewer.heightField);
            load.status = HeightmapFileStatus::OutOfMemory;
        }
        if (load.status != HeightmapFileStatus::Ok) {
            problem = heightmapProblemFor(load.status);
            detail = load.details.reason;
        } else {
            settings.heightLow = load.heights.low;
            settings.heightHigh = load.heights.high;
            settings.water = load.heights.water;
            settings.waterLevel = load.heights.waterLevel;
            settings.trueScale = load.heights.trueScale;
        }
    }
    if (problem) {
        printLine(err, cannotReadHeightmapLine("terrain-viewer", path, *problem, detail));
        return false;
    }
    return true;
}

}  // namespace

bool loadViewerHeightField(Viewer& viewer, std::FILE* err) {
    const SceneSettings& settings = viewer.settings;
    const bool loaded = settings.source == SceneSource::DefaultScene ? loadDefaultHeightField(viewer, err)
                                                                     : loadHeightFieldWithMessage(viewer, err);
    if (!loaded) return false;

    const HeightField& field = viewer.heightField;
    if (settings.fitToMap) {
        viewer.textureSampling = fittedTextureSampling(field.width, field.depth);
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
