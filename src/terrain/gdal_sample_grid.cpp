// The elevation module's sample grid: the spacing in metres from the geotransform and the
// coordinate system, and the warp of geographic or non-square maps to square samples in a
// transverse Mercator projection centred on the map.
#include "terrain/gdal_heightmap.h"

#include <cpl_conv.h>
#include <cpl_string.h>
#include <gdal_alg.h>
#include <gdalwarper.h>

#include <algorithm>
#include <cmath>

namespace {

// Works out how far apart a raster's samples lie in metres and resamples the map onto square,
// north-up samples where they are not so already. The calls build on one another: sampleGrid gives
// the spacing, warpTarget turns it into a projection, extent and size, and warpInto fills storage
// that the caller has sized from that target. The first two place the map by its centre, found
// through centreLongitudeLatitude when a geographic position is needed. The releasers tie GDAL and
// OGR handles to their scopes, so the many early returns free them.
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
    // Forces longitude into x and latitude into y; without it a system defined with latitude first
    // would hand them back swapped.
    OSRSetAxisMappingStrategy(static_cast<OGRSpatialReferenceH>(geographic.get()), OAMS_TRADITIONAL_GIS_ORDER);
    const Transformation toGeographic(
        OCTNewCoordinateTransformation(reference, static_cast<OGRSpatialReferenceH>(geographic.get())));
    if (!toGeographic) return false;
    // Transforms in place, which is harmless to the caller because x and y are passed by value.
    if (!OCTTransform(static_cast<OGRCoordinateTransformationH>(toGeographic.get()), 1, &x, &y, nullptr)) return false;
    longitude = x;
    latitude = y;
    return true;
}

}  // namespace

SampleGrid sampleGrid(GDALDatasetH dataset, OGRSpatialReferenceH reference, int columns, int rows) {
    SampleGrid grid;
    double transform[6];
    if (GDALGetGeoTransform(dataset, transform) != CE_None) return grid;
    // Elements 1 and 4 are the x and y moves of one column, 2 and 5 those of one row. The length
    // of each pair holds for rotated maps too: a column step of (3, 4) is 5 units.
    const double columnStep = std::hypot(transform[1], transform[4]);
    const double rowStep = std::hypot(transform[2], transform[5]);
    // Written as negated comparisons so that a NaN step is refused along with a zero one.
    if (!(columnStep > 0.0) || !(rowStep > 0.0) || !std::isfinite(columnStep) || !std::isfinite(rowStep))
        return grid;
    const bool rotated = transform[2] != 0.0 || transform[4] != 0.0;

    if (reference != nullptr && OSRIsGeographic(reference)) {
        // The geotransform counts from the outer corner of the first sample, so half the column
        // count is the true middle: 4 columns give 2.0, the line between the second and third.
        const double centreX = transform[0] + transform[1] * (columns * 0.5) + transform[2] * (rows * 0.5);
        const double centreY = transform[3] + transform[4] * (columns * 0.5) + transform[5] * (rows * 0.5);
        double longitude = centreX, latitude = centreY;
        if (!centreLongitudeLatitude(reference, centreX, centreY, longitude, latitude)) return grid;
        OGRErr error = OGRERR_NONE;
        const double semiMajor = OSRGetSemiMajor(reference, &error);
        const double inverseFlattening = OSRGetInvFlattening(reference, &error);
        // A sphere reports an inverse flattening of 0; it becomes flattening 0 here instead of a
        // division by zero.
        const double flattening = inverseFlattening > 0.0 ? 1.0 / inverseFlattening : 0.0;
        const double eccentricitySquared = flattening * (2.0 - flattening);
        const double radiansPerUnit = OSRGetAngularUnits(reference, nullptr);
        const double phi = latitude * radiansPerUnit;
        const double sine = std::sin(phi);
        const double w = 1.0 - eccentricitySquared * sine * sine;
        // Radii of curvature: along the parallel (prime vertical) and along the meridian.
        const double primeVertical = semiMajor / std::sqrt(w);
        const double meridian = semiMajor * (1.0 - eccentricitySquared) / (w * std::sqrt(w));
        // Parallels shrink with the cosine of the latitude. On a sphere of radius 6371 km, a
        // one-degree grid centred at latitude 60 is about 55.6 km across and 111.2 km down.
        grid.across = std::fabs(transform[1]) * radiansPerUnit * primeVertical * std::cos(phi);
        grid.down = std::fabs(transform[5]) * radiansPerUnit * meridian;
        grid.georeferenced = grid.across > 0.0 && grid.down > 0.0 && std::isfinite(grid.across + grid.down);
        // Warped even if both spacings agree at the centre, because the spacing across changes
        // with latitude over the map.
        grid.needsWarp = true;
        return grid;
    }

    const double metresPerUnit = reference != nullptr && OSRIsProjected(reference) ? OSRGetLinearUnits(reference, nullptr)
                                                                                   : 1.0;
    grid.across = columnStep * metresPerUnit;
    grid.down = rowStep * metresPerUnit;
    grid.georeferenced = grid.across > 0.0 && grid.down > 0.0 && std::isfinite(grid.across + grid.down);
    // The tolerance is relative, so rounding alone does not cause a warp: 30 and 30.00000001
    // differ by 1e-8, under the 3e-8 allowed.
    grid.needsWarp = rotated || std::fabs(grid.across - grid.down) > 1e-9 * std::max(grid.across, grid.down);
    return grid;
}

bool warpTarget(GDALDatasetH source, OGRSpatialReferenceH reference, const SampleGrid& grid, int columns, int rows,
                WarpTarget& target) {
    // The geometric mean keeps the area per sample: 10 m by 40 m becomes 20 m by 20 m, 400 square
    // metres either way.
    target.spacing = std::sqrt(grid.across * grid.down);
    double transform[6];
    // The grid must come from sampleGrid on the same dataset: it sets needsWarp only after reading
    // this geotransform successfully.
    GDALGetGeoTransform(source, transform);
    if (reference != nullptr) {
        const double centreX = transform[0] + transform[1] * (columns * 0.5) + transform[2] * (rows * 0.5);
        const double centreY = transform[3] + transform[4] * (columns * 0.5) + transform[5] * (rows * 0.5);
        double longitude = 0.0, latitude = 0.0;
        if (!centreLongitudeLatitude(reference, centreX, centreY, longitude, latitude)) return false;
        const SpatialReference local(OSRCloneGeogCS(reference));
        if (!local) return false;
        OGRSpatialReferenceH localHandle = static_cast<OGRSpatialReferenceH>(local.get());
        // Built on the map's own geographic system, so the datum stays the same. Scale 1 and no
        // false easting or northing put the origin at the map's centre.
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
    // With no projection the option list stays empty, and the transformer ends in the file's own
    // georeferenced coordinates.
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
            // Runs from the first sample centre to the last: 5 rows give 0.5 to 4.5. Points
            // between the corners matter because a straight edge of the source can curve in the
            // target projection.
            const double along = 0.5 + (i / double(kEdgePoints - 1)) * ((edge < 2 ? rows : columns) - 1);
            x[i] = edge == 0 ? 0.5 : edge == 1 ? columns - 0.5 : along;
            y[i] = edge == 2 ? 0.5 : edge == 3 ? rows - 0.5 : along;
            z[i] = 0.0;
        }
        if (!GDALGenImgProjTransform(transformer.get(), FALSE, kEdgePoints, x, y, z, ok)) return false;
        for (int i = 0; i < kEdgePoints; ++i) {
            if (!ok[i]) return false;
            // Each side keeps its innermost point, so the rectangle stays within the source's
            // edges where they slant or bow.
            if (edge == 0) left = std::max(left, x[i]);
            if (edge == 1) right = std::min(right, x[i]);
            if (edge == 2) top = std::min(top, y[i]);
            if (edge == 3) bottom = std::max(bottom, y[i]);
        }
    }
    // With no coordinate system the spacing is in the file's own units, as the extent is.
    const double step = target.spacing;
    // Fails when the innermost edges meet or cross, as for a map of a single column or row, or a
    // square one turned by 45 degrees.
    if (!(right > left) || !(top > bottom)) return false;
    // Counts centres, not gaps: an extent of 90 at step 30 holds 4 samples. The small addition
    // keeps a quotient of 2.9999999999 from losing one.
    const double across = std::floor((right - left) / step + 1e-9) + 1.0;
    const double down = std::floor((top - bottom) / step + 1e-9) + 1.0;
    // The upper limits keep the conversions to int in range, and a NaN fails the test as well.
    if (!(across >= 1.0 && down >= 1.0 && across < 1e9 && down < 1e9)) return false;
    target.columns = int(across);
    target.rows = int(down);
    // Moves from the first sample's centre out to its corner, where a geotransform starts.
    // Elements 2 and 4 keep their default 0, which makes the target north-up.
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

    // Without options the transformer takes both placements from the datasets, so the
    // destination's geotransform and projection have to be set before this.
    const Transformer transformer(GDALCreateGenImgProjTransformer2(source, destinationHandle, nullptr));
    if (!transformer) return false;
    const std::unique_ptr<GDALWarpOptions, WarpOptionsReleaser> options(GDALCreateWarpOptions());
    GDALWarpOptions& warp = *options;
    warp.hSrcDS = source;
    warp.hDstDS = destinationHandle;
    warp.nBandCount = 1;
    // Arrays hung on the options come from GDAL's allocator because GDALDestroyWarpOptions frees
    // them with the structure.
    warp.panSrcBands = static_cast<int*>(CPLMalloc(sizeof(int)));
    warp.panDstBands = static_cast<int*>(CPLMalloc(sizeof(int)));
    warp.panSrcBands[0] = 1;
    warp.panDstBands[0] = 1;
    warp.eResampleAlg = GRA_Bilinear;
    warp.eWorkingDataType = GDT_Float32;
    warp.dfWarpMemoryLimit = double(kElevationBlockCacheBytes);
    if (hasNodata) {
        warp.padfSrcNoDataReal = static_cast<double*>(CPLMalloc(sizeof(double)));
        // Compared with raw band values: scale, offset and unit are applied by convertToMetres
        // after the warp.
        warp.padfSrcNoDataReal[0] = nodata;
    }
    warp.padfDstNoDataReal = static_cast<double*>(CPLMalloc(sizeof(double)));
    // NaN is what convertToMetres later counts as a hole, whether or not the source has a nodata
    // value.
    warp.padfDstNoDataReal[0] = std::nan("");
    // Fills the target with that NaN first; otherwise samples the source does not reach would keep
    // whatever the storage held.
    warp.papszWarpOptions = CSLSetNameValue(warp.papszWarpOptions, "INIT_DEST", "NO_DATA");
    // As GDAL's own warp tool does: exact transforms along each output row only where a straight
    // line between them would stray more than an eighth of a sample, which saves most of them.
    const Transformer approximate(GDALCreateApproxTransformer(GDALGenImgProjTransform, transformer.get(), 0.125));
    if (!approximate) return false;
    warp.pfnTransformer = GDALApproxTransform;
    // Only borrowed by the options. The approximation in turn calls the exact transformer, which
    // is declared earlier and so destroyed after it.
    warp.pTransformerArg = approximate.get();

    GDALWarpOperationH operation = GDALCreateWarpOperation(&warp);
    if (operation == nullptr) return false;
    const CPLErr result = GDALChunkAndWarpImage(operation, 0, 0, target.columns, target.rows);
    GDALDestroyWarpOperation(operation);
    return result == CE_None;
}
