// Speed of the terrain texture synthesis, in texels per second: a direct per-texel rendering of
// the rule (the yardstick), the project's synthesis on one thread and on all hardware threads,
// and the whole generation with its upload and "img.raw" (needs an X display).
#include "support/fixtures.h"
#include "support/literal_reference.h"
#include "support/synthesized.h"
#include "terrain/height_field.h"
#include "texgen/synthesis.h"
#include "texgen/texture_generation.h"
#include "texgen/texture_layers.h"

#include <benchmark/benchmark.h>

#include <GL/freeglut.h>
#include <GL/gl.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

constexpr double kTexelsPerImage = double(kTerrainTextureSize) * kTerrainTextureSize;

// ---- The yardstick: the rule written out directly (the tests' literal reference) -------------
// Trigonometry for every layer at every texel, a floor and a remainder for every height read.
namespace direct {

std::vector<uint8_t> synthesize(const TerrainTextureGenerator& generator, const HeightField& field) {
    const Vec3 light = kTextureLightDirection;
    std::vector<uint8_t> image(kTerrainTextureBytes);
    for (int i = 0; i < kTerrainTextureSize; ++i) {
        for (int j = 0; j < kTerrainTextureSize; ++j) {
            const uint32_t colour = literal::texel(generator.layers(), field, 0.0f, 0.0f, i, j, light);
            uint8_t* texel = &image[(size_t(i) * kTerrainTextureSize + j) * 3];
            texel[0] = uint8_t(colour);
            texel[1] = uint8_t(colour >> 8);
            texel[2] = uint8_t(colour >> 16);
        }
    }
    return image;
}

}  // namespace direct

// ---- Inputs ----------------------------------------------------------------------------------

// 256 x 256 heights in 0..40: overlapping round mountains with ridges and a fine ripple, so every
// band and slope of the layer table shows up.
HeightField mountainField() {
    HeightField field;
    field.width = 256;
    field.depth = 256;
    field.heights.resize(256 * 256);
    const double peaks[6][4] = {{0.22, 0.28, 0.9, 0.010}, {0.70, 0.22, 0.7, 0.014}, {0.30, 0.74, 0.8, 0.012},
                                {0.76, 0.70, 1.0, 0.009}, {0.50, 0.50, 0.4, 0.040}, {0.10, 0.90, 0.5, 0.006}};
    for (int row = 0; row < 256; ++row) {
        for (int column = 0; column < 256; ++column) {
            const double u = column / 256.0, v = row / 256.0;
            double h = 0.0;
            for (const auto& peak : peaks) {
                const double du = u - peak[0], dv = v - peak[1];
                h += peak[2] * std::exp(-(du * du + dv * dv) / peak[3]);
            }
            h += 0.03 * std::sin(column * 0.31) * std::cos(row * 0.23) + 0.02 * std::sin((column + row) * 0.9);
            field.heights[size_t(row) * 256 + column] = static_cast<float>(std::fmin(std::fmax(h, 0.0), 1.0) * 40.0);
        }
    }
    return field;
}

bool tileFilesPresent() {
    for (const char* path : {"textures/steep.bmp", "textures/rock.bmp", "textures/grass.bmp"})
        if (access(path, R_OK) != 0) return false;
    return true;
}

// The viewer's six rules with the tiles from "textures/" when they are all there, else the same
// rules with 256 x 256 tiles made in memory, so tile reads are always part of the measurement.
void addBenchmarkLayers(TerrainTextureGenerator& generator) {
    if (tileFilesPresent()) {
        addViewerLayers(generator);
        return;
    }
    test_support::addViewerLikeLayers(generator, 256, 256);
}

const char* tileLabel() { return tileFilesPresent() ? "tiles from textures/" : "tiles made in memory"; }

struct Inputs {
    HeightField field = mountainField();
    TerrainTextureGenerator generator;
    Inputs() { addBenchmarkLayers(generator); }
};

Inputs& inputs() {
    static Inputs shared;
    return shared;
}

void reportRate(benchmark::State& state, const std::string& label) {
    state.counters["texels_per_second"] =
        benchmark::Counter(double(state.iterations()) * kTexelsPerImage, benchmark::Counter::kIsRate);
    state.SetLabel(label);
}

// ---- Benchmarks ------------------------------------------------------------------------------

void BM_DirectRendering(benchmark::State& state) {
    Inputs& in = inputs();
    std::vector<uint8_t> image;
    for (auto _ : state) {
        image = direct::synthesize(in.generator, in.field);
        benchmark::DoNotOptimize(image.data());
    }
    // The yardstick only counts if it computes the same image.
    const TextureBytes synthesised =
        test_support::synthesized(in.generator, in.field, test_support::synthesisOptions(TextureSampling(), 1));
    if (!std::equal(image.begin(), image.end(), synthesised.begin(), synthesised.end())) {
        state.SkipWithError("the direct rendering and the synthesis differ");
        return;
    }
    reportRate(state, std::string("1 thread, ") + tileLabel());
}

void BM_Synthesis(benchmark::State& state) {
    Inputs& in = inputs();
    const unsigned threads = unsigned(state.range(0));
    const SynthesisOptions options = test_support::synthesisOptions(TextureSampling(), threads);
    for (auto _ : state) {
        TextureBytes image;   // a new buffer each time, as at the viewer's first set-up
        synthesizeTerrainTexture(image, in.generator, in.field, options);
        benchmark::DoNotOptimize(image.data());
    }
    reportRate(state, std::to_string(threads) + (threads == 1 ? " thread, " : " threads, ") + tileLabel());
}

// One kernel on one thread, writing into the same buffer each time (its pages are touched once,
// before the timing), so this is the kernel's own cost.
void BM_Kernel(benchmark::State& state) {
    Inputs& in = inputs();
    const RowKernel kernel = RowKernel(state.range(0));
    const char* name = kernel == RowKernel::Avx2 ? "AVX2" : kernel == RowKernel::Sse2 ? "SSE2" : "scalar";
    if (!rowKernelAvailable(kernel)) {
        state.SkipWithError((std::string(name) + " kernel not available here").c_str());
        return;
    }
    const SynthesisOptions options = test_support::synthesisOptions(TextureSampling(), 1, kernel);
    TextureBytes image;
    synthesizeTerrainTexture(image, in.generator, in.field, options);
    for (auto _ : state) {
        synthesizeTerrainTexture(image, in.generator, in.field, options);
        benchmark::DoNotOptimize(image.data());
    }
    reportRate(state, std::string(name) + " kernel, 1 thread, buffer reused, " + tileLabel());
}

// Whether a GLUT window can be opened: tried in a child process, since freeglut ends the process
// when it cannot reach the display.
bool displayUsable() {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || display[0] == '\0') return false;
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        const int devNull = open("/dev/null", O_WRONLY);
        if (devNull >= 0) dup2(devNull, STDERR_FILENO);
        int argc = 1;
        char name[] = "texgen-benchmark";
        char* argv[] = {name, nullptr};
        glutInit(&argc, argv);
        glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
        glutCreateWindow("texgen-benchmark");
        _exit(0);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A hidden GLUT window whose context stays current for the rest of the run.
bool openContext() {
    static const bool opened = [] {
        if (!displayUsable()) return false;
        int argc = 1;
        char name[] = "texgen-benchmark";
        char* argv[] = {name, nullptr};
        glutInit(&argc, argv);
        glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
        glutInitWindowSize(64, 64);
        glutCreateWindow("texgen-benchmark");
        glutHideWindow();
        return true;
    }();
    return opened;
}

// The viewer's generation as it runs at scene set-up (its texture job): tiles loaded from
// "textures/" (flat colours where missing), synthesis on all hardware threads but one, upload,
// "img.raw" written to the working directory.
void BM_TerrainTextureJob(benchmark::State& state) {
    if (!openContext()) {
        state.SkipWithError("no X display (DISPLAY unset or unusable): no GL context");
        return;
    }
    const HeightField& field = inputs().field;
    // The generation prints its progress line each time; keep it out of the report.
    std::fflush(stdout);
    const int savedStdout = dup(STDOUT_FILENO);
    const int devNull = open("/dev/null", O_WRONLY);
    if (devNull >= 0) dup2(devNull, STDOUT_FILENO);
    for (auto _ : state) {
        TextureBytes image;
        TerrainTextureJob job(field, TextureSampling(), image);
        job.finish();
        glFinish();
        state.PauseTiming();
        const GLuint texture = job.name();
        glDeleteTextures(1, &texture);
        state.ResumeTiming();
    }
    std::fflush(stdout);
    if (savedStdout >= 0) {
        dup2(savedStdout, STDOUT_FILENO);
        close(savedStdout);
    }
    if (devNull >= 0) close(devNull);
    const unsigned threads = std::max(2u, std::thread::hardware_concurrency()) - 1;
    reportRate(state, std::to_string(threads) + " threads, upload and img.raw, " +
                          (tileFilesPresent() ? "tiles from textures/" : "flat colours (no textures/)"));
}

const int kAllThreads = int(std::thread::hardware_concurrency() == 0 ? 1 : std::thread::hardware_concurrency());

BENCHMARK(BM_DirectRendering)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_Synthesis)
    ->Arg(1)
    ->Arg(4)
    ->Arg(8)
    ->Arg(kAllThreads)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);
BENCHMARK(BM_Kernel)
    ->Arg(int(RowKernel::Avx2))
    ->Arg(int(RowKernel::Sse2))
    ->Arg(int(RowKernel::Scalar))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);
BENCHMARK(BM_TerrainTextureJob)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
