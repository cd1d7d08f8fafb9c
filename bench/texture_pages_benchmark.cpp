// Speed of the texture pages, in pages and texels per second over a 1024 x 1024 map: one page
// at a time, its rows on one thread or shared out over fifteen, at level 0 and at a coarse level;
// and the page maker making all 256 pages of level 0 for a cache, a page per thread on one thread
// and on fifteen. The whole texture's synthesis beside them is BM_Synthesis.
#include "support/fixtures.h"
#include "texgen/texture_page_cache.h"
#include "texgen/texture_page_maker.h"
#include "texgen/texture_pages.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

struct PageInputs {
    HeightField field = test_support::mountainField(1024, 1024);
    TerrainTextureGenerator generator;
    PageInputs() { test_support::addViewerLikeLayers(generator, 256, 256); }
};

PageInputs& pageInputs() {
    static PageInputs shared;
    return shared;
}

// range(0): threads; range(1): level. The pages walk along the level's first rows so that no two
// in a row are the same.
void BM_TexturePage(benchmark::State& state) {
    PageInputs& in = pageInputs();
    TexturePageOptions options;
    options.threadCount = unsigned(state.range(0));
    const int level = int(state.range(1));
    const TexturePageLayout layout = texturePageLayout(in.field.width, in.field.depth);
    const int columns = layout.pageColumns(level);
    const int pages = columns * layout.pageRows(level);
    std::vector<uint8_t> page(kTexturePageBytes);
    int next = 0;
    for (auto _ : state) {
        const TexturePageKey key{level, next % columns, next / columns};
        next = (next + 1) % pages;
        if (!synthesizeTexturePage(page.data(), in.generator, in.field, key, options)) {
            state.SkipWithError("page refused");
            return;
        }
        benchmark::DoNotOptimize(page.data());
    }
    state.counters["pages_per_second"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["texels_per_second"] = benchmark::Counter(
        double(state.iterations()) * kTexturePageSide * kTexturePageSide, benchmark::Counter::kIsRate);
    state.SetLabel(std::to_string(options.threadCount) + (options.threadCount == 1 ? " thread" : " threads") +
                   ", level " + std::to_string(level) + ", tiles made in memory");
}

// range(0): the maker's threads. Every page of level 0 asked for in one frame, then exchanges
// until all are stored.
void BM_TexturePageMaker(benchmark::State& state) {
    PageInputs& in = pageInputs();
    const unsigned threads = unsigned(state.range(0));
    const TexturePageLayout layout = texturePageLayout(in.field.width, in.field.depth);
    const int columns = layout.pageColumns(0), rows = layout.pageRows(0);
    for (auto _ : state) {
        TexturePageCache cache(kDefaultTextureCacheBytes, layout.topLevel);
        TexturePageMaker maker(in.generator, in.field, TexturePageOptions(), threads);
        cache.beginFrame();
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < columns; ++x) cache.lookup({0, x, y});
        while (cache.pageCount() < size_t(columns) * size_t(rows)) {
            maker.exchange(cache);
            maker.waitUntilIdle();
        }
    }
    const double pages = double(state.iterations()) * columns * rows;
    state.counters["pages_per_second"] = benchmark::Counter(pages, benchmark::Counter::kIsRate);
    state.counters["texels_per_second"] =
        benchmark::Counter(pages * kTexturePageSide * kTexturePageSide, benchmark::Counter::kIsRate);
    state.SetLabel(std::to_string(threads) + (threads == 1 ? " thread" : " threads") +
                   ", level 0, tiles made in memory");
}

BENCHMARK(BM_TexturePageMaker)->Arg(1)->Arg(15)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

BENCHMARK(BM_TexturePage)
    ->Args({1, 0})
    ->Args({15, 0})
    ->Args({1, 3})
    ->Args({15, 3})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);

}  // namespace
