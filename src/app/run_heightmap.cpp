// The run's heightmap: load, the size rule, the map line, the range of the map's kind, rescale.
#include "app/run_heightmap.h"

#include "app/named_heightmap.h"
#include "timing/startup_times.h"

#include <cstdio>

uint64_t heightmapSampleLimit(SceneSource source) {
    return source == SceneSource::NamedHeightmap ? kMaxNamedMapSamples : kMaxHeightFieldSamples;
}

HeightmapStatus loadRunHeightmap(SceneSettings& settings, HeightField& field, HeightmapDetails* details) {
    HeightmapDetails unused;
    HeightmapDetails& said = details != nullptr ? *details : unused;
    const HeightmapStatus status =
        loadHeightmap(settings.heightmapPath.c_str(), field, &said, heightmapSampleLimit(settings.source));
    if (status != HeightmapStatus::Ok) return status;
    const bool named = settings.source == SceneSource::NamedHeightmap;
    // A single row or column has no quad to draw, and no slope for the texture. The default
    // scene takes whatever its file holds, as it always has.
    if (named && (field.width < 2 || field.depth < 2)) {
        freeHeightField(field);
        return HeightmapStatus::TooSmall;
    }
    markStartupPhase("load");
    if (named) {
        std::printf("%s\n", mapLine(settings.heightmapPath, field.width, field.depth, said).c_str());
        std::fflush(stdout);   // a progress line, before the rescale's own
    }

    MapHeightOptions options;
    options.heightRangeGiven = settings.heightRangeGiven;
    options.heightLow = settings.heightLow;
    options.heightHigh = settings.heightHigh;
    options.exaggeration = settings.exaggeration;
    options.water = settings.water;
    options.waterLevelGiven = settings.waterLevelGiven;
    options.waterLevel = settings.waterLevel;
    const MapHeights heights = mapHeightsFor(said, options);
    settings.heightLow = heights.low;
    settings.heightHigh = heights.high;
    settings.water = heights.water;
    settings.waterLevel = heights.waterLevel;
    settings.trueScale = heights.trueScale;
    settings.metresPerHeightUnit = heights.metresPerHeightUnit;
    scaleHeightField(field, settings.heightLow, settings.heightHigh);
    return HeightmapStatus::Ok;
}
