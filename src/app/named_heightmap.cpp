// A named heightmap: load, map line, rescale to its kind's range, normals.
#include "app/named_heightmap.h"

#include "app/command_line.h"
#include "terrain/normals.h"
#include "timing/startup_times.h"

#include <cmath>
#include <new>

MapHeights mapHeightsFor(const HeightmapDetails& details, const MapHeightOptions& options) {
    MapHeights heights;
    heights.water = options.water;
    heights.waterLevel = options.waterLevel;
    const ElevationMapInfo& map = details.map;
    const double worldPerMetre = map.spacing > 0.0 ? double(options.exaggeration) / map.spacing : 0.0;
    // True-scale heights beyond the command line's own height limit (a spacing of a millimetre,
    // say) would not stay finite through the rescale: such a map is drawn as one without a place.
    const bool drawable = std::fabs(map.lowest * worldPerMetre) <= double(kMaxHeightMagnitude) &&
                          std::fabs(map.highest * worldPerMetre) <= double(kMaxHeightMagnitude);
    heights.trueScale =
        details.elevation && map.georeferenced && !options.heightRangeGiven && map.spacing > 0.0 && drawable;
    if (!heights.trueScale) {
        heights.low = options.heightLow * options.exaggeration;
        heights.high = options.heightHigh * options.exaggeration;
        return heights;
    }
    heights.low = static_cast<float>(map.lowest * worldPerMetre);
    heights.high = static_cast<float>(map.highest * worldPerMetre);
    if (options.water && !options.waterLevelGiven) {
        // Sea level, where the map reaches it: the share of the range below 0 m.
        heights.water = map.lowest <= 0.0 && map.highest >= 0.0;
        heights.waterLevel = map.highest > map.lowest ? static_cast<float>(-map.lowest / (map.highest - map.lowest)) : 0.0f;
    }
    return heights;
}

std::string mapLine(const std::string& path, int width, int depth, const HeightmapDetails& details) {
    char text[256];
    std::snprintf(text, sizeof text, ": %d x %d samples", width, depth);
    std::string line = path + text;
    const ElevationMapInfo& map = details.map;
    if (details.elevation && map.georeferenced) {
        std::snprintf(text, sizeof text, " %.1f m apart", map.spacing);
        line += text;
    }
    if (details.elevation) {
        std::snprintf(text, sizeof text, ", heights %.1f to %.1f m", map.lowest, map.highest);
        line += text;
    }
    if (details.elevation && map.holesFilled > 0) {
        std::snprintf(text, sizeof text, ", %zu %s filled", map.holesFilled, map.holesFilled == 1 ? "hole" : "holes");
        line += text;
    }
    return line;
}

NamedHeightmapLoad loadNamedHeightmap(const std::string& path, const MapHeightOptions& options, HeightField& field,
                                      bool withNormals, std::FILE* out) {
    NamedHeightmapLoad load;
    load.status = loadHeightmapFile(field, path.c_str(), 0, kMaxHeightFieldSamples, &load.details);
    if (load.status != HeightmapFileStatus::Ok) return load;
    markStartupPhase("load");
    if (out != nullptr) {
        std::fprintf(out, "%s\n", mapLine(path, field.width, field.depth, load.details).c_str());
        std::fflush(out);   // a progress line, before the rescale's own
    }
    load.heights = mapHeightsFor(load.details, options);
    scaleHeightField(field, load.heights.low, load.heights.high);
    if (withNormals) {
        try {
            field.normals.assign(field.heights.size(), Vec3());
        } catch (const std::bad_alloc&) {
            freeHeightField(field);
            load.status = HeightmapFileStatus::OutOfMemory;
            return load;
        }
        computeVertexNormals(field);
    }
    return load;
}
