// Elevation rasters read through GDAL, from files GDAL writes: heights in metres, rows south to
// north, holes filled, spacing and the warp of geographic maps, refusals with GDAL's reason.
#include "terrain/heightmap_file.h"

#include "support/file_bytes.h"
#include "support/png_builder.h"
#include "support/raster_builder.h"
#include "support/scratch_directory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

using raster_test::RasterFixture;
using raster_test::writeRaster;

namespace {

// A smooth slope with a ridge: different in every sample, so a turned or shifted row shows.
double sampleHeight(int column, int row) { return 100.0 + 3.0 * column + 0.25 * row * row + 7.0 * ((column * row) % 5); }

RasterFixture slopeFixture(int columns, int rows, GDALDataType type) {
    RasterFixture fixture;
    fixture.columns = columns;
    fixture.rows = rows;
    fixture.type = type;
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column) fixture.samples.push_back(sampleHeight(column, row));
    return fixture;
}

// The field's sample of the file's (column, row): the file's top row is the field's last.
float fieldAt(const HeightField& field, int column, int fileRow) {
    return field.heights[size_t(field.depth - 1 - fileRow) * size_t(field.width) + size_t(column)];
}

struct Loaded {
    HeightmapStatus status;
    HeightField field;
    HeightmapDetails details;
};

Loaded load(const std::string& path, uint64_t maxSamples = kMaxHeightFieldSamples) {
    Loaded loaded;
    loaded.status = loadHeightmap(path.c_str(), loaded.field, &loaded.details, maxSamples);
    return loaded;
}

}  // namespace

// A Float32 GeoTIFF in UTM at 10 m, plain, tiled and compressed: every sample where it belongs, in
// metres, a 3 x 2 hole filled from around it, and the spacing straight from the geotransform.
TEST(GdalHeightmap, UtmGeoTiffWithAHoleAtTenMetres) {
    const char* tiled[] = {"TILED=YES", "BLOCKXSIZE=16", "BLOCKYSIZE=16", "COMPRESS=DEFLATE", nullptr};
    const char* striped[] = {"COMPRESS=LZW", "PREDICTOR=3", nullptr};
    const struct {
        const char* name;
        const char* const* options;
    } cases[] = {{"plain", nullptr}, {"tiled", tiled}, {"striped", striped}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test_support::ScratchDirectory scratch;
        RasterFixture fixture = slopeFixture(40, 30, GDT_Float32);
        fixture.hasNodata = true;
        fixture.nodata = -9999.0;
        for (int row = 10; row < 12; ++row)
            for (int column = 20; column < 23; ++column) fixture.samples[size_t(row * 40 + column)] = -9999.0;
        ASSERT_TRUE(writeRaster("map.tif", "GTiff", fixture, c.options));

        const Loaded loaded = load("map.tif");
        ASSERT_EQ(loaded.status, HeightmapStatus::Ok) << loaded.details.reason;
        const ElevationMapInfo& map = loaded.details.map;
        EXPECT_TRUE(loaded.details.elevation);
        EXPECT_TRUE(map.georeferenced);
        EXPECT_FALSE(map.warped);
        EXPECT_DOUBLE_EQ(map.spacing, 10.0);
        EXPECT_EQ(map.holesFilled, 6u);
        ASSERT_EQ(loaded.field.width, 40);
        ASSERT_EQ(loaded.field.depth, 30);
        for (int row = 0; row < 30; ++row) {
            for (int column = 0; column < 40; ++column) {
                const bool hole = row >= 10 && row < 12 && column >= 20 && column < 23;
                if (hole) continue;
                ASSERT_EQ(fieldAt(loaded.field, column, row), float(sampleHeight(column, row))) << column << "," << row;
            }
        }
        // A filled sample lies within the heights around the hole.
        for (int row = 10; row < 12; ++row) {
            for (int column = 20; column < 23; ++column) {
                const float filled = fieldAt(loaded.field, column, row);
                EXPECT_GE(filled, float(sampleHeight(19, 9)) - 20.0f);
                EXPECT_LE(filled, float(sampleHeight(23, 12)) + 20.0f);
            }
        }
        double highest = -HUGE_VAL;
        for (int row = 0; row < 30; ++row)
            for (int column = 0; column < 40; ++column) highest = std::max(highest, double(float(sampleHeight(column, row))));
        EXPECT_DOUBLE_EQ(map.lowest, sampleHeight(0, 0));
        EXPECT_DOUBLE_EQ(map.highest, highest);
    }
}

// The same samples as a UInt16 GeoTIFF and as a 16-bit grey PNG give the same field: metres on
// one side, sample / 65535 on the other, the rows in the same order.
TEST(GdalHeightmap, UInt16GeoTiffAgreesWithTheSamePng) {
    test_support::ScratchDirectory scratch;
    const int columns = 23, rows = 17;
    RasterFixture fixture = slopeFixture(columns, rows, GDT_UInt16);
    for (double& sample : fixture.samples) sample = std::fmod(sample * 37.0, 65536.0);
    ASSERT_TRUE(writeRaster("map.tif", "GTiff", fixture));

    png_test::PngFixture picture;
    picture.width = columns;
    picture.height = rows;
    picture.bitDepth = 16;
    for (double sample : fixture.samples) picture.samples.push_back(uint16_t(sample));
    test_support::writeFile("map.png", png_test::encodeFixture(picture));

    const Loaded tiff = load("map.tif");
    const Loaded png = load("map.png");
    ASSERT_EQ(tiff.status, HeightmapStatus::Ok) << tiff.details.reason;
    ASSERT_EQ(png.status, HeightmapStatus::Ok);
    EXPECT_TRUE(tiff.details.elevation);
    EXPECT_FALSE(png.details.elevation);
    ASSERT_EQ(tiff.field.width, png.field.width);
    ASSERT_EQ(tiff.field.depth, png.field.depth);
    for (size_t i = 0; i < png.field.heights.size(); ++i)
        ASSERT_NEAR(tiff.field.heights[i] / 65535.0, png.field.heights[i], 1e-6) << i;
}

// An SRTM tile at 46 degrees north: 3 arc-seconds are about 64 m across and 93 m down, so the
// tile is warped to square samples of the same area, its voids filled.
TEST(GdalHeightmap, SrtmTileIsWarpedToSquareSamples) {
    test_support::ScratchDirectory scratch;
    RasterFixture fixture;
    fixture.columns = 1201;
    fixture.rows = 1201;
    fixture.type = GDT_Int16;
    fixture.epsg = 4326;
    const double step = 1.0 / 1200.0;
    const double transform[6] = {7.0 - step / 2, step, 0.0, 47.0 + step / 2, 0.0, -step};
    std::copy(std::begin(transform), std::end(transform), fixture.transform);
    fixture.hasNodata = true;
    fixture.nodata = -32768;
    size_t voids = 0;
    for (int row = 0; row < 1201; ++row) {
        for (int column = 0; column < 1201; ++column) {
            const bool isVoid = row >= 600 && row < 604 && column >= 300 && column < 305;
            voids += isVoid;
            fixture.samples.push_back(isVoid ? -32768.0 : 400.0 + column + 2.0 * row);
        }
    }
    ASSERT_TRUE(writeRaster("N46E007.hgt", "SRTMHGT", fixture));
    // The tile is raw big-endian 16-bit samples, nothing else.
    const std::vector<uint8_t> bytes = test_support::readFile("N46E007.hgt");
    ASSERT_EQ(bytes.size(), 1201u * 1201u * 2u);
    EXPECT_EQ((bytes[0] << 8) | bytes[1], 400);

    const Loaded loaded = load("N46E007.hgt");
    ASSERT_EQ(loaded.status, HeightmapStatus::Ok) << loaded.details.reason;
    const ElevationMapInfo& map = loaded.details.map;
    EXPECT_TRUE(map.georeferenced);
    EXPECT_TRUE(map.warped);
    EXPECT_NEAR(map.sourceSpacingAcross, 64.4, 1.0);
    EXPECT_NEAR(map.sourceSpacingDown, 92.7, 1.0);
    EXPECT_NEAR(map.spacing, std::sqrt(map.sourceSpacingAcross * map.sourceSpacingDown), 1e-9);
    // Square samples of about the tile's extent: 1201 x 64 m across, 1201 x 93 m down.
    EXPECT_NEAR(loaded.field.width * map.spacing, 1200 * map.sourceSpacingAcross, 0.03 * 1200 * map.sourceSpacingAcross);
    EXPECT_NEAR(loaded.field.depth * map.spacing, 1200 * map.sourceSpacingDown, 0.03 * 1200 * map.sourceSpacingDown);
    EXPECT_GT(map.holesFilled, 0u);
    EXPECT_LT(map.holesFilled, 4 * voids);
    // The heights stay within the tile's; the ground rises 2 m a row southwards and 1 m a column
    // eastwards, so the field's first sample (south-west) is about 1200 m above its last.
    EXPECT_GE(map.lowest, 400.0 - 1.0);
    EXPECT_LE(map.highest, 400.0 + 1200 + 2 * 1200 + 1.0);
    EXPECT_NEAR(loaded.field.heights.front() - loaded.field.heights.back(), 1200.0f, 100.0f);
}

// An ESRI ASCII grid without its .prj: the cell size is taken as metres.
TEST(GdalHeightmap, AsciiGridWithoutCoordinateSystemIsInMetres) {
    test_support::ScratchDirectory scratch;
    RasterFixture fixture = slopeFixture(12, 9, GDT_Float32);
    fixture.epsg = 0;
    fixture.transform[1] = 25.0;
    fixture.transform[5] = -25.0;
    ASSERT_TRUE(writeRaster("map.asc", "AAIGrid", fixture));
    const Loaded loaded = load("map.asc");
    ASSERT_EQ(loaded.status, HeightmapStatus::Ok) << loaded.details.reason;
    EXPECT_TRUE(loaded.details.map.georeferenced);
    EXPECT_DOUBLE_EQ(loaded.details.map.spacing, 25.0);
    EXPECT_EQ(fieldAt(loaded.field, 5, 3), float(sampleHeight(5, 3)));
}

// Heights in metres from the band's unit, scale and offset; the spacing from the projection's unit.
TEST(GdalHeightmap, UnitsScaleAndOffset) {
    const struct {
        const char* unit;
        double scale, offset;
        double raw, metres;
    } cases[] = {
        {"", 1.0, 0.0, 1000.0, 1000.0},
        {"m", 1.0, 0.0, 1000.0, 1000.0},
        {"metre", 0.1, 5.0, 1000.0, 105.0},
        {"ft", 1.0, 0.0, 1000.0, 304.8},
        {"US survey foot", 1.0, 0.0, 3937.0, 1200.0},
        {"ft", 2.0, 10.0, 100.0, 210.0 * 0.3048},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.unit) + " x " + std::to_string(c.scale));
        test_support::ScratchDirectory scratch;
        RasterFixture fixture;
        fixture.columns = 3;
        fixture.rows = 2;
        fixture.samples.assign(6, c.raw);
        fixture.samples[0] = 0.0;
        fixture.unit = c.unit;
        fixture.scale = c.scale;
        fixture.offset = c.offset;
        ASSERT_TRUE(writeRaster("map.tif", "GTiff", fixture));
        const Loaded loaded = load("map.tif");
        ASSERT_EQ(loaded.status, HeightmapStatus::Ok) << loaded.details.reason;
        EXPECT_NEAR(loaded.details.map.highest, c.metres, 1e-3);
        EXPECT_NEAR(fieldAt(loaded.field, 1, 0), c.metres, 1e-3);
    }

    // A projection in US feet: 10 ft samples are 3.048... m apart.
    test_support::ScratchDirectory scratch;
    RasterFixture fixture = slopeFixture(4, 4, GDT_Float32);
    fixture.epsg = 2263;   // NAD83 / New York Long Island (ftUS)
    fixture.transform[0] = 980000.0;
    fixture.transform[3] = 200000.0;
    ASSERT_TRUE(writeRaster("feet.tif", "GTiff", fixture));
    const Loaded feet = load("feet.tif");
    ASSERT_EQ(feet.status, HeightmapStatus::Ok) << feet.details.reason;
    EXPECT_NEAR(feet.details.map.spacing, 10.0 * 1200.0 / 3937.0, 1e-9);

    fixture.unit = "furlong";
    ASSERT_TRUE(writeRaster("furlongs.tif", "GTiff", fixture));
    const Loaded furlongs = load("furlongs.tif");
    EXPECT_EQ(furlongs.status, HeightmapStatus::Unsupported);
    EXPECT_NE(furlongs.details.reason.find("furlong"), std::string::npos);
}

// A raster with no geotransform is elevation data without a place: heights, no spacing.
TEST(GdalHeightmap, NoGeotransformHasNoSpacing) {
    test_support::ScratchDirectory scratch;
    RasterFixture fixture = slopeFixture(5, 4, GDT_Int16);
    fixture.hasGeotransform = false;
    fixture.epsg = 0;
    ASSERT_TRUE(writeRaster("map.tif", "GTiff", fixture));
    const Loaded loaded = load("map.tif");
    ASSERT_EQ(loaded.status, HeightmapStatus::Ok) << loaded.details.reason;
    EXPECT_TRUE(loaded.details.elevation);
    EXPECT_FALSE(loaded.details.map.georeferenced);
    EXPECT_EQ(fieldAt(loaded.field, 4, 3), float(std::round(sampleHeight(4, 3))));
}

// Band 1 of a file of several is the height.
TEST(GdalHeightmap, FirstBandOfSeveral) {
    test_support::ScratchDirectory scratch;
    RasterFixture fixture = slopeFixture(7, 6, GDT_Int16);
    fixture.extraBands = 2;
    const char* pixelInterleaved[] = {"INTERLEAVE=PIXEL", nullptr};
    ASSERT_TRUE(writeRaster("bands.tif", "GTiff", fixture, pixelInterleaved));
    const Loaded loaded = load("bands.tif");
    ASSERT_EQ(loaded.status, HeightmapStatus::Ok) << loaded.details.reason;
    EXPECT_EQ(fieldAt(loaded.field, 6, 5), float(std::round(sampleHeight(6, 5))));
    EXPECT_LT(loaded.details.map.highest, 7777.0);
}

// A file whose name reads as one of GDAL's dataset strings is opened as the file it is.
TEST(GdalHeightmap, NamesAreFileNames) {
    test_support::ScratchDirectory scratch;
    const RasterFixture fixture = slopeFixture(4, 3, GDT_Float32);
    const std::string name = "MEM:::DATAPOINTER=0x10,PIXELS=100,LINES=100";
    ASSERT_TRUE(writeRaster(name, "GTiff", fixture));
    const Loaded loaded = load(name);
    ASSERT_EQ(loaded.status, HeightmapStatus::Ok) << loaded.details.reason;
    EXPECT_EQ(loaded.field.width, 4);
    EXPECT_EQ(fieldAt(loaded.field, 3, 2), float(sampleHeight(3, 2)));
}

// Files the reader refuses, each with its status, no samples, and nothing on the terminal.
TEST(GdalHeightmap, RefusedFiles) {
    test_support::ScratchDirectory scratch;
    RasterFixture allNodata = slopeFixture(6, 5, GDT_Float32);
    allNodata.hasNodata = true;
    allNodata.nodata = -1.0;
    allNodata.samples.assign(30, -1.0);
    ASSERT_TRUE(writeRaster("nodata.tif", "GTiff", allNodata));

    // 8193 x 8193 samples, one more row and column than the default field takes, and 16385 x 16385,
    // as much past a named map's limit, in sparse tiled files of a few kilobytes: refused from their
    // header, before any sample is read.
    GDALAllRegister();
    for (const auto& [name, side] : {std::pair<const char*, int>{"huge.tif", 8193}, {"huge-named.tif", 16385}}) {
        const char* sparse[] = {"TILED=YES", "SPARSE_OK=TRUE", nullptr};
        GDALDatasetH huge = GDALCreate(GDALGetDriverByName("GTiff"), name, side, side, 1, GDT_Float32,
                                       const_cast<char**>(sparse));
        ASSERT_NE(huge, nullptr);
        GDALClose(huge);
    }
    RasterFixture big = slopeFixture(64, 64, GDT_Float32);
    ASSERT_TRUE(writeRaster("big.tif", "GTiff", big));
    std::vector<uint8_t> bytes = test_support::readFile("big.tif");
    bytes.resize(bytes.size() / 2);
    test_support::writeFile("cut.tif", bytes);
    bytes.resize(200);
    test_support::writeFile("header-only.tif", bytes);

    std::ofstream("shapes.geojson")
        << R"({"type":"FeatureCollection","features":[{"type":"Feature","properties":{},)"
        << R"("geometry":{"type":"Point","coordinates":[7.0,46.0]}}]})";
    std::ofstream("words.txt") << "not a map at all, just words in a file\n";

    const struct {
        const char* path;
        HeightmapStatus status;
        bool gdalReason;
        uint64_t limit = kMaxHeightFieldSamples;
    } cases[] = {
        {"nodata.tif", HeightmapStatus::NoHeights, false},
        {"huge.tif", HeightmapStatus::TooManySamples, false},
        {"huge-named.tif", HeightmapStatus::TooManySamples, false, kMaxNamedMapSamples},
        // The limit is the caller's: one sample under a map's size refuses it.
        {"big.tif", HeightmapStatus::TooManySamples, false, 64 * 64 - 1},
        {"cut.tif", HeightmapStatus::Corrupt, true},
        {"header-only.tif", HeightmapStatus::Corrupt, true},
        {"shapes.geojson", HeightmapStatus::NoRasterBand, false},
        {"words.txt", HeightmapStatus::NotAnImage, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        testing::internal::CaptureStderr();
        const Loaded loaded = load(c.path, c.limit);
        const std::string printed = testing::internal::GetCapturedStderr();
        EXPECT_EQ(loaded.status, c.status) << loaded.details.reason;
        EXPECT_FALSE(loaded.field.loaded());
        EXPECT_EQ(printed, "");
        if (c.gdalReason) {
            EXPECT_FALSE(loaded.details.reason.empty());
            EXPECT_EQ(loaded.details.reason.find('\n'), std::string::npos);
        }
    }
}
