// Test-side elevation rasters: small maps written by GDAL itself (GeoTIFF, SRTM .hgt, ESRI ASCII
// grid, ...) from samples given top row first, with the geotransform, coordinate system, nodata
// value, unit, scale and offset a test asks for.
#pragma once

#include <gdal.h>
#include <ogr_srs_api.h>

#include <string>
#include <vector>

namespace raster_test {

struct RasterFixture {
    int columns = 1;
    int rows = 1;
    GDALDataType type = GDT_Float32;
    // rows x columns values, the top (northern) row first.
    std::vector<double> samples;
    bool hasGeotransform = true;
    double transform[6] = {500000.0, 10.0, 0.0, 5000000.0, 0.0, -10.0};
    int epsg = 32632;   // WGS 84 / UTM zone 32N; 0 for no coordinate system
    bool hasNodata = false;
    double nodata = 0.0;
    std::string unit;   // the band's unit type, empty for none
    double scale = 1.0;
    double offset = 0.0;
    int extraBands = 0;   // bands after the first, each filled with 7777
};

// Writes fixture to path with the GDAL driver named driverName and its creation options (a list
// ending in null, or null). Returns false when GDAL refuses.
inline bool writeRaster(const std::string& path, const char* driverName, const RasterFixture& fixture,
                        const char* const* creationOptions = nullptr) {
    GDALAllRegister();
    GDALDriverH memory = GDALGetDriverByName("MEM");
    GDALDriverH driver = GDALGetDriverByName(driverName);
    if (memory == nullptr || driver == nullptr) return false;
    GDALDatasetH source =
        GDALCreate(memory, "", fixture.columns, fixture.rows, 1 + fixture.extraBands, fixture.type, nullptr);
    if (source == nullptr) return false;
    GDALRasterBandH band = GDALGetRasterBand(source, 1);
    std::vector<double> samples = fixture.samples;
    bool ok = GDALRasterIO(band, GF_Write, 0, 0, fixture.columns, fixture.rows, samples.data(), fixture.columns,
                           fixture.rows, GDT_Float64, 0, 0) == CE_None;
    for (int extra = 0; extra < fixture.extraBands; ++extra)
        ok = ok && GDALFillRaster(GDALGetRasterBand(source, 2 + extra), 7777.0, 0.0) == CE_None;
    if (fixture.hasGeotransform) GDALSetGeoTransform(source, const_cast<double*>(fixture.transform));
    if (fixture.epsg != 0) {
        OGRSpatialReferenceH reference = OSRNewSpatialReference(nullptr);
        OSRImportFromEPSG(reference, fixture.epsg);
        GDALSetSpatialRef(source, reference);
        OSRDestroySpatialReference(reference);
    }
    if (fixture.hasNodata) GDALSetRasterNoDataValue(band, fixture.nodata);
    if (!fixture.unit.empty()) GDALSetRasterUnitType(band, fixture.unit.c_str());
    if (fixture.scale != 1.0) GDALSetRasterScale(band, fixture.scale);
    if (fixture.offset != 0.0) GDALSetRasterOffset(band, fixture.offset);
    GDALDatasetH written = nullptr;
    if (ok) {
        CPLPushErrorHandler(CPLQuietErrorHandler);
        written = GDALCreateCopy(driver, path.c_str(), source, FALSE, const_cast<char**>(creationOptions), nullptr,
                                 nullptr);
        CPLPopErrorHandler();
    }
    GDALClose(source);
    if (written == nullptr) return false;
    GDALClose(written);
    return true;
}

}  // namespace raster_test
