// Terrain texture generation: the wrapped height sampler, the synthesis of the 1024 x 1024 image
// spread over threads, and the thin GL layer that uploads it and writes "img.raw".
#include "texgen/texture_generation.h"

#include "texgen/synthesis.h"
#include "texgen/texel_shading.h"
#include "texgen/texel_shading_sse2.h"
#include "texgen/worker_pool.h"

#include <algorithm>
#include <cstdint>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <new>
#include <thread>

#include <sys/stat.h>

GLuint terrainTexture = 0;

namespace {

constexpr float kSampleStep = 0.25f;        // sample units per texel, both axes
constexpr float kHeightNormaliser = 40.0f;  // stored heights are divided by this before blending

bool fieldUsable(const HeightField& field) {
    return field.width > 0 && field.depth > 0 &&
           field.heights.size() >= size_t(field.width) * size_t(field.depth);
}

// index mod count in 0..count-1 (count > 0). Generation reads indices from -1 to count + 1, which
// one conditional add or subtract handles; the remainder is only taken for indices further out.
int32_t wrapIndex(int32_t index, int32_t count) {
    if (index < 0) index += count;
    else if (index >= count) index -= count;
    if (index < 0 || index >= count) {
        index %= count;
        if (index < 0) index += count;
    }
    return index;
}

// floor(x) as a float, the value the integer floor converts back to (so -0 gives +0); values of
// 2^23 and more are integral already, and NaN stays NaN.
float floorOf(float x) {
    if (!(std::fabs(x) < 8388608.0f)) return x;
    const float truncated = static_cast<float>(static_cast<int32_t>(x));
    return truncated > x ? truncated - 1.0f : truncated;
}

// An integral float wrapped into 0..count-1. One no int holds is wrapped in double (exact for
// integral values); NaN and infinities read index 0.
int32_t wrapFloor(float lower, int32_t count) {
    if (lower >= -2147483648.0f && lower < 2147483648.0f) return wrapIndex(static_cast<int32_t>(lower), count);
    if (!std::isfinite(lower)) return 0;
    double wrapped = std::fmod(static_cast<double>(lower), static_cast<double>(count));
    if (wrapped < 0.0) wrapped += count;
    return static_cast<int32_t>(wrapped);
}

// The interpolation and quartering of the sampler, from the four normalised heights
// H(ix, iy), H(ix + 1, iy), H(ix, iy + 1), H(ix + 1, iy + 1). All float, terms summed in order.
inline float blendQuarter(float h00, float h10, float h01, float h11, float fx, float fxComplement, float fy,
                          float fyComplement) {
    const float sum = h00 * fxComplement * fyComplement + h10 * fx * fyComplement + h01 * fxComplement * fy +
                      h11 * fx * fy;
    const float quarter = sum * 0.25f;
    return quarter > 1.0f ? 40.0f : quarter * 40.0f;
}

// Where one sample coordinate falls on one axis of the field: the two grid lines around it
// (already wrapped, and multiplied by the stride: 1 for columns, width for rows) and the
// fraction towards the second, x - ix.
struct AxisSample {
    size_t offset0 = 0;
    size_t offset1 = 0;
    float fraction = 0.0f;
    float complement = 1.0f;   // 1 - fraction
};

bool sameAxisSample(const AxisSample& a, const AxisSample& b) {
    return a.offset0 == b.offset0 && a.offset1 == b.offset1 &&
           std::memcmp(&a.fraction, &b.fraction, sizeof(float)) == 0 &&
           std::memcmp(&a.complement, &b.complement, sizeof(float)) == 0;
}

AxisSample axisSample(float coordinate, int32_t count, size_t stride) {
    const float lower = floorOf(coordinate);
    const int32_t index0 = wrapFloor(lower, count);
    const int32_t index1 = index0 + 1 == count ? 0 : index0 + 1;
    AxisSample sample;
    sample.offset0 = size_t(index0) * stride;
    sample.offset1 = size_t(index1) * stride;
    sample.fraction = coordinate - lower;
    sample.complement = 1.0f - sample.fraction;
    return sample;
}

// The texel normal from the four neighbour heights: the cross product of the row tangent
// (0, hU - hD, 2 stepY) and the column tangent (2 stepX, hL - hR, 0), then multiplied by the
// float reciprocal of its length. Written out as the cross product does it (zero products
// included) so the result is the same to the bit.
inline Vec3 texelNormal(float up, float down, float left, float right) {
    const float rowRise = up - down;
    const float columnRise = left - right;
    const float rowRun = 2.0f * kSampleStep;
    const float columnRun = 2.0f * kSampleStep;
    Vec3 normal(rowRise * 0.0f - rowRun * columnRise, rowRun * columnRun - 0.0f * 0.0f,
                0.0f * columnRise - rowRise * columnRun);
    const float sumOfSquares = normal.x * normal.x + normal.y * normal.y + normal.z * normal.z;
    const float reciprocal = static_cast<float>(1.0 / std::sqrt(static_cast<double>(sumOfSquares)));
    normal.x = normal.x * reciprocal;
    normal.y = normal.y * reciprocal;
    normal.z = normal.z * reciprocal;
    return normal;
}

inline void storeTexel(uint8_t* texel, uint32_t colour) {
    texel[0] = uint8_t(colour & 0xFFu);
    texel[1] = uint8_t((colour >> 8) & 0xFFu);
    texel[2] = uint8_t((colour >> 16) & 0xFFu);
}

int truncateCoordinate(float value) {
    if (value >= -2147483648.0f && value < 2147483648.0f) return static_cast<int>(value);
    return 0;
}

int wrapTile(int value, int count) {
    int wrapped = value % count;
    if (wrapped < 0) wrapped += count;
    return wrapped;
}

// What one generation computes once, before the rows are shared out: the prepared layers, where
// each sample x falls on the field, and where each texel column reads each tile. What depends
// on the row is worked out by the worker that shades the row.
struct GenerationPlan {
    std::vector<PreparedLayer> layers;
    bool usable = false;
    const float* heights = nullptr;
    int32_t width = 0, depth = 0;
    float originY = 0.0f;

    // The sample x coordinates a texel row reads: each texel's own x, x - step and x + step.
    // When x +- step is the neighbouring texel's x (always so for the viewer's origin), the three
    // share one list of 1026 entries; otherwise the list holds the three groups one after another.
    // Stored by component, padded with copies of the last entry to a multiple of 4.
    std::vector<uint32_t> columnOffset0, columnOffset1;
    std::vector<float> columnFraction, columnComplement;
    size_t centreStart = 0, leftStart = 0, rightStart = 0;

    // Per layer with a tile: byte offset of each texel column's pixel within a tile row. Empty
    // for layers without a tile.
    std::vector<std::vector<uint32_t>> tileColumnOffset;

#if defined(__SSE2__)
    float orientationThreshold = orientationThresholdFloat();
#endif
};

GenerationPlan makePlan(const TerrainTextureGenerator& generator, const HeightField& field, float originX,
                        float originY) {
    GenerationPlan plan;
    plan.layers = prepareLayers(generator.layers());
    plan.usable = fieldUsable(field);
    plan.originY = originY;
    const int size = kTerrainTextureSize;

    std::vector<float> columnX(size);
    for (int j = 0; j < size; ++j) columnX[j] = float(j) * kSampleStep + originX;

    if (plan.usable) {
        plan.heights = field.heights.data();
        plan.width = field.width;
        plan.depth = field.depth;
        std::vector<AxisSample> centre(size), left(size), right(size);
        for (int j = 0; j < size; ++j) {
            centre[j] = axisSample(columnX[j], field.width, 1);
            left[j] = axisSample(columnX[j] - kSampleStep, field.width, 1);
            right[j] = axisSample(columnX[j] + kSampleStep, field.width, 1);
        }
        bool shared = true;
        for (int j = 0; j < size && shared; ++j) {
            if (j > 0 && !sameAxisSample(left[j], centre[j - 1])) shared = false;
            if (j + 1 < size && !sameAxisSample(right[j], centre[j + 1])) shared = false;
        }
        std::vector<AxisSample> list;
        if (shared) {
            list.push_back(left[0]);
            list.insert(list.end(), centre.begin(), centre.end());
            list.push_back(right[size - 1]);
            plan.leftStart = 0;
            plan.centreStart = 1;
            plan.rightStart = 2;
        } else {
            list.insert(list.end(), centre.begin(), centre.end());
            list.insert(list.end(), left.begin(), left.end());
            list.insert(list.end(), right.begin(), right.end());
            plan.centreStart = 0;
            plan.leftStart = size_t(size);
            plan.rightStart = 2 * size_t(size);
        }
        while (list.size() % 4 != 0) list.push_back(list.back());
        for (const AxisSample& sample : list) {
            plan.columnOffset0.push_back(uint32_t(sample.offset0));
            plan.columnOffset1.push_back(uint32_t(sample.offset1));
            plan.columnFraction.push_back(sample.fraction);
            plan.columnComplement.push_back(sample.complement);
        }
    }

    plan.tileColumnOffset.resize(plan.layers.size());
    for (size_t index = 0; index < plan.layers.size(); ++index) {
        const RgbImage* tile = plan.layers[index].tile;
        if (tile == nullptr) continue;
        std::vector<uint32_t>& columns = plan.tileColumnOffset[index];
        columns.resize(size);
        for (int j = 0; j < size; ++j)
            columns[j] = uint32_t(wrapTile(truncateCoordinate(columnX[j]), tile->sizeX)) * 3u;
    }
    return plan;
}

// One worker's scratch: sample rows kept by the row coordinate they were computed for, so a
// row's centre samples serve as the next row's upper neighbours and so on.
class RowWorker {
public:
    RowWorker(const GenerationPlan& plan, RowKernel kernel)
        : plan(plan), kernel(kernel), samples(std::max<size_t>(plan.layers.size(), 1)) {
        const size_t layerCount = plan.layers.size();
        for (Slot& slot : slots) slot.values.resize(plan.columnOffset0.size());
        rowOffsets.resize(layerCount);
        tileData.resize(layerCount);
        for (size_t index = 0; index < layerCount; ++index)
            tileData[index] = plan.layers[index].tile != nullptr ? plan.layers[index].tile->data.data() : nullptr;
#if defined(__SSE2__)
        if (kernel == RowKernel::Fastest) {
            rowGeometry.resize(kTerrainTextureSize / 4);
            applies.resize(std::max<size_t>(layerCount, 1));
            weights.resize(std::max<size_t>(layerCount, 1));
            colours.resize(layerCount);
            tileRowColours.resize(layerCount);
            colourRowOffset.assign(layerCount, SIZE_MAX);
            for (size_t index = 0; index < layerCount; ++index) {
                if (tileData[index] == nullptr) continue;
                tileRowColours[index].resize(3 * size_t(kTerrainTextureSize));
                colours[index].red = tileRowColours[index].data();
                colours[index].green = colours[index].red + kTerrainTextureSize;
                colours[index].blue = colours[index].green + kTerrainTextureSize;
            }
        }
#endif
    }

    void shadeRow(int i, const Vec3& light, uint8_t* out) {
        const float* centre = nullptr;
        const float* up = nullptr;
        const float* down = nullptr;
        ++useCount;
        const float y = float(i) * kSampleStep + plan.originY;
        if (plan.usable) {
            const size_t stride = size_t(plan.width);
            centre = sampleRow(axisSample(y, plan.depth, stride));
            up = sampleRow(axisSample(y - kSampleStep, plan.depth, stride));
            down = sampleRow(axisSample(y + kSampleStep, plan.depth, stride));
        }
        for (size_t index = 0; index < plan.layers.size(); ++index) {
            const RgbImage* tile = plan.layers[index].tile;
            if (tile != nullptr)
                rowOffsets[index] = size_t(wrapTile(truncateCoordinate(y), tile->sizeY)) * size_t(tile->sizeX) * 3u;
        }
#if defined(__SSE2__)
        if (kernel == RowKernel::Fastest) {
            shadeRowFourAtATime(centre, up, down, light, out);
            return;
        }
#endif
        shadeRowOneAtATime(centre, up, down, light, out);
    }

private:
    void shadeRowOneAtATime(const float* centre, const float* up, const float* down, const Vec3& light,
                            uint8_t* out) {
        const int size = kTerrainTextureSize;
        const PreparedLayer* layers = plan.layers.data();
        const size_t layerCount = plan.layers.size();
        for (int j = 0; j < size; ++j) {
            float height = 0.0f, hUp = 0.0f, hDown = 0.0f, hLeft = 0.0f, hRight = 0.0f;
            if (centre != nullptr) {
                height = centre[plan.centreStart + j];
                hUp = up[plan.centreStart + j];
                hDown = down[plan.centreStart + j];
                hLeft = centre[plan.leftStart + j];
                hRight = centre[plan.rightStart + j];
            }
            const Vec3 normal = texelNormal(hUp, hDown, hLeft, hRight);
            const uint32_t colour = shadePreparedTexel(
                layers, layerCount, samples.data(), height, normal, light,
                [&](size_t index, float& red, float& green, float& blue) {
                    const uint8_t* pixel = tileData[index] + rowOffsets[index] + plan.tileColumnOffset[index][j];
                    red = kByteToUnit[pixel[0]];
                    green = kByteToUnit[pixel[1]];
                    blue = kByteToUnit[pixel[2]];
                });
            storeTexel(out + size_t(j) * 3u, colour);
        }
    }

#if defined(__SSE2__)
    void shadeRowFourAtATime(const float* centre, const float* up, const float* down, const Vec3& light,
                             uint8_t* out) {
        const size_t layerCount = plan.layers.size();
        // A tile pixel spans four texel rows: the expanded row is kept until the tile row changes.
        for (size_t index = 0; index < layerCount; ++index) {
            if (tileData[index] == nullptr || colourRowOffset[index] == rowOffsets[index]) continue;
            colourRowOffset[index] = rowOffsets[index];
            const uint8_t* tileRow = tileData[index] + rowOffsets[index];
            const uint32_t* columnOffsets = plan.tileColumnOffset[index].data();
            float* red = tileRowColours[index].data();
            for (int j = 0; j < kTerrainTextureSize; ++j) {
                const uint8_t* pixel = tileRow + columnOffsets[j];
                red[j] = kByteToUnit[pixel[0]];
                red[kTerrainTextureSize + j] = kByteToUnit[pixel[1]];
                red[2 * kTerrainTextureSize + j] = kByteToUnit[pixel[2]];
            }
        }
        const size_t size = size_t(kTerrainTextureSize);
        FourTexelGeometry* geometry = rowGeometry.data();
        for (size_t j = 0; j < size; j += 4) {
            if (centre != nullptr) {
                texelGeometryFour(centre + plan.centreStart + j, up + plan.centreStart + j, down + plan.centreStart + j,
                                  centre + plan.leftStart + j, centre + plan.rightStart + j, light,
                                  plan.orientationThreshold, geometry[j / 4]);
            } else {
                texelGeometryFour(nullptr, nullptr, nullptr, nullptr, nullptr, light, plan.orientationThreshold,
                                  geometry[j / 4]);
            }
        }
        for (size_t j = 0; j < size; j += 4)
            shadeFourTexels(plan.layers.data(), layerCount, colours.data(), j, geometry[j / 4], applies.data(),
                            weights.data(), out + j * 3u);
    }
#endif

    struct Slot {
        bool filled = false;
        AxisSample row;
        uint64_t lastUse = 0;
        std::vector<float> values;
    };

    // The samples of every column coordinate on the given row coordinate, from the cache or
    // computed into the least recently used slot (never one the current texel row holds: a row
    // needs three at most and there are four).
    const float* sampleRow(const AxisSample& row) {
        for (Slot& slot : slots) {
            if (slot.filled && sameAxisSample(slot.row, row)) {
                slot.lastUse = useCount;
                return slot.values.data();
            }
        }
        Slot* victim = &slots[0];
        for (Slot& slot : slots)
            if (!slot.filled || slot.lastUse < victim->lastUse) victim = &slot;
        fillSampleRow(row, victim->values.data());
        victim->filled = true;
        victim->row = row;
        victim->lastUse = useCount;
        return victim->values.data();
    }

    // Each height is divided by 40 where it is read, as the sampler does.
    void fillSampleRow(const AxisSample& row, float* values) const {
        const float* row0 = plan.heights + row.offset0;
        const float* row1 = plan.heights + row.offset1;
        const uint32_t* offset0 = plan.columnOffset0.data();
        const uint32_t* offset1 = plan.columnOffset1.data();
        const float* fraction = plan.columnFraction.data();
        const float* complement = plan.columnComplement.data();
        const size_t count = plan.columnOffset0.size();
#if defined(__SSE2__)
        if (kernel == RowKernel::Fastest) {
            fillSampleRowFourAtATime(row, values);
            return;
        }
#endif
        for (size_t k = 0; k < count; ++k) {
            values[k] = blendQuarter(row0[offset0[k]] / kHeightNormaliser, row0[offset1[k]] / kHeightNormaliser,
                                     row1[offset0[k]] / kHeightNormaliser, row1[offset1[k]] / kHeightNormaliser,
                                     fraction[k], complement[k], row.fraction, row.complement);
        }
    }

#if defined(__SSE2__)
    void fillSampleRowFourAtATime(const AxisSample& row, float* values) const {
        const float* row0 = plan.heights + row.offset0;
        const float* row1 = plan.heights + row.offset1;
        const uint32_t* offset0 = plan.columnOffset0.data();
        const uint32_t* offset1 = plan.columnOffset1.data();
        const size_t count = plan.columnOffset0.size();   // a multiple of 4
        const __m128 normaliser = _mm_set1_ps(kHeightNormaliser);
        const __m128 fy = _mm_set1_ps(row.fraction);
        const __m128 fyComplement = _mm_set1_ps(row.complement);
        const __m128 quarterScale = _mm_set1_ps(0.25f);
        const __m128 limit = _mm_set1_ps(1.0f);
        const __m128 top = _mm_set1_ps(40.0f);
        for (size_t k = 0; k < count; k += 4) {
            const uint32_t* a = offset0 + k;
            const uint32_t* b = offset1 + k;
            const __m128 h00 = _mm_div_ps(_mm_setr_ps(row0[a[0]], row0[a[1]], row0[a[2]], row0[a[3]]), normaliser);
            const __m128 h10 = _mm_div_ps(_mm_setr_ps(row0[b[0]], row0[b[1]], row0[b[2]], row0[b[3]]), normaliser);
            const __m128 h01 = _mm_div_ps(_mm_setr_ps(row1[a[0]], row1[a[1]], row1[a[2]], row1[a[3]]), normaliser);
            const __m128 h11 = _mm_div_ps(_mm_setr_ps(row1[b[0]], row1[b[1]], row1[b[2]], row1[b[3]]), normaliser);
            const __m128 fx = _mm_loadu_ps(plan.columnFraction.data() + k);
            const __m128 fxComplement = _mm_loadu_ps(plan.columnComplement.data() + k);
            __m128 sum = _mm_mul_ps(_mm_mul_ps(h00, fxComplement), fyComplement);
            sum = _mm_add_ps(sum, _mm_mul_ps(_mm_mul_ps(h10, fx), fyComplement));
            sum = _mm_add_ps(sum, _mm_mul_ps(_mm_mul_ps(h01, fxComplement), fy));
            sum = _mm_add_ps(sum, _mm_mul_ps(_mm_mul_ps(h11, fx), fy));
            const __m128 quarter = _mm_mul_ps(sum, quarterScale);
            _mm_storeu_ps(values + k,
                          sse2::select(_mm_cmpgt_ps(quarter, limit), top, _mm_mul_ps(quarter, top)));
        }
    }
#endif

    const GenerationPlan& plan;
    const RowKernel kernel;
#if defined(__SSE2__)
    std::vector<FourTexelGeometry> rowGeometry;   // one per four texels of the row
    std::vector<FourLanes> applies, weights;
    std::vector<LayerRowColour> colours;
    std::vector<std::vector<float>> tileRowColours;   // per tiled layer: red, green, blue rows
    std::vector<size_t> colourRowOffset;              // tile row the expanded colours are of
#endif
    Slot slots[4];
    uint64_t useCount = 0;
    std::vector<LayerSample> samples;
    std::vector<size_t> rowOffsets;
    std::vector<const uint8_t*> tileData;
};

// Which texel rows a worker has taken.
class RowClaims {
public:
    RowClaims() {
        for (std::atomic<bool>& flag : claimed) flag.store(false, std::memory_order_relaxed);
    }

    // True for the one caller that takes the row.
    bool claim(int row) { return !claimed[row].exchange(true, std::memory_order_acq_rel); }

    // The middle of the longest run of unclaimed rows, or -1 when every row is taken.
    int restartRow() const {
        int bestStart = -1, bestLength = 0;
        for (int row = 0; row < kTerrainTextureSize;) {
            if (claimed[row].load(std::memory_order_relaxed)) {
                ++row;
                continue;
            }
            const int start = row;
            while (row < kTerrainTextureSize && !claimed[row].load(std::memory_order_relaxed)) ++row;
            if (row - start > bestLength) {
                bestStart = start;
                bestLength = row - start;
            }
        }
        return bestStart < 0 ? -1 : bestStart + bestLength / 2;
    }

    bool allClaimed() const {
        for (const std::atomic<bool>& flag : claimed)
            if (!flag.load(std::memory_order_relaxed)) return false;
        return true;
    }

private:
    std::atomic<bool> claimed[kTerrainTextureSize];
};

}  // namespace

float sampleHeightWrapped(const HeightField& field, float x, float y) {
    if (!fieldUsable(field)) return 0.0f;
    const float lowerX = floorOf(x);
    const float lowerY = floorOf(y);
    const int32_t column0 = wrapFloor(lowerX, field.width);
    const int32_t row0 = wrapFloor(lowerY, field.depth);
    const int32_t column1 = column0 + 1 == field.width ? 0 : column0 + 1;
    const int32_t row1 = row0 + 1 == field.depth ? 0 : row0 + 1;
    const float fx = x - lowerX;
    const float fy = y - lowerY;
    const auto normalised = [&](int32_t column, int32_t row) {
        return field.heights[size_t(row) * size_t(field.width) + size_t(column)] / kHeightNormaliser;
    };
    return blendQuarter(normalised(column0, row0), normalised(column1, row0), normalised(column0, row1),
                        normalised(column1, row1), fx, 1.0f - fx, fy, 1.0f - fy);
}

float sampleHeightWrapped(float x, float y) { return sampleHeightWrapped(heightField, x, y); }

TextureBytes synthesizeTerrainTexture(const TerrainTextureGenerator& generator, const HeightField& field,
                                      float originX, float originY, unsigned threadCount) {
    return synthesizeTerrainTextureWith(RowKernel::Fastest, generator, field, originX, originY, threadCount);
}

TextureBytes synthesizeTerrainTextureWith(RowKernel kernel, const TerrainTextureGenerator& generator,
                                          const HeightField& field, float originX, float originY,
                                          unsigned threadCount) {
    textureLightDirection.normalizeByReciprocal();
    const Vec3 light = textureLightDirection;

    const GenerationPlan plan = makePlan(generator, field, originX, originY);
    // Every byte is written below, each row by the worker that shades it (which also spreads the
    // first touch of the pages over the threads).
    TextureBytes image(kTerrainTextureBytes);

    unsigned workerCount = threadCount != 0 ? threadCount : std::thread::hardware_concurrency();
    workerCount = std::clamp(workerCount, 1u, unsigned(kTerrainTextureSize));

    // Each worker starts at its own share of the rows and walks down them, claiming one row at a
    // time, so consecutive rows reuse their sample rows. A worker whose next row is taken moves
    // to the middle of the longest run of unclaimed rows. A worker held up by the scheduler thus
    // holds up only the row it is on. Every texel depends only on the plan, so the bytes are the
    // same whichever worker shades which rows. A worker that cannot get its scratch memory
    // claims nothing and leaves the rows to the others.
    RowClaims claims;
    const std::function<void(unsigned)> work = [&](unsigned index) {
        try {
            RowWorker worker(plan, kernel);
            int row = int(size_t(index) * kTerrainTextureSize / workerCount);
            for (;;) {
                if (row < kTerrainTextureSize && claims.claim(row)) {
                    worker.shadeRow(row, light, image.data() + size_t(row) * kTerrainTextureSize * 3u);
                    ++row;
                    continue;
                }
                row = claims.restartRow();
                if (row < 0) break;
            }
        } catch (const std::bad_alloc&) {
        }
    };
    WorkerPool::shared().run(workerCount, work);
    if (!claims.allClaimed()) throw std::bad_alloc();
    return image;
}

TextureBytes synthesizeTerrainTexture(const TerrainTextureGenerator& generator, HeightSampler sampler,
                                      float originX, float originY) {
    textureLightDirection.normalizeByReciprocal();
    const Vec3 light = textureLightDirection;
    const std::vector<PreparedLayer> layers = prepareLayers(generator.layers());
    std::vector<LayerSample> samples(std::max<size_t>(layers.size(), 1));
    TextureBytes image(kTerrainTextureBytes);

    for (int i = 0; i < kTerrainTextureSize; ++i) {
        for (int j = 0; j < kTerrainTextureSize; ++j) {
            const float x = float(j) * kSampleStep + originX;
            const float y = float(i) * kSampleStep + originY;
            const float height = sampler(x, y);
            const float up = sampler(x, y - kSampleStep);
            const float down = sampler(x, y + kSampleStep);
            const float left = sampler(x - kSampleStep, y);
            const float right = sampler(x + kSampleStep, y);
            const Vec3 normal = texelNormal(up, down, left, right);
            const int X = truncateCoordinate(x);
            const int Y = truncateCoordinate(y);
            const uint32_t colour = shadePreparedTexel(
                layers.data(), layers.size(), samples.data(), height, normal, light,
                [&](size_t index, float& red, float& green, float& blue) {
                    sampleTile(layers[index].tile, X, Y, red, green, blue);
                });
            storeTexel(image.data() + (size_t(i) * kTerrainTextureSize + size_t(j)) * 3u, colour);
        }
    }
    return image;
}

std::string writeRawTexture(const char* path, const TextureBytes& image) {
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr) return std::string("Cannot write ") + path + ": " + std::strerror(errno);
    // 1,048,576 items of 3 bytes, one per texel.
    const size_t texels = image.size() / 3u;
    errno = 0;
    const size_t written = std::fwrite(image.data(), 3, texels, file);
    const int writeError = written != texels ? (errno != 0 ? errno : EIO) : 0;
    const int closeError = std::fclose(file) != 0 ? errno : 0;
    const int error = writeError != 0 ? writeError : closeError;
    if (error == 0) return std::string();
    // A file cut short (a full disk) is removed rather than left looking like a texture; only a
    // regular file, never a device the name may stand for.
    struct stat info;
    if (stat(path, &info) == 0 && S_ISREG(info.st_mode)) std::remove(path);
    return std::string("Cannot write ") + path + ": " + std::strerror(error);
}

void TerrainTextureGenerator::generate(GLuint textureName, HeightSampler sampler, float originX, float originY) {
    glBindTexture(GL_TEXTURE_2D, textureName);
    std::printf("Creating/Generating texture ... \n");
    std::fflush(stdout);

    TextureBytes image;
    try {
        // The viewer's own sampler reads heightField, which the threaded synthesis reads directly
        // (same values); any other sampler is called as it is, on this thread only.
        const HeightSampler viewerSampler = sampleHeightWrapped;
        image = sampler == viewerSampler || sampler == nullptr
                    ? synthesizeTerrainTexture(*this, heightField, originX, originY, 0)
                    : synthesizeTerrainTexture(*this, sampler, originX, originY);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "Cannot generate the terrain texture: out of memory\n");
        return;
    }

    glTexImage2D(GL_TEXTURE_2D, 0, 3, kTerrainTextureSize, kTerrainTextureSize, 0, GL_RGB, GL_UNSIGNED_BYTE,
                 image.data());

    const std::string error = writeRawTexture("img.raw", image);
    if (!error.empty()) std::fprintf(stderr, "%s\n", error.c_str());
}

void generateTerrainTexture() {
    TerrainTextureGenerator generator;
    addViewerLayers(generator);
    glGenTextures(1, &terrainTexture);
    glBindTexture(GL_TEXTURE_2D, terrainTexture);
    generator.generate(terrainTexture, sampleHeightWrapped, 0.0f, 0.0f);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
}
