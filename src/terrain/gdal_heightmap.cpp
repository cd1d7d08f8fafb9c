// Elevation rasters through GDAL: open, read band 1 as metres into the field's own storage (or warp
// into it), fill the holes, then turn the rows so the map's last row is the field's row 0.
#include "terrain/gdal_heightmap.h"

#include "terrain/array_allocation.h"

#include <cpl_conv.h>
#include <cpl_error.h>
#include <cpl_string.h>
#include <gdal.h>
#include <gdal_alg.h>
#include <gdalwarper.h>
#include <ogr_srs_api.h>

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

std::once_flag gRegistration;

void registerDrivers() {
    std::call_once(gRegistration, [] {
        GDALAllRegister();
        GDALSetCacheMax64(GIntBig(kElevationBlockCacheBytes));
    });
}

// Collects GDAL's messages while it lives, so none reaches the terminal: the first failure is
// kept, as one line, for the refusal's reason; warnings and debug output are dropped.
class GdalMessages {
public:
    GdalMessages() { CPLPushErrorHandlerEx(&GdalMessages::collect, this); }
    ~GdalMessages() { CPLPopErrorHandler(); }
    GdalMessages(const GdalMessages&) = delete;
    GdalMessages& operator=(const GdalMessages&) = delete;

    const std::string& firstFailure() const { return failure_; }

private:
    static void CPL_STDCALL collect(CPLErr level, CPLErrorNum, const char* message) {
        auto* self = static_cast<GdalMessages*>(CPLGetErrorHandlerUserData());
        if (self == nullptr || level < CE_Failure || !self->failure_.empty() || message == nullptr) return;
        std::string line(message);
        std::replace(line.begin(), line.end(), '\n', ' ');
        self->failure_ = line;
    }

    std::string failure_;
};

struct DatasetCloser {
    void operator()(void* dataset) const { GDALClose(static_cast<GDALDatasetH>(dataset)); }
};
using Dataset = std::unique_ptr<void, DatasetCloser>;

struct SpatialReferenceReleaser {
    void operator()(void* reference) const { OSRDestroySpatialReference(static_cast<OGRSpatialReferenceH>(reference)); }
};
using SpatialReference = std::unique_ptr<void, SpatialReferenceReleaser>;

struct TransformationReleaser {
    void operator()(void* transform) const {
        OCTDestroyCoordinateTransformation(static_cast<OGRCoordinateTransformationH>(transform));
    }
};
using Transformation = std::unique_ptr<void, TransformationReleaser>;

// Either kind of transformer: GDALDestroyTransformer calls the destructor the transformer carries
// (an approximate one leaves the exact one it wraps to its own owner).
struct TransformerReleaser {
    void operator()(void* transformer) const { GDALDestroyTransformer(transformer); }
};
using Transformer = std::unique_ptr<void, TransformerReleaser>;

struct WarpOptionsReleaser {
    void operator()(GDALWarpOptions* options) const { GDALDestroyWarpOptions(options); }
};

std::string lowerCase(const char* text) {
    std::string result(text == nullptr ? "" : text);
    for (char& c : result) c = char(std::tolower(static_cast<unsigned char>(c)));
    return result;
}

// Metres per unit of a band's height unit, or 0 for a unit this reader does not know.
double metresPerHeightUnit(const char* unitName) {
    const std::string unit = lowerCase(unitName);
    if (unit.empty() || unit == "m" || unit == "metre" || unit == "metres" || unit == "meter" || unit == "meters")
        return 1.0;
    if (unit == "ft" || unit == "foot" || unit == "feet" || unit == "international foot") return 0.3048;
    // The US survey foot is exactly 1200/3937 m.
    if (unit == "us survey foot" || unit == "ftus" || unit == "us-ft" || unit == "foot_us") return 1200.0 / 3937.0;
    return 0.0;
}

// Where the file places its samples, in metres.
struct SampleGrid {
    bool georeferenced = false;
    double across = 0.0;   // metres between columns
    double down = 0.0;     // metres between rows
    bool needsWarp = false;
};

// The map's centre as longitude and latitude in degrees, from its georeferenced centre. False when
// the coordinate system has no geographic part to go to.
bool centreLongitudeLatitude(OGRSpatialReferenceH reference, double x, double y, double& longitude,
                             double& latitude) {
    if (OSRIsGeographic(reference)) {
        longitude = x;
        latitude = y;
        return true;
    }
    const SpatialReference geographic(OSRCloneGeogCS(reference));
    if (!geographic) return false;
    OSRSetAxisMappingStrategy(static_cast<OGRSpatialReferenceH>(geographic.get()), OAMS_TRADITIONAL_GIS_ORDER);
    const Transformation toGeographic(
        OCTNewCoordinateTransformation(reference, static_cast<OGRSpatialReferenceH>(geographic.get())));
    if (!toGeographic) return false;
    if (!OCTTransform(static_cast<OGRCoordinateTransformationH>(toGeographic.get()), 1, &x, &y, nullptr)) return false;
    longitude = x;
    latitude = y;
    return true;
}

// The spacing from the geotransform and the coordinate system: projected units converted to
// metres, degrees measured on the ellipsoid at the map's centre latitude. A map with a geotransform
// but no coordinate system (an ASCII grid without its .prj) is taken to be in metres.
SampleGrid sampleGrid(GDALDatasetH dataset, OGRSpatialReferenceH reference, int columns, int rows) {
    SampleGrid grid;
    double transform[6];
    if (GDALGetGeoTransform(dataset, transform) != CE_None) return grid;
    const double columnStep = std::hypot(transform[1], transform[4]);
    const double rowStep = std::hypot(transform[2], transform[5]);
    if (!(columnStep > 0.0) || !(rowStep > 0.0) || !std::isfinite(columnStep) || !std::isfinite(rowStep))
        return grid;
    const bool rotated = transform[2] != 0.0 || transform[4] != 0.0;

    if (reference != nullptr && OSRIsGeographic(reference)) {
        const double centreX = transform[0] + transform[1] * (columns * 0.5) + transform[2] * (rows * 0.5);
        const double centreY = transform[3] + transform[4] * (columns * 0.5) + transform[5] * (rows * 0.5);
        double longitude = centreX, latitude = centreY;
        if (!centreLongitudeLatitude(reference, centreX, centreY, longitude, latitude)) return grid;
        OGRErr error = OGRERR_NONE;
        const double semiMajor = OSRGetSemiMajor(reference, &error);
        const double inverseFlattening = OSRGetInvFlattening(reference, &error);
        const double flattening = inverseFlattening > 0.0 ? 1.0 / inverseFlattening : 0.0;
        const double eccentricitySquared = flattening * (2.0 - flattening);
        const double radiansPerUnit = OSRGetAngularUnits(reference, nullptr);
        const double phi = latitude * radiansPerUnit;
        const double sine = std::sin(phi);
        const double w = 1.0 - eccentricitySquared * sine * sine;
        // Radii of curvature: along the parallel (prime vertical) and along the meridian.
        const double primeVertical = semiMajor / std::sqrt(w);
        const double meridian = semiMajor * (1.0 - eccentricitySquared) / (w * std::sqrt(w));
        grid.across = std::fabs(transform[1]) * radiansPerUnit * primeVertical * std::cos(phi);
        grid.down = std::fabs(transform[5]) * radiansPerUnit * meridian;
        grid.georeferenced = grid.across > 0.0 && grid.down > 0.0 && std::isfinite(grid.across + grid.down);
        grid.needsWarp = true;
        return grid;
    }

    const double metresPerUnit = reference != nullptr && OSRIsProjected(reference) ? OSRGetLinearUnits(reference, nullptr)
                                                                                   : 1.0;
    grid.across = columnStep * metresPerUnit;
    grid.down = rowStep * metresPerUnit;
    grid.georeferenced = grid.across > 0.0 && grid.down > 0.0 && std::isfinite(grid.across + grid.down);
    grid.needsWarp = rotated || std::fabs(grid.across - grid.down) > 1e-9 * std::max(grid.across, grid.down);
    return grid;
}

// A one-band MEM dataset over storage the caller owns (no copy), of columns x rows values of type.
Dataset memoryDataset(void* storage, GDALDataType type, int columns, int rows) {
    GDALDriverH memory = GDALGetDriverByName("MEM");
    if (memory == nullptr) return Dataset();
    Dataset dataset(GDALCreate(memory, "", columns, rows, 0, type, nullptr));
    if (!dataset) return dataset;
    char pointer[64] = {};
    CPLPrintPointer(pointer, storage, sizeof pointer - 1);
    const int bytes = GDALGetDataTypeSizeBytes(type);
    const std::string options[3] = {std::string("DATAPOINTER=") + pointer, "PIXELOFFSET=" + std::to_string(bytes),
                                    "LINEOFFSET=" + std::to_string(int64_t(bytes) * columns)};
    const char* optionList[4] = {options[0].c_str(), options[1].c_str(), options[2].c_str(), nullptr};
    if (GDALAddBand(static_cast<GDALDatasetH>(dataset.get()), type, const_cast<char**>(optionList)) != CE_None)
        return Dataset();
    return dataset;
}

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

bool warpTarget(GDALDatasetH source, OGRSpatialReferenceH reference, const SampleGrid& grid, int columns, int rows,
                WarpTarget& target) {
    target.spacing = std::sqrt(grid.across * grid.down);
    double transform[6];
    GDALGetGeoTransform(source, transform);
    if (reference != nullptr) {
        const double centreX = transform[0] + transform[1] * (columns * 0.5) + transform[2] * (rows * 0.5);
        const double centreY = transform[3] + transform[4] * (columns * 0.5) + transform[5] * (rows * 0.5);
        double longitude = 0.0, latitude = 0.0;
        if (!centreLongitudeLatitude(reference, centreX, centreY, longitude, latitude)) return false;
        const SpatialReference local(OSRCloneGeogCS(reference));
        if (!local) return false;
        OGRSpatialReferenceH localHandle = static_cast<OGRSpatialReferenceH>(local.get());
        if (OSRSetProjCS(localHandle, "Local transverse Mercator") != OGRERR_NONE ||
            OSRSetTM(localHandle, latitude, longitude, 1.0, 0.0, 0.0) != OGRERR_NONE)
            return false;
        char* wkt = nullptr;
        if (OSRExportToWkt(localHandle, &wkt) != OGRERR_NONE || wkt == nullptr) return false;
        target.projection = wkt;
        CPLFree(wkt);
    }

    // Source sample centres along the four edges, in the target's coordinates.
    const char* transformerOptions[2] = {nullptr, nullptr};
    const std::string destination = "DST_SRS=" + target.projection;
    if (!target.projection.empty()) transformerOptions[0] = destination.c_str();
    const Transformer transformer(
        GDALCreateGenImgProjTransformer2(source, nullptr, const_cast<char**>(transformerOptions)));
    if (!transformer) return false;
    constexpr int kEdgePoints = 65;
    double left = -HUGE_VAL, right = HUGE_VAL, top = HUGE_VAL, bottom = -HUGE_VAL;
    for (int edge = 0; edge < 4; ++edge) {
        double x[kEdgePoints], y[kEdgePoints], z[kEdgePoints];
        int ok[kEdgePoints];
        for (int i = 0; i < kEdgePoints; ++i) {
            const double along = 0.5 + (i / double(kEdgePoints - 1)) * ((edge < 2 ? rows : columns) - 1);
            x[i] = edge == 0 ? 0.5 : edge == 1 ? columns - 0.5 : along;
            y[i] = edge == 2 ? 0.5 : edge == 3 ? rows - 0.5 : along;
            z[i] = 0.0;
        }
        if (!GDALGenImgProjTransform(transformer.get(), FALSE, kEdgePoints, x, y, z, ok)) return false;
        for (int i = 0; i < kEdgePoints; ++i) {
            if (!ok[i]) return false;
            if (edge == 0) left = std::max(left, x[i]);
            if (edge == 1) right = std::min(right, x[i]);
            if (edge == 2) top = std::min(top, y[i]);
            if (edge == 3) bottom = std::max(bottom, y[i]);
        }
    }
    // With no coordinate system the spacing is in the file's own units, as the extent is.
    const double step = target.spacing;
    if (!(right > left) || !(top > bottom)) return false;
    const double across = std::floor((right - left) / step + 1e-9) + 1.0;
    const double down = std::floor((top - bottom) / step + 1e-9) + 1.0;
    if (!(across >= 1.0 && down >= 1.0 && across < 1e9 && down < 1e9)) return false;
    target.columns = int(across);
    target.rows = int(down);
    target.transform[0] = left - step * 0.5;
    target.transform[1] = step;
    target.transform[3] = top + step * 0.5;
    target.transform[5] = -step;
    return true;
}

// Warps band 1 of source into storage (columns x rows floats, top row first), bilinear, in float;
// NaN where no source sample reaches and in the source's holes (its nodata value, when it has one).
bool warpInto(GDALDatasetH source, const WarpTarget& target, bool hasNodata, double nodata, float* storage) {
    const Dataset destination = memoryDataset(storage, GDT_Float32, target.columns, target.rows);
    if (!destination) return false;
    GDALDatasetH destinationHandle = static_cast<GDALDatasetH>(destination.get());
    GDALSetGeoTransform(destinationHandle, const_cast<double*>(target.transform));
    if (!target.projection.empty()) GDALSetProjection(destinationHandle, target.projection.c_str());

    const Transformer transformer(GDALCreateGenImgProjTransformer2(source, destinationHandle, nullptr));
    if (!transformer) return false;
    const std::unique_ptr<GDALWarpOptions, WarpOptionsReleaser> options(GDALCreateWarpOptions());
    GDALWarpOptions& warp = *options;
    warp.hSrcDS = source;
    warp.hDstDS = destinationHandle;
    warp.nBandCount = 1;
    warp.panSrcBands = static_cast<int*>(CPLMalloc(sizeof(int)));
    warp.panDstBands = static_cast<int*>(CPLMalloc(sizeof(int)));
    warp.panSrcBands[0] = 1;
    warp.panDstBands[0] = 1;
    warp.eResampleAlg = GRA_Bilinear;
    warp.eWorkingDataType = GDT_Float32;
    warp.dfWarpMemoryLimit = double(kElevationBlockCacheBytes);
    if (hasNodata) {
        warp.padfSrcNoDataReal = static_cast<double*>(CPLMalloc(sizeof(double)));
        warp.padfSrcNoDataReal[0] = nodata;
    }
    warp.padfDstNoDataReal = static_cast<double*>(CPLMalloc(sizeof(double)));
    warp.padfDstNoDataReal[0] = std::nan("");
    warp.papszWarpOptions = CSLSetNameValue(warp.papszWarpOptions, "INIT_DEST", "NO_DATA");
    // As GDAL's own warp tool does: exact transforms along each output row only where a straight
    // line between them would stray more than an eighth of a sample, which saves most of them.
    const Transformer approximate(GDALCreateApproxTransformer(GDALGenImgProjTransform, transformer.get(), 0.125));
    if (!approximate) return false;
    warp.pfnTransformer = GDALApproxTransform;
    warp.pTransformerArg = approximate.get();

    GDALWarpOperationH operation = GDALCreateWarpOperation(&warp);
    if (operation == nullptr) return false;
    const CPLErr result = GDALChunkAndWarpImage(operation, 0, 0, target.columns, target.rows);
    GDALDestroyWarpOperation(operation);
    return result == CE_None;
}

// Converts the raw samples to metres and marks the holes (nodata, NaN, infinities) in valid (1 a
// height, 0 a hole). Returns the number of holes.
size_t convertToMetres(std::vector<float>& heights, std::vector<uint8_t>& valid, bool hasNodata, float nodata,
                       double scale, double offset, double metresPerUnit) {
    size_t holes = 0;
    for (size_t i = 0; i < heights.size(); ++i) {
        const float raw = heights[i];
        if (!std::isfinite(raw) || (hasNodata && raw == nodata)) {
            valid[i] = 0;
            heights[i] = 0.0f;
            ++holes;
            continue;
        }
        const double metres = (double(raw) * scale + offset) * metresPerUnit;
        // A height no float holds is no height (and converting it would be undefined).
        if (!(std::fabs(metres) <= double(FLT_MAX))) {
            valid[i] = 0;
            heights[i] = 0.0f;
            ++holes;
            continue;
        }
        heights[i] = static_cast<float>(metres);
        valid[i] = 1;
    }
    return holes;
}

// Fills the holes of heights (columns x rows) from their valid neighbours with GDAL's nodata fill,
// searching as far as the map reaches so that every hole gets a height.
bool fillHoles(std::vector<float>& heights, std::vector<uint8_t>& valid, int columns, int rows) {
    const Dataset target = memoryDataset(heights.data(), GDT_Float32, columns, rows);
    const Dataset mask = memoryDataset(valid.data(), GDT_Byte, columns, rows);
    if (!target || !mask) return false;
    const double searchDistance = double(columns) + double(rows);
    const CPLErr result = GDALFillNodata(GDALGetRasterBand(static_cast<GDALDatasetH>(target.get()), 1),
                                         GDALGetRasterBand(static_cast<GDALDatasetH>(mask.get()), 1), searchDistance,
                                         0, 0, nullptr, nullptr, nullptr);
    return result == CE_None;
}

// Turns the rows in place: the file's first (northern) row becomes the field's last.
void reverseRows(std::vector<float>& heights, int columns, int rows) {
    const size_t width = size_t(columns);
    for (size_t top = 0, bottom = size_t(rows) - 1; top < bottom; ++top, --bottom)
        std::swap_ranges(heights.begin() + std::ptrdiff_t(top * width), heights.begin() + std::ptrdiff_t((top + 1) * width),
                         heights.begin() + std::ptrdiff_t(bottom * width));
}

// The path as GDAL is to see it: a relative path gets "./" in front, so that a file whose name
// reads as one of GDAL's own dataset strings ("MEM:::...", "NETCDF:...", "/vsi...") is only ever
// opened as the file it is.
std::string plainFilePath(const char* path) {
    return path[0] == '/' ? std::string(path) : std::string("./") + path;
}

HeightmapStatus readRaster(const char* path, HeightField& field, ElevationMapInfo& info, const GdalMessages& messages,
                           std::string& reason) {
    GDALDriverH driver = GDALIdentifyDriverEx(path, GDAL_OF_RASTER | GDAL_OF_VECTOR, nullptr, nullptr);
    if (driver == nullptr) {
        reason = messages.firstFailure();
        return HeightmapStatus::Corrupt;
    }
    if (GDALGetMetadataItem(driver, GDAL_DCAP_RASTER, nullptr) == nullptr) return HeightmapStatus::NoRasterBand;
    const char* allowed[2] = {GDALGetDriverShortName(driver), nullptr};
    // Opened as either kind, so that a file of a driver that reads both and holds only vectors is
    // told apart (no band) from one GDAL cannot read.
    const Dataset dataset(
        GDALOpenEx(path, GDAL_OF_RASTER | GDAL_OF_VECTOR | GDAL_OF_READONLY, allowed, nullptr, nullptr));
    if (!dataset) {
        reason = messages.firstFailure();
        return HeightmapStatus::Corrupt;
    }
    GDALDatasetH handle = static_cast<GDALDatasetH>(dataset.get());
    if (GDALGetRasterCount(handle) < 1) return HeightmapStatus::NoRasterBand;
    GDALRasterBandH band = GDALGetRasterBand(handle, 1);
    const int columns = GDALGetRasterBandXSize(band);
    const int rows = GDALGetRasterBandYSize(band);
    if (columns < 1 || rows < 1) return HeightmapStatus::NoRasterBand;
    if (uint64_t(columns) * uint64_t(rows) > kMaxHeightFieldSamples) return HeightmapStatus::TooManySamples;
    if (GDALDataTypeIsComplex(GDALGetRasterDataType(band))) return HeightmapStatus::Unsupported;
    const double metresPerUnit = metresPerHeightUnit(GDALGetRasterUnitType(band));
    if (metresPerUnit == 0.0) {
        reason = std::string("heights in an unknown unit '") + GDALGetRasterUnitType(band) + "'";
        return HeightmapStatus::Unsupported;
    }
    int hasScale = FALSE, hasOffset = FALSE, hasNodata = FALSE;
    double scale = GDALGetRasterScale(band, &hasScale);
    double offset = GDALGetRasterOffset(band, &hasOffset);
    if (!hasScale || !std::isfinite(scale)) scale = 1.0;
    if (!hasOffset || !std::isfinite(offset)) offset = 0.0;
    const double nodataValue = GDALGetRasterNoDataValue(band, &hasNodata);
    // GDAL clamps values beyond the float range when it reads them as floats; the nodata value is
    // compared after the same conversion.
    const float nodata = std::isnan(nodataValue) ? std::nanf("")
                         : std::isinf(nodataValue) ? float(nodataValue)
                                                   : float(std::clamp(nodataValue, -double(FLT_MAX), double(FLT_MAX)));

    OGRSpatialReferenceH reference = GDALGetSpatialRef(handle);
    if (reference != nullptr && OSRIsLocal(reference)) reference = nullptr;
    const SampleGrid grid = sampleGrid(handle, reference, columns, rows);

    int fieldColumns = columns, fieldRows = rows;
    WarpTarget target;
    if (grid.georeferenced && grid.needsWarp) {
        if (!warpTarget(handle, reference, grid, columns, rows, target)) {
            reason = messages.firstFailure();
            if (reason.empty()) reason = "cannot warp the map to a metric projection";
            return HeightmapStatus::Unsupported;
        }
        if (uint64_t(target.columns) * uint64_t(target.rows) > kMaxHeightFieldSamples) return HeightmapStatus::TooManySamples;
        fieldColumns = target.columns;
        fieldRows = target.rows;
    }

    const size_t count = size_t(fieldColumns) * size_t(fieldRows);
    std::vector<uint8_t> valid;
    if (!allocateArray(field.heights, count) || !allocateArray(valid, count)) return HeightmapStatus::OutOfMemory;
    if (grid.georeferenced && grid.needsWarp) {
        if (!warpInto(handle, target, hasNodata != FALSE, nodataValue, field.heights.data())) {
            reason = messages.firstFailure();
            return HeightmapStatus::Corrupt;
        }
    } else if (GDALRasterIOEx(band, GF_Read, 0, 0, columns, rows, field.heights.data(), columns, rows, GDT_Float32, 0, 0,
                              nullptr) != CE_None) {
        reason = messages.firstFailure();
        return HeightmapStatus::Corrupt;
    }

    const size_t holes = convertToMetres(field.heights, valid, hasNodata != FALSE, nodata, scale, offset, metresPerUnit);
    if (holes == count) return HeightmapStatus::NoHeights;
    if (holes > 0 && !fillHoles(field.heights, valid, fieldColumns, fieldRows)) {
        reason = messages.firstFailure();
        return HeightmapStatus::OutOfMemory;
    }
    reverseRows(field.heights, fieldColumns, fieldRows);

    const auto [lowest, highest] = std::minmax_element(field.heights.begin(), field.heights.end());
    field.width = fieldColumns;
    field.depth = fieldRows;
    info = ElevationMapInfo();
    info.georeferenced = grid.georeferenced;
    info.sourceSpacingAcross = grid.across;
    info.sourceSpacingDown = grid.down;
    info.warped = grid.georeferenced && grid.needsWarp;
    info.spacing = info.warped ? target.spacing : grid.across;
    info.lowest = *lowest;
    info.highest = *highest;
    info.holesFilled = holes;
    return HeightmapStatus::Ok;
}

}  // namespace

bool isGdalElevationFile(const char* path) {
    // The handler first: registering the drivers may have something to say too.
    const GdalMessages messages;
    registerDrivers();
    GDALDriverH driver =
        GDALIdentifyDriverEx(plainFilePath(path).c_str(), GDAL_OF_RASTER | GDAL_OF_VECTOR, nullptr, nullptr);
    if (driver == nullptr) return false;
    const char* name = GDALGetDriverShortName(driver);
    return std::strcmp(name, "TGA") != 0 && std::strcmp(name, "PNG") != 0;
}

HeightmapStatus loadElevationRaster(const char* path, HeightField& field, ElevationMapInfo& info, std::string& reason) {
    if (field.loaded()) freeHeightField(field);
    reason.clear();
    const GdalMessages messages;
    registerDrivers();
    const HeightmapStatus status = readRaster(plainFilePath(path).c_str(), field, info, messages, reason);
    if (status != HeightmapStatus::Ok) freeHeightField(field);
    return status;
}
