// Why a heightmap file gave no height field: the one status of every heightmap reader (the PNG
// decoder, the elevation reader, the file loader of every format) and of the run's load, with the one reason text the
// messages and the tests share.
#pragma once

#include <cstdint>
#include <string>

enum class HeightmapStatus {
    Ok,
    NoSuchFile,         // the path, or a folder on it, does not exist (or a part of it is no folder)
    PermissionDenied,   // the file or a folder on its path may not be read
    SymbolicLinkLoop,   // resolving the path meets too many symbolic links (a loop)
    NotRegularFile,     // a directory, FIFO, device or socket
    Empty,              // the file holds no byte
    NotAnImage,         // neither the PNG signature nor a TGA header, nor a file GDAL recognises
    CutShort,           // the file ends before its header, palette or pixels do
    Corrupt,            // a PNG with a bad CRC in a critical chunk, bad compressed data, a raster
                        // GDAL cannot open or read (a corrupt or cut short GeoTIFF), ...
    TooManySamples,     // the header claims more samples than the height field takes
    FileTooLarge,       // a PNG file of more than kMaxHeightmapFileBytes bytes
    TooSmall,           // fewer than 2 samples along a side: nothing to draw between them
    Unsupported,        // a kind the readers do not take (colour-mapped or RLE TGA, heights in
                        // an unknown unit, ...)
    OutOfMemory,        // memory for the file, the pixels or the field cannot be had
    NoRasterBand,       // an elevation file with no raster band (a vector-only file among them)
    NoHeights,          // an elevation raster whose every sample is nodata (or NaN)
    NoElevationSupport, // a file only the elevation data module can tell (neither PNG nor TGA),
                        // and the module cannot be loaded
};

// Largest heightmap PNG file read: twice the filtered pixel data of the largest
// default field in 16-bit RGBA (2^26 samples, 512 MiB) and of the largest named map in 16-bit grey
// (2^28 samples), which leaves ample room for chunk and deflate overheads. A larger file is refused
// as FileTooLarge before it is read.
constexpr uint64_t kMaxHeightmapFileBytes = uint64_t(1) << 30;

// The reason as a message shows it, for example "file is cut short"; "no error" for Ok. A map over
// the default sample limit reads "image is too large (more than 67108864 samples)".
const char* heightmapStatusText(HeightmapStatus status);

// The same reason for a load under another sample limit: TooManySamples quotes sampleLimit ("image
// is too large (more than 268435456 samples)" for named maps); every other status reads as above.
std::string heightmapStatusText(HeightmapStatus status, uint64_t sampleLimit);
