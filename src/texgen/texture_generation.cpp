// Terrain texture generation: the wrapped height sampler, the synthesis of the 1024 x 1024 image
// spread over threads, and the thin GL layer that uploads it and writes "img.raw".
#include "texgen/texture_generation.h"

#include "texgen/texel_shading.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <system_error>
#include <thread>

GLuint terrainTexture = 0;

namespace {

constexpr float kSampleStep = 0.25f;        // sample units per texel, both axes
constexpr float kHeightNormaliser = 40.0f;  // stored heights are divided by this before blending
constexpr int kRowsPerChunk = 16;           // rows a worker takes at a time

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

// floor(coordinate) wrapped into 0..count-1. A floor no int holds is wrapped in double (exact for
// integral values); a NaN or infinite coordinate reads index 0.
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
// fraction towards the second.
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
    const float lower = std::floor(coordinate);
    const int32_t index0 = wrapFloor(lower, count);
    const int32_t index1 = index0 + 1 == count ? 0 : index0 + 1;
    AxisSample sample;
    sample.offset0 = size_t(index0) * stride;
    sample.offset1 = size_t(index1) * stride;
    sample.fraction = coordinate - lower;
    sample.complement = 1.0f - sample.fraction;
    return sample;
}

inline float sampleAt(const float* normalised, const AxisSample& column, const AxisSample& row) {
    return blendQuarter(normalised[row.offset0 + column.offset0], normalised[row.offset0 + column.offset1],
                        normalised[row.offset1 + column.offset0], normalised[row.offset1 + column.offset1],
                        column.fraction, column.complement, row.fraction, row.complement);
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

// Everything one generation computes once: the prepared layers, the field's heights divided by
// 40, where each sample coordinate falls on the field, and where each texel reads each tile.
struct GenerationPlan {
    std::vector<PreparedLayer> layers;
    bool usable = false;
    std::vector<float> normalised;   // heights / 40, same layout as the field

    // Sample coordinates along x read by a texel row: the texel's own x, x - step and x + step.
    // When x +- step is the neighbouring texel's x (always so for the viewer's origin), the three
    // share one list of 1026 entries; otherwise the list holds the three groups one after another.
    std::vector<AxisSample> columnSamples;
    size_t centreStart = 0, leftStart = 0, rightStart = 0;

    std::vector<float> rowY;                 // y of each texel row
    std::vector<AxisSample> rowCentre, rowUp, rowDown;   // rows at y, y - step, y + step

    // Per layer with a tile: byte offset of each texel column's pixel within a tile row, and the
    // tile row's byte offset for each texel row. Empty vectors for layers without a tile.
    std::vector<std::vector<uint32_t>> tileColumnOffset;
    std::vector<std::vector<size_t>> tileRowOffset;
};

GenerationPlan makePlan(const TerrainTextureGenerator& generator, const HeightField& field, float originX,
                        float originY) {
    GenerationPlan plan;
    plan.layers = prepareLayers(generator.layers());
    plan.usable = fieldUsable(field);
    const int size = kTerrainTextureSize;

    std::vector<float> columnX(size);
    for (int j = 0; j < size; ++j) columnX[j] = float(j) * kSampleStep + originX;
    plan.rowY.resize(size);
    for (int i = 0; i < size; ++i) plan.rowY[i] = float(i) * kSampleStep + originY;

    if (plan.usable) {
        const size_t count = size_t(field.width) * size_t(field.depth);
        plan.normalised.resize(count);
        for (size_t k = 0; k < count; ++k) plan.normalised[k] = field.heights[k] / kHeightNormaliser;

        const auto column = [&](float x) { return axisSample(x, field.width, 1); };
        const auto row = [&](float y) { return axisSample(y, field.depth, size_t(field.width)); };

        bool shared = true;
        for (int j = 0; j < size && shared; ++j) {
            if (j > 0 && !sameAxisSample(column(columnX[j] - kSampleStep), column(columnX[j - 1]))) shared = false;
            if (j + 1 < size && !sameAxisSample(column(columnX[j] + kSampleStep), column(columnX[j + 1])))
                shared = false;
        }
        if (shared) {
            plan.columnSamples.push_back(column(columnX[0] - kSampleStep));
            for (int j = 0; j < size; ++j) plan.columnSamples.push_back(column(columnX[j]));
            plan.columnSamples.push_back(column(columnX[size - 1] + kSampleStep));
            plan.leftStart = 0;
            plan.centreStart = 1;
            plan.rightStart = 2;
        } else {
            for (int j = 0; j < size; ++j) plan.columnSamples.push_back(column(columnX[j]));
            for (int j = 0; j < size; ++j) plan.columnSamples.push_back(column(columnX[j] - kSampleStep));
            for (int j = 0; j < size; ++j) plan.columnSamples.push_back(column(columnX[j] + kSampleStep));
            plan.centreStart = 0;
            plan.leftStart = size_t(size);
            plan.rightStart = 2 * size_t(size);
        }
        for (int i = 0; i < size; ++i) {
            plan.rowCentre.push_back(row(plan.rowY[i]));
            plan.rowUp.push_back(row(plan.rowY[i] - kSampleStep));
            plan.rowDown.push_back(row(plan.rowY[i] + kSampleStep));
        }
    }

    plan.tileColumnOffset.resize(plan.layers.size());
    plan.tileRowOffset.resize(plan.layers.size());
    for (size_t index = 0; index < plan.layers.size(); ++index) {
        const RgbImage* tile = plan.layers[index].tile;
        if (tile == nullptr) continue;
        std::vector<uint32_t>& columns = plan.tileColumnOffset[index];
        std::vector<size_t>& rows = plan.tileRowOffset[index];
        columns.resize(size);
        rows.resize(size);
        for (int j = 0; j < size; ++j) columns[j] = uint32_t(wrapTile(truncateCoordinate(columnX[j]), tile->sizeX)) * 3u;
        for (int i = 0; i < size; ++i)
            rows[i] = size_t(wrapTile(truncateCoordinate(plan.rowY[i]), tile->sizeY)) * size_t(tile->sizeX) * 3u;
    }
    return plan;
}

// One worker's scratch: sample rows kept by the row coordinate they were computed for, so a
// row's centre samples serve as the next row's upper neighbours and so on.
class RowWorker {
public:
    explicit RowWorker(const GenerationPlan& plan) : plan(plan), samples(std::max<size_t>(plan.layers.size(), 1)) {
        for (Slot& slot : slots) slot.values.resize(plan.columnSamples.size());
        rowOffsets.resize(plan.layers.size());
        tileData.resize(plan.layers.size());
        for (size_t index = 0; index < plan.layers.size(); ++index)
            tileData[index] = plan.layers[index].tile != nullptr ? plan.layers[index].tile->data.data() : nullptr;
    }

    void shadeRow(int i, const Vec3& light, uint8_t* out) {
        const int size = kTerrainTextureSize;
        const float* centre = nullptr;
        const float* up = nullptr;
        const float* down = nullptr;
        ++useCount;
        if (plan.usable) {
            centre = sampleRow(plan.rowCentre[i]);
            up = sampleRow(plan.rowUp[i]);
            down = sampleRow(plan.rowDown[i]);
        }
        for (size_t index = 0; index < plan.layers.size(); ++index)
            if (tileData[index] != nullptr) rowOffsets[index] = plan.tileRowOffset[index][i];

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

private:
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
        const float* normalised = plan.normalised.data();
        const size_t count = plan.columnSamples.size();
        for (size_t k = 0; k < count; ++k) victim->values[k] = sampleAt(normalised, plan.columnSamples[k], row);
        victim->filled = true;
        victim->row = row;
        victim->lastUse = useCount;
        return victim->values.data();
    }

    const GenerationPlan& plan;
    Slot slots[4];
    uint64_t useCount = 0;
    std::vector<LayerSample> samples;
    std::vector<size_t> rowOffsets;
    std::vector<const uint8_t*> tileData;
};

}  // namespace

float sampleHeightWrapped(const HeightField& field, float x, float y) {
    if (!fieldUsable(field)) return 0.0f;
    const float lowerX = std::floor(x);
    const float lowerY = std::floor(y);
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

std::vector<uint8_t> synthesizeTerrainTexture(const TerrainTextureGenerator& generator, const HeightField& field,
                                              float originX, float originY, unsigned threadCount) {
    textureLightDirection.normalizeByReciprocal();
    const Vec3 light = textureLightDirection;

    const GenerationPlan plan = makePlan(generator, field, originX, originY);
    std::vector<uint8_t> image(kTerrainTextureBytes);

    const int chunkCount = (kTerrainTextureSize + kRowsPerChunk - 1) / kRowsPerChunk;
    unsigned workerCount = threadCount != 0 ? threadCount : std::thread::hardware_concurrency();
    workerCount = std::clamp(workerCount, 1u, unsigned(chunkCount));

    // All scratch is allocated here, on the calling thread, so the workers allocate nothing.
    std::vector<RowWorker> workers;
    workers.reserve(workerCount);
    for (unsigned w = 0; w < workerCount; ++w) workers.emplace_back(plan);

    // Rows are handed out in chunks; every texel depends only on the plan, so the bytes are the
    // same whichever worker computes which rows.
    std::atomic<int> nextChunk{0};
    const auto work = [&](RowWorker& worker) {
        for (int chunk = nextChunk.fetch_add(1); chunk < chunkCount; chunk = nextChunk.fetch_add(1)) {
            const int end = std::min(kTerrainTextureSize, (chunk + 1) * kRowsPerChunk);
            for (int i = chunk * kRowsPerChunk; i < end; ++i)
                worker.shadeRow(i, light, image.data() + size_t(i) * kTerrainTextureSize * 3u);
        }
    };
    std::vector<std::thread> threads;
    threads.reserve(workerCount - 1);
    try {
        for (unsigned w = 1; w < workerCount; ++w) threads.emplace_back(work, std::ref(workers[w]));
    } catch (const std::system_error&) {
        // Fewer threads than asked for: the ones running and this one share the rest.
    }
    work(workers[0]);
    for (std::thread& thread : threads) thread.join();
    return image;
}

std::vector<uint8_t> synthesizeTerrainTexture(const TerrainTextureGenerator& generator, HeightSampler sampler,
                                              float originX, float originY) {
    textureLightDirection.normalizeByReciprocal();
    const Vec3 light = textureLightDirection;
    const std::vector<PreparedLayer> layers = prepareLayers(generator.layers());
    std::vector<LayerSample> samples(std::max<size_t>(layers.size(), 1));
    std::vector<uint8_t> image(kTerrainTextureBytes);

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

std::string writeRawTexture(const char* path, const std::vector<uint8_t>& image) {
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr) return std::string("Cannot write ") + path + ": " + std::strerror(errno);
    // 1,048,576 items of 3 bytes, one per texel.
    const size_t texels = image.size() / 3u;
    errno = 0;
    const size_t written = std::fwrite(image.data(), 3, texels, file);
    const int writeError = written != texels ? (errno != 0 ? errno : EIO) : 0;
    const int closeResult = std::fclose(file);
    if (writeError != 0) return std::string("Cannot write ") + path + ": " + std::strerror(writeError);
    if (closeResult != 0) return std::string("Cannot write ") + path + ": " + std::strerror(errno);
    return std::string();
}

void TerrainTextureGenerator::generate(GLuint textureName, HeightSampler sampler, float originX, float originY) {
    glBindTexture(GL_TEXTURE_2D, textureName);
    std::printf("Creating/Generating texture ... \n");
    std::fflush(stdout);

    std::vector<uint8_t> image;
    try {
        // The viewer's own sampler reads heightField, which the threaded synthesis reads directly
        // (same values); any other sampler is called as it is, on this thread only.
        const HeightSampler viewerSampler = sampleHeightWrapped;
        image = sampler == viewerSampler || sampler == nullptr ? synthesizeTerrainTexture(*this, heightField, originX, originY, 0)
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
