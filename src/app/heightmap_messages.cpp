// Heightmap messages and the checks made before a heightmap is opened.
#include "app/heightmap_messages.h"

#include "app/data_paths.h"
#include "terrain/height_field.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

// The figure in the too-large text is the height field's limit.
static_assert(kMaxHeightFieldSamples == 67108864, "the too-large message quotes the sample limit");

const char* heightmapProblemText(HeightmapProblem problem) {
    switch (problem) {
    case HeightmapProblem::Missing: return "no such file";
    case HeightmapProblem::NotRegularFile: return "not a regular file";
    case HeightmapProblem::PermissionDenied: return "permission denied";
    case HeightmapProblem::Empty: return "file is empty";
    case HeightmapProblem::NotAnImage: return "not a TGA or PNG image";
    case HeightmapProblem::CutShort: return "file is cut short";
    case HeightmapProblem::Corrupt: return "file is corrupt";
    case HeightmapProblem::TooLarge: return "image is too large (more than 67108864 samples)";
    case HeightmapProblem::UnsupportedType: return "unsupported image type";
    case HeightmapProblem::OutOfMemory: return "out of memory";
    case HeightmapProblem::NoRasterBand: return "no raster band in the file";
    case HeightmapProblem::NoHeights: return "no heights in the file";
    }
    return "cannot be read";
}

std::string cannotReadHeightmapLine(const std::string& path, HeightmapProblem problem) {
    return cannotReadHeightmapLine("terrain-viewer", path, problem);
}

std::string cannotReadHeightmapLine(const char* program, const std::string& path, HeightmapProblem problem,
                                    const std::string& detail) {
    return std::string(program) + ": cannot read heightmap '" + path +
           "': " + heightmapProblemText(problem) + (detail.empty() ? "" : " (" + detail + ")");
}

HeightmapProblem heightmapProblemFor(HeightmapFileStatus status) {
    switch (status) {
    case HeightmapFileStatus::CannotOpen: return HeightmapProblem::Missing;
    case HeightmapFileStatus::NotRegularFile: return HeightmapProblem::NotRegularFile;
    case HeightmapFileStatus::Empty: return HeightmapProblem::Empty;
    case HeightmapFileStatus::CutShort: return HeightmapProblem::CutShort;
    case HeightmapFileStatus::Corrupt: return HeightmapProblem::Corrupt;
    case HeightmapFileStatus::TooLarge: return HeightmapProblem::TooLarge;
    case HeightmapFileStatus::Unsupported: return HeightmapProblem::UnsupportedType;
    case HeightmapFileStatus::OutOfMemory: return HeightmapProblem::OutOfMemory;
    case HeightmapFileStatus::NoRasterBand: return HeightmapProblem::NoRasterBand;
    case HeightmapFileStatus::NoHeights: return HeightmapProblem::NoHeights;
    case HeightmapFileStatus::Ok:
    case HeightmapFileStatus::NotAnImage: return HeightmapProblem::NotAnImage;
    }
    return HeightmapProblem::NotAnImage;
}

std::optional<HeightmapProblem> checkHeightmapFile(const std::string& path) {
    struct stat status;
    if (stat(path.c_str(), &status) != 0)
        return errno == EACCES ? HeightmapProblem::PermissionDenied : HeightmapProblem::Missing;
    if (!S_ISREG(status.st_mode)) return HeightmapProblem::NotRegularFile;
    if (access(path.c_str(), R_OK) != 0 && errno == EACCES) return HeightmapProblem::PermissionDenied;
    return std::nullopt;
}

std::string missingDefaultHeightmapHint(const std::string& workingDirectory) {
    const std::string where =
        workingDirectory.empty() ? "the working directory" : "the working directory '" + workingDirectory + "'";
    return std::string("terrain-viewer: no '") + kDefaultHeightmapPath + "' in " + where +
           "; name a HEIGHTMAP, or use --demo (see terrain-viewer --help)";
}
