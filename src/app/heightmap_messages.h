// The viewer's one-line messages about its heightmap: why a named heightmap cannot be used, and
// the hint shown on a terminal when the default heightmap is missing. Lines are returned without
// their newline; the caller prints them on standard error.
#pragma once

#include "terrain/heightmap_file.h"

#include <optional>
#include <string>

// Why a heightmap cannot be used.
enum class HeightmapProblem {
    Missing,            // no such file (or a part of its path is missing or not a folder)
    NotRegularFile,     // a directory, FIFO, device or socket
    PermissionDenied,   // the file or a folder on its path may not be read
    Empty,              // a file of zero bytes
    NotAnImage,         // neither the PNG signature nor a TGA header the reader takes
    CutShort,           // the file ends before its header, palette or pixels do
    Corrupt,            // a PNG whose data is damaged: a bad CRC, bad compressed data, ...
    TooLarge,           // more samples than the height field takes (2^26)
    UnsupportedType,    // a TGA or PNG kind the reader does not take
    OutOfMemory,        // the memory for the image or the height field cannot be had
    NoRasterBand,       // an elevation file with no raster band (a vector-only file, say)
    NoHeights,          // an elevation raster whose every sample is nodata
};

// The reason as the message shows it, for example "file is cut short".
const char* heightmapProblemText(HeightmapProblem problem);

// "terrain-viewer: cannot read heightmap '<path>': <reason>".
std::string cannotReadHeightmapLine(const std::string& path, HeightmapProblem problem);

// The same line for another program: "<program>: cannot read heightmap '<path>': <reason>". A
// non-empty detail (GDAL's own words about an elevation file) follows the reason in parentheses.
std::string cannotReadHeightmapLine(const char* program, const std::string& path, HeightmapProblem problem,
                                    const std::string& detail = std::string());

// The problem a failed heightmap load stands for (a load that succeeded has none, and gets
// NotAnImage here). A file that cannot be opened counts as Missing: checkHeightmapFile, asked
// first, tells a missing file from one that may not be read.
HeightmapProblem heightmapProblemFor(HeightmapFileStatus status);

// What stat() and access() tell about path before it is opened: Missing, NotRegularFile or
// PermissionDenied, or nothing for a readable regular file. Refusing a FIFO here keeps the
// loader from blocking on one that has no writer. The loader still reports what it finds inside.
std::optional<HeightmapProblem> checkHeightmapFile(const std::string& path);

// The hint for a terminal when the default heightmap is missing with no argument given:
// "terrain-viewer: no 'heightmap/Four Big Mountains.tga' in the working directory '<dir>'; name a
// HEIGHTMAP, or use --demo (see terrain-viewer --help)". An empty workingDirectory leaves out the
// quoted folder. Without a terminal the viewer stays silent, as it always has.
std::string missingDefaultHeightmapHint(const std::string& workingDirectory);
