// Heightmap loading at start-up, and the messages for a heightmap that cannot be used.
#include "app/startup.h"

#include "app/heightmap_messages.h"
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
    if (loadAndScaleHeightField(viewer.heightField, path.c_str(), 1, 0.0f, 40.0f) == HeightFieldStatus::Ok) return true;
    // Scripts and tests that expect silence have no terminal there.
    if (isatty(fileno(err)) && checkHeightmapFile(path) == HeightmapProblem::Missing)
        printLine(err, missingDefaultHeightmapHint(currentWorkingDirectory()));
    return false;
}

// A named heightmap, or the demo's: either format, with one line for a refusal.
bool loadHeightFieldWithMessage(Viewer& viewer, std::FILE* err) {
    const SceneSettings& settings = viewer.settings;
    const std::string& path = settings.heightmapPath;
    std::optional<HeightmapProblem> problem = checkHeightmapFile(path);
    if (!problem) {
        HeightmapFileStatus status;
        try {
            status = loadAndScaleHeightmapFile(viewer.heightField, path.c_str(), 1, settings.heightLow,
                                               settings.heightHigh);
        } catch (const std::bad_alloc&) {
            freeHeightField(viewer.heightField);
            status = HeightmapFileStatus::OutOfMemory;
        }
        if (status != HeightmapFileStatus::Ok) problem = heightmapProblemFor(status);
    }
    if (problem) {
        printLine(err, cannotReadHeightmapLine(path, *problem));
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
        viewer.waterPlacement =
            fittedWaterPlacement(field.width, field.depth, settings.heightLow, settings.heightHigh, settings.waterLevel);
    } else {
        viewer.textureSampling = TextureSampling();
        viewer.waterPlacement = WaterPlacement();
    }
    return true;
}
