// Speed of the vertex normals, in nanoseconds per sample: the rule written out directly (the
// tests' literal rendering, the yardstick) beside the normals pass on one thread and on all.
#include "terrain/height_field.h"
#include "terrain/normals.h"
#include "support/literal_normals.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// Rolling hills with a fine ripple, heights in 0..40 as after the viewer's rescale.
HeightField hillField(int size) {
    HeightField field;
    field.width = size;
    field.depth = size;
    field.heights.resize(size_t(size) * size_t(size));
    field.normals.resize(field.heights.size());
    for (int row = 0; row < size; ++row) {
        for (int column = 0; column < size; ++column) {
            const double u = column * 6.2831853 / size, v = row * 6.2831853 / size;
            const double h = 20.0 + 12.0 * std::sin(2.0 * u) * std::cos(3.0 * v) + 0.7 * std::sin(column * 0.9 + row * 0.4);
            field.heights[size_t(row) * size_t(size) + size_t(column)] = float(std::round(h * 255.0 / 40.0) * 40.0 / 255.0);
        }
    }
    return field;
}

void reportPerSample(benchmark::State& state, const HeightField& field, const std::string& label) {
    const double samples = double(field.width) * double(field.depth);
    // Seconds per sample; the report prints it with its unit.
    state.counters["per_sample"] =
        benchmark::Counter(double(state.iterations()) * samples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetLabel(label);
}

void BM_NormalsLiteral(benchmark::State& state) {
    const HeightField field = hillField(int(state.range(0)));
    for (auto _ : state) {
        std::vector<Vec3> normals = literal::vertexNormals(field);
        benchmark::DoNotOptimize(normals.data());
    }
    reportPerSample(state, field, "1 thread, the rule written out");
}

void BM_Normals(benchmark::State& state) {
    HeightField field = hillField(int(state.range(0)));
    const unsigned threads = unsigned(state.range(1));
    for (auto _ : state) {
        computeVertexNormals(field, threads);
        benchmark::DoNotOptimize(field.normals.data());
    }
    if (std::memcmp(field.normals.data(), literal::vertexNormals(field).data(), field.normals.size() * sizeof(Vec3)) != 0) {
        state.SkipWithError("the normals pass and the literal rule differ");
        return;
    }
    reportPerSample(state, field,
                    "normals pass, " + std::to_string(threads) + (threads == 1 ? " thread" : " threads"));
}

const int kAllThreads = int(std::thread::hardware_concurrency() == 0 ? 1 : std::thread::hardware_concurrency());

BENCHMARK(BM_NormalsLiteral)->Arg(256)->Arg(1024)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_Normals)
    ->Args({256, 1})
    ->Args({256, kAllThreads})
    ->Args({1024, 1})
    ->Args({1024, kAllThreads})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1.0);

}  // namespace
