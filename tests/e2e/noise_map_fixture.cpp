// noise-map-fixture: writes a large 16-bit grey PNG of fractal noise for the end-to-end tests of
// the largest named maps:
//   noise-map-fixture PATH WIDTH DEPTH
// Value noise of octaves from 1024 samples down to 1, each octave's amplitude its period to the
// power 0.7, so that every sample differs from its neighbours (no smooth stretch a level of detail
// could drop, and no deflate run that would make the file small). The same size always gives the
// same file. Rows are made in blocks on all cores and written as they come, so the picture is
// never whole in memory; zlib's fastest level keeps the writing short.
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

constexpr int kOctaves = 11;   // periods 1024, 512, ... 1
constexpr int kBlockRows = 256;

// A value in -1..1 for lattice point (x, y) of an octave.
double latticeValue(uint32_t x, uint32_t y, uint32_t octave) {
    uint32_t h = x * 0x8da6b343u ^ y * 0xd8163841u ^ octave * 0xcb1ab31fu;
    h ^= h >> 16;
    h *= 0x7feb352du;
    h ^= h >> 15;
    h *= 0x846ca68bu;
    h ^= h >> 16;
    return double(h) / 2147483647.5 - 1.0;
}

struct Octave {
    uint32_t period;
    double amplitude;
};

// Row `row` of the noise as 16-bit samples, big-endian (PNG's byte order).
void noiseRow(const std::vector<Octave>& octaves, double scale, uint32_t width, uint32_t row, uint8_t* out) {
    std::vector<double> sum(width, 0.0);
    for (size_t k = 0; k < octaves.size(); ++k) {
        const uint32_t period = octaves[k].period;
        const uint32_t y0 = row / period;
        const double fy = double(row % period) / period;
        for (uint32_t column = 0; column < width; ++column) {
            const uint32_t x0 = column / period;
            const double fx = double(column % period) / period;
            const double top = latticeValue(x0, y0, uint32_t(k)) * (1 - fx) + latticeValue(x0 + 1, y0, uint32_t(k)) * fx;
            const double bottom =
                latticeValue(x0, y0 + 1, uint32_t(k)) * (1 - fx) + latticeValue(x0 + 1, y0 + 1, uint32_t(k)) * fx;
            sum[column] += octaves[k].amplitude * (top * (1 - fy) + bottom * fy);
        }
    }
    for (uint32_t column = 0; column < width; ++column) {
        const double level = std::clamp((sum[column] * scale + 1.0) * 0.5 * 65535.0 + 0.5, 0.0, 65535.0);
        const unsigned sample = unsigned(level);
        out[2 * column] = uint8_t(sample >> 8);
        out[2 * column + 1] = uint8_t(sample & 0xff);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: noise-map-fixture PATH WIDTH DEPTH\n");
        return 2;
    }
    const long width = std::strtol(argv[2], nullptr, 10), depth = std::strtol(argv[3], nullptr, 10);
    if (width < 1 || depth < 1 || width > 65536 || depth > 65536) {
        std::fprintf(stderr, "noise-map-fixture: sizes of 1 to 65536\n");
        return 2;
    }
    std::vector<Octave> octaves;
    double total = 0.0;
    for (int k = 0; k < kOctaves; ++k) {
        const uint32_t period = uint32_t(1) << (kOctaves - 1 - k);
        octaves.push_back({period, std::pow(double(period), 0.7)});
        total += octaves.back().amplitude;
    }
    // Sums of independent octaves rarely come near their bound: half of it spans most of 0..65535.
    const double scale = 2.0 / total;

    std::FILE* file = std::fopen(argv[1], "wb");
    if (file == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        std::fprintf(stderr, "noise-map-fixture: cannot write %s\n", argv[1]);
        return 1;
    }
    png_init_io(png, file);
    png_set_compression_level(png, Z_BEST_SPEED);
    png_set_filter(png, 0, PNG_FILTER_SUB);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(depth), 16, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);

    const size_t rowBytes = size_t(width) * 2;
    std::vector<uint8_t> block(rowBytes * kBlockRows);
    const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    for (long first = 0; first < depth; first += kBlockRows) {
        const long rows = std::min<long>(kBlockRows, depth - first);
        std::vector<std::thread> workers;
        for (unsigned t = 0; t < threads; ++t) {
            workers.emplace_back([&, t] {
                for (long r = t; r < rows; r += threads)
                    noiseRow(octaves, scale, uint32_t(width), uint32_t(first + r), block.data() + size_t(r) * rowBytes);
            });
        }
        for (std::thread& worker : workers) worker.join();
        for (long r = 0; r < rows; ++r) png_write_row(png, block.data() + size_t(r) * rowBytes);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0 ? 0 : 1;
}
