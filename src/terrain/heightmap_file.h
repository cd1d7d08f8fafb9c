// The heightmap loader: a file of any format the viewer reads, told apart by its content (PNG or
// uncompressed TGA by the project's readers, any other raster GDAL opens as elevation data), read
// into a height field. It reads and does not compute: rescaling and the normals are the caller's
// next steps (height_field.h, normals.h). Pure: no GL, nothing printed.
#pragma once

#include "image/heightmap_status.h"
#include "terrain/height_field.h"

#include <cstddef>
#include <cstdint>
#include <string>

// What the elevation reader learned about a map besides its heights.
struct ElevationMapInfo {
    // True when the file places its samples (a geotransform): spacing is then known, and the
    // heights are metres at the same scale as the spacing.
    bool georeferenced = false;
    // Metres between neighbouring samples of the field, the same across and down (georeferenced).
    double spacing = 0.0;
    // The file's own spacing in metres across (between columns) and down (between rows), before
    // any warp; equal to spacing when no warp was needed.
    double sourceSpacingAcross = 0.0;
    double sourceSpacingDown = 0.0;
    // True when the samples were resampled to a local metric projection to make them square.
    bool warped = false;
    // The lowest and highest height of the field, in metres, after the holes were filled.
    double lowest = 0.0;
    double highest = 0.0;
    // Samples that were nodata (or NaN) and got heights from their valid neighbours.
    size_t holesFilled = 0;
};

// What a heightmap file said besides its samples.
struct HeightmapDetails {
    bool elevation = false;   // read as elevation data (through GDAL); map is then filled
    ElevationMapInfo map;
    std::string reason;       // for a refusal of an elevation file, GDAL's own words when it gave any,
                              // or why the elevation data module could not be loaded
};

// Fills field from the heightmap at path and returns HeightmapStatus::Ok, or why it cannot.
//  - A file starting with the PNG signature is decoded as a PNG (image/png_heightmap.h: heights
//    from grey, RGB, palette or a varying alpha, at any bit depth, the picture's last row as the
//    field's row 0), decoded as the file is read; a PNG file of more than kMaxHeightmapFileBytes
//    is refused as FileTooLarge before it is read.
//  - A file whose TGA header and size agree is read as a TGA (below) without asking GDAL.
//  - Any other file is handed to the elevation data module (terrain/elevation_module.h), loaded
//    the first time such a file comes: a file GDAL recognises as a raster or vector file (other
//    than by its own TGA and PNG drivers) is read as elevation data, band 1 in metres, holes
//    filled, rows south to north, square samples where the file places them; details->elevation
//    and details->map are then set, and a refusal's GDAL words are in details->reason. When the
//    module cannot be loaded, such a file is refused as NoElevationSupport, the dynamic loader's
//    words in details->reason.
//  - Any other file is read as an uncompressed TGA: the last byte of each pixel / 255 as the
//    height (24-bit maps converted to grey first), R, G, B / 255 as colours for 32-bit maps, rows
//    in file order.
// A map of more than maxSamples samples (kMaxHeightFieldSamples by default, kMaxNamedMapSamples for
// a named map) is refused as TooManySamples from its header, before any pixel memory is taken. A
// TGA, and a grey or RGB PNG that is not interlaced, is read a row at a time straight into the
// heights, and a PNG's file is decoded as it is read, so that the load's peak is the field's arrays
// and one row beside them. The path is opened without waiting (a FIFO is refused at once
// as NotRegularFile); the system's reason for a failed open is kept (NoSuchFile, PermissionDenied,
// SymbolicLinkLoop). An earlier field is released first; on failure the field holds no samples.
// The field never has normals. details, when given, is reset and then filled as above.
HeightmapStatus loadHeightmap(const char* path, HeightField& field, HeightmapDetails* details = nullptr,
                              uint64_t maxSamples = kMaxHeightFieldSamples);
