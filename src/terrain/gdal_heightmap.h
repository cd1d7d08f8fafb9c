// Internal to the elevation data module (heightmapped-terrain-gdal.so): the pieces its reader
// (gdal_heightmap.cpp: open, units, nodata, holes) and its sample grid (gdal_sample_grid.cpp:
// spacing in metres, the warp to square samples) share. Elevation rasters (GeoTIFF, SRTM .hgt,
// ESRI ASCII grids and every other raster GDAL opens) are read into a height field, heights in
// metres, holes filled, and samples square and equally spaced in metres where the file says where
// they lie. No GL, nothing printed (GDAL's own messages are collected into the reason string).
#pragma once

#include <gdal.h>
#include <ogr_srs_api.h>

#include <cstddef>
#include <memory>
#include <string>

// Largest GDAL block cache, in bytes: enough for the tiles of a few rows of a large tiled map; the
// warp works in chunks of the same size.
constexpr size_t kElevationBlockCacheBytes = size_t(64) << 20;

struct DatasetCloser {
    void operator()(void* dataset) const { GDALClose(static_cast<GDALDatasetH>(dataset)); }
};
using Dataset = std::unique_ptr<void, DatasetCloser>;

// A one-band MEM dataset over storage the caller owns (no copy), of columns x rows values of type;
// null when GDAL refuses.
Dataset memoryDataset(void* storage, GDALDataType type, int columns, int rows);

// Where the file places its samples, in metres.
struct SampleGrid {
    bool georeferenced = false;
    double across = 0.0;   // metres between columns
    double down = 0.0;     // metres between rows
    bool needsWarp = false;
};

// The spacing from the geotransform and the coordinate system (null for none): projected units
// converted to metres, degrees measured on the ellipsoid at the map's centre latitude; needsWarp
// when the samples are not square and north-up. A map with a geotransform but no coordinate
// system (an ASCII grid without its .prj) is taken to be in metres. Not georeferenced without a
// usable geotransform.
SampleGrid sampleGrid(GDALDatasetH dataset, OGRSpatialReferenceH reference, int columns, int rows);

// The warp's target: square samples of the source's area, on the largest north-up rectangle of
// sample centres that lies inside the source's, in a transverse Mercator projection centred on the
// map (or, with no coordinate system, in the file's own units, taken as metres).
struct WarpTarget {
    std::string projection;   // WKT, empty with no coordinate system
    double transform[6] = {0, 1, 0, 0, 0, -1};
    int columns = 0;
    int rows = 0;
    double spacing = 0.0;     // metres
};

// Chooses the warp's target for a map whose grid needs one; false when the map cannot be placed in
// a metric projection.
bool warpTarget(GDALDatasetH source, OGRSpatialReferenceH reference, const SampleGrid& grid, int columns, int rows,
                WarpTarget& target);

// Warps band 1 of source into storage (target.columns x target.rows floats, top row first),
// bilinear, in float; NaN where no source sample reaches and in the source's holes (its nodata
// value, when it has one). False when GDAL fails (its message then in the caller's handler).
bool warpInto(GDALDatasetH source, const WarpTarget& target, bool hasNodata, double nodata, float* storage);
