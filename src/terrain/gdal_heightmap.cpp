// The elevation data module's reader and its entry point: open through GDAL, read band 1 as
// metres into the field's own storage (or warp into it), fill the holes, then turn the rows so the
// map's last row is the field's row 0.
#include "terrain/gdal_heightmap.h"

#include "terrain/array_allocation.h"
#include "terrain/elevation_module.h"

#include <cpl_conv.h>
#include <cpl_error.h>
#include <gdal_alg.h>

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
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

HeightmapStatus readRaster(const char* path, GDALDriverH driver, uint64_t maxSamples, HeightField& field,
                           ElevationMapInfo& info, const GdalMessages& messages, std::string& reason) {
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
    if (uint64_t(columns) * uint64_t(rows) > maxSamples) return HeightmapStatus::TooManySamples;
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
        if (uint64_t(target.columns) * uint64_t(target.rows) > maxSamples) return HeightmapStatus::TooManySamples;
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

// The entry point's GDAL half: the driver GDAL identifies the file by first (a TGA or PNG through
// GDAL's own drivers is the caller's), then the raster read with GDAL's messages collected.
extern "C" __attribute__((visibility("default"))) HeightmapStatus heightmappedTerrainReadElevation(
    const char* path, HeightField* field, HeightmapDetails* details, uint64_t maxSamples) {
    // The handler first: registering the drivers may have something to say too.
    const GdalMessages messages;
    registerDrivers();
    const std::string plainPath = plainFilePath(path);
    GDALDriverH driver = GDALIdentifyDriverEx(plainPath.c_str(), GDAL_OF_RASTER | GDAL_OF_VECTOR, nullptr, nullptr);
    if (driver == nullptr) return HeightmapStatus::NotAnImage;
    const char* name = GDALGetDriverShortName(driver);
    if (std::strcmp(name, "TGA") == 0 || std::strcmp(name, "PNG") == 0) return HeightmapStatus::NotAnImage;

    details->elevation = true;
    const HeightmapStatus status = readRaster(plainPath.c_str(), driver, maxSamples, *field, details->map, messages, details->reason);
    if (status != HeightmapStatus::Ok) *field = HeightField();
    return status;
}
