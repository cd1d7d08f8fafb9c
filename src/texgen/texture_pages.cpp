// Pages and regions of the virtual texture: a plan over the rectangle's columns, then its rows
// shared out over the worker pool in bands.
#include "texgen/texture_pages.h"

#include "texgen/generation_plan.h"
#include "texgen/row_worker.h"
#include "parallel/worker_pool.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <new>
#include <thread>
#include <vector>

namespace {

constexpr int kLargestLevel = 20;
// The fewest rows a worker claims at a time: the first row of a band computes three sample rows,
// the others one each.
constexpr int kSmallestBandRows = 8;

bool fieldPageable(const HeightField& field) {
    return field.width >= 1 && field.depth >= 1 && field.width <= kLargestPagedMapSide &&
           field.depth <= kLargestPagedMapSide;
}

int ceilShift(int64_t value, int shift) { return int((value + (int64_t(1) << shift) - 1) >> shift); }

// Shades columns x rows texels from the sampling's origin into out, rowStride bytes apart.
void synthesizeRectangle(uint8_t* out, size_t rowStride, const TerrainTextureGenerator& generator,
                         const HeightField& field, const TextureSampling& sampling, int columns, int rows,
                         const TexturePageOptions& options) {
    const int planColumns = (columns + 7) / 8 * 8;
    const GenerationPlan plan = makePlan(generator, field, sampling, planColumns);
    const RowKernel kernel = resolveRowKernel(options.kernel);
    const Vec3 light = options.light;
    unsigned workerCount = options.threadCount != 0 ? options.threadCount : std::thread::hardware_concurrency();
    workerCount = std::clamp(workerCount, 1u, unsigned((rows + kSmallestBandRows - 1) / kSmallestBandRows));
    // Two bands a worker, so that a worker held up leaves half its share to the others, and no
    // smaller than kSmallestBandRows rows.
    const int bandRows = std::max(kSmallestBandRows, (rows + 2 * int(workerCount) - 1) / (2 * int(workerCount)));
    const int bands = (rows + bandRows - 1) / bandRows;

    // A worker takes the next band of rows until none is left; every texel depends only on the
    // plan, so the bytes are the same whoever shades them. A worker that cannot get its scratch
    // claims nothing.
    std::atomic<int> nextBand{0};
    std::atomic<int> bandsDone{0};
    const size_t rowBytes = size_t(columns) * 3u;
    const std::function<void(unsigned)> work = [&](unsigned) {
        try {
            RowWorker worker(plan, kernel);
            std::vector<uint8_t> row(size_t(planColumns) * 3u);
            for (;;) {
                const int band = nextBand.fetch_add(1, std::memory_order_relaxed);
                if (band >= bands) break;
                const int last = std::min(rows, (band + 1) * bandRows);
                for (int i = band * bandRows; i < last; ++i) {
                    worker.shadeRow(i, light, row.data());
                    std::memcpy(out + size_t(i) * rowStride, row.data(), rowBytes);
                }
                bandsDone.fetch_add(1, std::memory_order_relaxed);
            }
        } catch (const std::bad_alloc&) {
        }
    };
    // One worker works on the calling thread alone: the pool serves one run at a time, and page
    // makers on threads of their own must not wait for one another there.
    if (workerCount == 1) work(0);
    else WorkerPool::shared().run(workerCount, work);
    if (bandsDone.load() != bands) throw std::bad_alloc();
}

// The sampling with the options' height range and the tiles fixed to the world for the field.
TextureSampling pageSampling(TextureSampling sampling, const HeightField& field, const TexturePageOptions& options) {
    sampling.layerHeightLow = options.layerHeightLow;
    sampling.layerHeightHigh = options.layerHeightHigh;
    const TileShift shift = worldTileShift(field.width, field.depth);
    sampling.tileShiftX = shift.columns;
    sampling.tileShiftY = shift.rows;
    return sampling;
}

}  // namespace

int TexturePageLayout::columns(int level) const { return ceilShift(int64_t(width) * kTexelsPerSample, level); }
int TexturePageLayout::rows(int level) const { return ceilShift(int64_t(depth) * kTexelsPerSample, level); }
int TexturePageLayout::pageColumns(int level) const {
    return (columns(level) + kTexturePageTexels - 1) / kTexturePageTexels;
}
int TexturePageLayout::pageRows(int level) const { return (rows(level) + kTexturePageTexels - 1) / kTexturePageTexels; }

bool TexturePageLayout::contains(const TexturePageKey& key) const {
    if (width < 1 || depth < 1 || key.level < 0 || key.level > topLevel) return false;
    return key.x >= 0 && key.y >= 0 && key.x < pageColumns(key.level) && key.y < pageRows(key.level);
}

TexturePageLayout texturePageLayout(int width, int depth) {
    TexturePageLayout layout;
    if (width < 1 || depth < 1 || width > kLargestPagedMapSide || depth > kLargestPagedMapSide) return layout;
    layout.width = width;
    layout.depth = depth;
    while (layout.pageColumns(layout.topLevel) > 1 || layout.pageRows(layout.topLevel) > 1) ++layout.topLevel;
    return layout;
}

TileShift worldTileShift(int width, int depth) {
    constexpr int defaultHalfSide = kDefaultMapSide / 2;
    return {defaultHalfSide - width / 2, defaultHalfSide - depth / 2};
}

TextureSampling texturePageSampling(const TexturePageKey& key) {
    // Step 2^level / 4 and the centre offset (2^level - 1) / 8 are exact in float, and so is every
    // texel's position origin + j step while 8 x the texel's level-0 column stays below 2^24,
    // which kLargestPagedMapSide keeps: a texel lands on the same position from any page.
    const float scale = float(int64_t(1) << key.level);
    const float step = scale * 0.25f;
    const float centre = (scale - 1.0f) * 0.125f;
    TextureSampling sampling;
    sampling.stepX = step;
    sampling.stepY = step;
    sampling.tileStepX = step;
    sampling.tileStepY = step;
    sampling.originX = float(key.x * kTexturePageTexels - kTexturePageBorder) * step + centre;
    sampling.originY = float(key.y * kTexturePageTexels - kTexturePageBorder) * step + centre;
    return sampling;
}

bool synthesizeTexturePage(uint8_t* out, const TerrainTextureGenerator& generator, const HeightField& field,
                           const TexturePageKey& key, const TexturePageOptions& options) {
    if (!fieldPageable(field) || key.level < 0 || key.level > kLargestLevel) return false;
    const TexturePageLayout layout = texturePageLayout(field.width, field.depth);
    // Pages far outside the map would leave the exact range of the positions.
    if (key.x < -1 || key.y < -1 || key.x > layout.pageColumns(key.level) || key.y > layout.pageRows(key.level))
        return false;
    synthesizeRectangle(out, size_t(kTexturePageSide) * 3u, generator, field,
                        pageSampling(texturePageSampling(key), field, options), kTexturePageSide, kTexturePageSide,
                        options);
    return true;
}

bool synthesizeFullDensityRegion(uint8_t* out, const TerrainTextureGenerator& generator, const HeightField& field,
                                 int firstColumn, int firstRow, int columns, int rows,
                                 const TexturePageOptions& options) {
    if (!fieldPageable(field) || columns < 1 || rows < 1) return false;
    // Within a page's reach of the texture, where the positions are exact.
    const int64_t reach = kTexturePageTexels;
    const int64_t textureColumns = int64_t(field.width) * kTexelsPerSample;
    const int64_t textureRows = int64_t(field.depth) * kTexelsPerSample;
    if (firstColumn < -reach || firstRow < -reach || int64_t(firstColumn) + columns > textureColumns + reach ||
        int64_t(firstRow) + rows > textureRows + reach)
        return false;
    TextureSampling sampling;
    sampling.originX = float(firstColumn) * 0.25f;
    sampling.originY = float(firstRow) * 0.25f;
    synthesizeRectangle(out, size_t(columns) * 3u, generator, field, pageSampling(sampling, field, options), columns,
                        rows, options);
    return true;
}

PageTextureTransform pageTextureTransform(const TexturePageKey& page, int textureSide) {
    // Texel coordinates of the level, 4 x / 2^level, less the page's first texel, border included.
    const double texelsPerSample = double(kTexelsPerSample) / double(int64_t(1) << page.level);
    const double side = double(textureSide);
    PageTextureTransform transform;
    transform.scaleS = float(texelsPerSample / side);
    transform.scaleT = transform.scaleS;
    transform.offsetS = float((double(kTexturePageBorder) - double(page.x) * kTexturePageTexels) / side);
    transform.offsetT = float((double(kTexturePageBorder) - double(page.y) * kTexturePageTexels) / side);
    return transform;
}

void halveTexels(const uint8_t* texels, int width, int height, uint8_t* out) {
    const int halfWidth = std::max(1, width / 2);
    const int halfHeight = std::max(1, height / 2);
    const auto at = [&](int row, int column, int channel) {
        const size_t index = size_t(std::min(row, height - 1)) * size_t(width) + size_t(std::min(column, width - 1));
        return unsigned(texels[index * 3 + size_t(channel)]);
    };
    for (int row = 0; row < halfHeight; ++row)
        for (int column = 0; column < halfWidth; ++column)
            for (int channel = 0; channel < 3; ++channel) {
                const unsigned sum = at(2 * row, 2 * column, channel) + at(2 * row, 2 * column + 1, channel) +
                                     at(2 * row + 1, 2 * column, channel) + at(2 * row + 1, 2 * column + 1, channel);
                out[(size_t(row) * size_t(halfWidth) + size_t(column)) * 3 + size_t(channel)] = uint8_t((sum + 2) / 4);
            }
}
