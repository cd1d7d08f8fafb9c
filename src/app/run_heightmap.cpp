// The run's heightmap: load, the size rule, rescale.
#include "app/run_heightmap.h"

#include "terrain/heightmap_file.h"
#include "timing/startup_times.h"

HeightmapStatus loadRunHeightmap(const SceneSettings& settings, HeightField& field) {
    const HeightmapStatus status = loadHeightmap(settings.heightmapPath.c_str(), field);
    if (status != HeightmapStatus::Ok) return status;
    // A single row or column has no quad to draw, and no slope for the texture. The default
    // scene takes whatever its file holds, as it always has.
    if (settings.source == SceneSource::NamedHeightmap && (field.width < 2 || field.depth < 2)) {
        freeHeightField(field);
        return HeightmapStatus::TooSmall;
    }
    markStartupPhase("load");
    scaleHeightField(field, settings.heightLow, settings.heightHigh);
    return HeightmapStatus::Ok;
}
