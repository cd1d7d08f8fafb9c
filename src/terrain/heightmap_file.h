// A heightmap file, told apart by its content: PNG or uncompressed TGA by the project's readers,
// any other raster GDAL opens as elevation data (terrain/gdal_heightmap.h), read into a height
// field. Pure: no GL, nothing printed (the rescale that may follow prints its line).
#pragma once

#include "terrain/gdal_heightmap.h"
#include "terrain/height_field.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Why a heightmap file gave no field. One id per reason, so callers word the message.
enum class HeightmapFileStatus {
    Ok,
    CannotOpen,       // the path cannot be opened for reading (missing, no permission)
    NotRegularFile,   // a directory, FIFO, device or socket
    Empty,            // the file holds no byte
    NotAnImage,       // neither the PNG signature nor a TGA header
    CutShort,         // the file ends before its header, palette or pixels do
    Corrupt,          // a PNG with a bad CRC in a critical chunk, bad compressed data, ...
    TooLarge,         // more samples than maxSamples, or a file of more than kMaxHeightmapFileBytes
    Unsupported,      // a TGA or PNG kind the readers do not take (colour-mapped or RLE TGA, ...)
    OutOfMemory,      // memory for the file, the pixels or the field cannot be had
    NoRasterBand,     // an elevation file with no raster band (a vector-only file among them)
    NoHeights,        // an elevation raster whose every sample is nodata
};

// What a heightmap file said besides its samples.
struct HeightmapDetails {
    bool elevation = false;   // read as elevation data (through GDAL); map is then filled
    ElevationMapInfo map;
    std::string reason;       // for a refusal of an elevation file, GDAL's own words when it gave any
};

// Largest PNG file read into memory: twice the filtered pixel data of the largest map the field
// takes (2^26 samples of 16-bit RGBA, 512 MiB), which leaves ample room for chunk and deflate
// overheads. A larger file is refused as TooLarge before it is read.
constexpr uint64_t kMaxHeightmapFileBytes = uint64_t(1) << 30;

// Fills field from the heightmap at path. A file starting with the PNG signature is decoded as a
// PNG (image/png_heightmap.h: heights from grey, RGB, palette or a varying alpha, at any bit depth,
// the picture's last row as the field's row 0); any other file is read as a TGA by exactly the
// rules of loadHeightField (the last byte of each pixel / 255, 24-bit maps through grey, colours
// for 32-bit maps). A file GDAL recognises (other than a TGA whose header and size agree) is read as
// elevation data by loadElevationRaster: heights in metres, rows south to north, details filled.
// A map of more than maxSamples samples is refused as TooLarge from its header, before any pixel memory is taken. Allocates the normals when withNormals is non-zero and
// computes them unless a rescale follows (see loadAndScaleHeightmapFile). An earlier field is
// released first; on failure the field holds no samples.
HeightmapFileStatus loadHeightmapFile(HeightField& field, const char* path, int withNormals,
                                      size_t maxSamples = kMaxHeightFieldSamples, HeightmapDetails* details = nullptr);

// loadHeightmapFile followed, when it succeeds, by scaleHeightField(field, minimum, maximum) (which
// prints its "terrainScale::" line), with the normals computed once, from the rescaled heights.
// For a TGA file the field is bit for bit that of loadAndScaleHeightField.
HeightmapFileStatus loadAndScaleHeightmapFile(HeightField& field, const char* path, int withNormals, float minimum,
                                              float maximum, size_t maxSamples = kMaxHeightFieldSamples);
