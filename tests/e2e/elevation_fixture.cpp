// elevation-fixture: writes elevation data made from the default heightmap's generator, through
// GDAL, for the end-to-end tests and the README's picture:
//   elevation-fixture geotiff PATH   Float32 GeoTIFF, UTM zone 32N, 30 m samples, -60..2540 m,
//                                    a 4 x 4 nodata hole
//   elevation-fixture hgt PATH       SRTM tile (name it N46E007.hgt): 1201 x 1201 Int16,
//                                    200..3200 m, a void of -32768
#include "support/raster_builder.h"

#include "../../tools/make-default-data/heightmap.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// The generator's bytes at (column, row) of a picture of size x size samples, its top row first,
// bilinear between the generator's samples (whose row 0 is the southern one).
double smoothHeight(const std::vector<uint8_t>& bytes, int size, int column, int row) {
    const int n = defaultdata::kHeightmapSize;
    const double x = column * double(n - 1) / (size - 1);
    const double y = (size - 1 - row) * double(n - 1) / (size - 1);
    const int x0 = std::min(int(x), n - 2), y0 = std::min(int(y), n - 2);
    const double fx = x - x0, fy = y - y0;
    auto at = [&](int c, int r) { return double(bytes[size_t(r) * n + size_t(c)]); };
    return (at(x0, y0) * (1 - fx) + at(x0 + 1, y0) * fx) * (1 - fy) + (at(x0, y0 + 1) * (1 - fx) + at(x0 + 1, y0 + 1) * fx) * fy;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 || (std::strcmp(argv[1], "geotiff") != 0 && std::strcmp(argv[1], "hgt") != 0)) {
        std::fprintf(stderr, "usage: elevation-fixture geotiff|hgt PATH\n");
        return 2;
    }
    const std::vector<uint8_t> bytes = defaultdata::makeHeightmap();
    raster_test::RasterFixture fixture;
    const bool geotiff = std::strcmp(argv[1], "geotiff") == 0;
    const int size = geotiff ? defaultdata::kHeightmapSize : 1201;
    fixture.columns = size;
    fixture.rows = size;
    fixture.hasNodata = true;
    if (geotiff) {
        fixture.type = GDT_Float32;
        const double transform[6] = {420000.0, 30.0, 0.0, 5100000.0, 0.0, -30.0};
        std::copy(transform, transform + 6, fixture.transform);
        fixture.nodata = -9999.0;
        fixture.unit = "m";
    } else {
        fixture.type = GDT_Int16;
        fixture.epsg = 4326;
        const double step = 1.0 / 1200.0;
        const double transform[6] = {7.0 - step / 2, step, 0.0, 47.0 + step / 2, 0.0, -step};
        std::copy(transform, transform + 6, fixture.transform);
        fixture.nodata = -32768.0;
    }
    for (int row = 0; row < size; ++row) {
        for (int column = 0; column < size; ++column) {
            const double byte = smoothHeight(bytes, size, column, row);
            double height = geotiff ? byte / 255.0 * 2600.0 - 60.0 : std::round(200.0 + byte / 255.0 * 3000.0);
            const int hole = geotiff ? 200 : 900;
            if (row >= hole && row < hole + 4 && column >= hole && column < hole + 4) height = fixture.nodata;
            fixture.samples.push_back(height);
        }
    }
    if (!raster_test::writeRaster(argv[2], geotiff ? "GTiff" : "SRTMHGT", fixture)) {
        std::fprintf(stderr, "elevation-fixture: GDAL cannot write %s\n", argv[2]);
        return 1;
    }
    GDALDestroy();
    return 0;
}
