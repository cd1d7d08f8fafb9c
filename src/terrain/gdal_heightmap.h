// Elevation rasters (GeoTIFF, SRTM .hgt, ESRI ASCII grids and every other raster GDAL opens) read
// into a height field, heights in metres, holes filled, and samples square and equally spaced in
// metres where the file says where they lie. Pure: no GL, nothing printed (GDAL's own messages are
// collected into the reason string).
#pragma once

#include "image/heightmap_status.h"
#include "terrain/height_field.h"

#include <cstddef>
#include <string>

// What the reader learned about an elevation map besides its heights.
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

// Largest GDAL block cache, in bytes: enough for the tiles of a few rows of a large tiled map.
constexpr size_t kElevationBlockCacheBytes = size_t(64) << 20;

// True when GDAL recognises the file at path as a raster or vector file of a driver other than its
// own TGA and PNG ones (those formats keep the project's readers). Reads the file's first bytes
// (and, for some formats, looks for the side files beside it); never loads samples.
bool isGdalElevationFile(const char* path);

// Fills field (row 0 the map's southern, that is last, row, as a PNG's last row) from band 1 of the
// raster at path, with the band's scale and offset applied and heights converted to metres from
// the band's unit (m, metre, ft, US survey foot; none means metres). Nodata and NaN samples are
// filled by GDAL's nodata fill from their valid neighbours. A georeferenced map is taken at its
// spacing in metres: a projected one at its linear unit in metres when its pixels are square;
// a geographic one (degrees), or one whose pixels are not square or not north-up, is warped
// (bilinear) to a transverse Mercator projection centred on the map with square samples of the
// same area. Returns, besides Ok:
//  - Corrupt: GDAL cannot open the file as a raster, or cannot read its samples (reason: GDAL's
//    message);
//  - NoRasterBand: the file holds no raster band (a vector-only file among them);
//  - Unsupported: a band of complex numbers, a height unit other than metres or feet, a map that
//    cannot be warped to a metric projection;
//  - TooManySamples: more than kMaxHeightFieldSamples samples, from the header (or after the warp);
//  - NoHeights: every sample is nodata or NaN;
//  - OutOfMemory: the field's storage cannot be had.
// On failure the field holds no samples and reason says why in one line (GDAL's own message when
// it gave one, else empty); info is filled on success.
HeightmapStatus loadElevationRaster(const char* path, HeightField& field, ElevationMapInfo& info, std::string& reason);
