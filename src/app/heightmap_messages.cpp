// Heightmap messages.
#include "app/heightmap_messages.h"

#include "app/data_paths.h"

// Builds the heightmap messages as strings by plain concatenation, printing nothing; an empty
// detail adds no parentheses.
std::string cannotReadHeightmapLine(const char* program, const std::string& path, HeightmapStatus status,
                                    const std::string& detail, uint64_t sampleLimit) {
    return std::string(program) + ": cannot read heightmap '" + path + "': " + heightmapStatusText(status, sampleLimit) +
           (detail.empty() ? "" : " (" + detail + ")");
}

std::string missingDefaultHeightmapHint(const std::string& workingDirectory) {
    // The folder is quoted only when its name is known, so an empty one never shows as a pair of
    // bare quotes.
    const std::string where =
        workingDirectory.empty() ? "the working directory" : "the working directory '" + workingDirectory + "'";
    return std::string("terrain-viewer: no '") + kDefaultHeightmapPath + "' in " + where +
           "; name a HEIGHTMAP, or use --demo (see terrain-viewer --help)";
}
