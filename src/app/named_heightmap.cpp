// A heightmap's kind: its range, its water and its map line.
#include "app/named_heightmap.h"

#include "app/command_line.h"

#include <cmath>
#include <cstdio>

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
    heights.metresPerHeightUnit = 1.0 / worldPerMetre;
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
