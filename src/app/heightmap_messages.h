// The programs' one-line messages about their heightmap: why a heightmap cannot be used, and the
// hint shown on a terminal when the default heightmap is missing. Lines are returned without
// their newline; the caller prints them on standard error.
#pragma once

#include "image/heightmap_status.h"
#include "terrain/height_field.h"

#include <cstdint>
#include <string>

// "<program>: cannot read heightmap '<path>': <reason>", the reason heightmapStatusText(status,
// sampleLimit), sampleLimit being the limit the load applied (run_heightmap.h heightmapSampleLimit).
// A non-empty detail (GDAL's own words about an elevation file) follows the reason in parentheses.
std::string cannotReadHeightmapLine(const char* program, const std::string& path, HeightmapStatus status,
                                    const std::string& detail = std::string(),
                                    uint64_t sampleLimit = kMaxHeightFieldSamples);

// The hint for a terminal when the default heightmap is missing with no argument given:
// "terrain-viewer: no 'heightmap/Four Big Mountains.tga' in the working directory '<dir>'; name a
// HEIGHTMAP, or use --demo (see terrain-viewer --help)". An empty workingDirectory leaves out the
// quoted folder. Without a terminal the viewer stays silent, as it always has.
std::string missingDefaultHeightmapHint(const std::string& workingDirectory);
