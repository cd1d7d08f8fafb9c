// The reason texts of the heightmap statuses.
#include "image/heightmap_status.h"

#include "image/png_heightmap.h"

// The figures the texts quote are the readers' limits.
static_assert(kMaxPngHeightmapSamples == 67108864, "the too-many-samples text quotes the sample limit");
// The cap is uint64_t(1) << 30, or 1073741824 bytes, which the text words as 1 GiB; a changed cap
// stops the build here until the text follows.
static_assert(kMaxHeightmapFileBytes == 1073741824, "the file-too-large text quotes the file size cap");

// Each return is a string literal, so the pointer stays valid for the whole run and the caller
// frees nothing.
const char* heightmapStatusText(HeightmapStatus status) {
    switch (status) {
    case HeightmapStatus::Ok: return "no error";
    case HeightmapStatus::NoSuchFile: return "no such file";
    case HeightmapStatus::PermissionDenied: return "permission denied";
    // What the system says for ELOOP, in the lower case of the other reasons.
    case HeightmapStatus::SymbolicLinkLoop: return "too many levels of symbolic links";
    case HeightmapStatus::NotRegularFile: return "not a regular file";
    case HeightmapStatus::Empty: return "file is empty";
    case HeightmapStatus::NotAnImage: return "not a TGA or PNG image";
    case HeightmapStatus::CutShort: return "file is cut short";
    case HeightmapStatus::Corrupt: return "file is corrupt";
    // The figure is fixed at the default limit, 2^26; a load under another limit needs the
    // two-argument overload.
    case HeightmapStatus::TooManySamples: return "image is too large (more than 67108864 samples)";
    case HeightmapStatus::FileTooLarge: return "file is too large (more than 1 GiB)";
    case HeightmapStatus::TooSmall: return "image is too small (fewer than 2 samples along a side)";
    case HeightmapStatus::Unsupported: return "unsupported image type";
    case HeightmapStatus::OutOfMemory: return "out of memory";
    case HeightmapStatus::NoRasterBand: return "no raster band in the file";
    case HeightmapStatus::NoHeights: return "no heights in the file";
    case HeightmapStatus::NoElevationSupport: return "elevation data support is not installed";
    }
    // Every enumerator returns above, so only a value outside the enumeration, such as a cast
    // integer, gets here.
    return "cannot be read";
}

std::string heightmapStatusText(HeightmapStatus status, uint64_t sampleLimit) {
    if (status != HeightmapStatus::TooManySamples) return heightmapStatusText(status);
    // Keep this wording in step with the literal above: a sampleLimit of 67108864 gives the
    // identical text.
    return "image is too large (more than " + std::to_string(sampleLimit) + " samples)";
}
