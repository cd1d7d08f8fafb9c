// The row worker that shades from a generation's plan. Every texel is computed with the same float
// and double operations as the texel rule written out directly, in the same order.
#include "texgen/row_worker.h"

#include <algorithm>

namespace {

inline void storeTexel(uint8_t* texel, uint32_t colour) {
    texel[0] = uint8_t(colour & 0xFFu);
    texel[1] = uint8_t((colour >> 8) & 0xFFu);
    texel[2] = uint8_t((colour >> 16) & 0xFFu);
}

}  // namespace

RowWorker::RowWorker(const GenerationPlan& plan, RowKernel kernel)
    : plan(plan), kernel(kernel), samples(std::max<size_t>(plan.layers.size(), 1)) {
    const size_t layerCount = plan.layers.size();
    const size_t columns = plan.columnOffset0.size();
    sampleRows.prepare([columns](std::vector<float>& values) { values.resize(columns); });
    fieldRows.prepare([columns](FieldRow& row) {
        row.first.resize(columns);
        row.second.resize(columns);
    });
    rowOffsets.resize(layerCount);
    tileData.resize(layerCount);
    for (size_t index = 0; index < layerCount; ++index)
        tileData[index] = plan.layers[index].tile != nullptr ? plan.layers[index].tile->data.data() : nullptr;
    if (kernel == RowKernel::Scalar) return;
    colours.resize(layerCount);
    // Expanded colour rows for the layers that read them (all, in the SSE2 kernel).
    tileRowColours.resize(layerCount);
    colourRowOffset.assign(layerCount, SIZE_MAX);
    for (size_t index = 0; index < layerCount; ++index) {
        if (tileData[index] == nullptr) continue;
        const bool byPixel = kernel == RowKernel::Avx2 && index < plan.tileGroupBase.size() &&
                             !plan.tileGroupBase[index].empty();
        if (byPixel) continue;
        tileRowColours[index].resize(3 * size_t(plan.columns));
        colours[index].red = tileRowColours[index].data();
        colours[index].green = colours[index].red + plan.columns;
        colours[index].blue = colours[index].green + plan.columns;
    }
    if (kernel == RowKernel::Avx2) {
        // The layers' constants in eight lanes, once per generation and worker.
        layerLanes.resize(layerCount);
        for (size_t index = 0; index < layerCount; ++index) prepareAvx2LayerLanes(plan.layers[index], layerLanes[index]);
        tileColours.resize(layerCount);
        tilePixelRows.resize(layerCount);
        for (size_t index = 0; index < layerCount; ++index) {
            Avx2TileColour& tile = tileColours[index];
            if (tileData[index] == nullptr) continue;
            if (index < plan.tileGroupBase.size() && !plan.tileGroupBase[index].empty()) {
                // The tile row by pixel, with eight pixels more for the last groups.
                const size_t length = size_t(plan.layers[index].tile->sizeX) + 8;
                tilePixelRows[index].resize(3 * length);
                tile.red = tilePixelRows[index].data();
                tile.green = tile.red + length;
                tile.blue = tile.green + length;
                tile.groupBase = plan.tileGroupBase[index].data();
                tile.groupLanes = plan.tileGroupLanes[index].data();
            } else {
                tile.red = colours[index].red;
                tile.green = colours[index].green;
                tile.blue = colours[index].blue;
            }
        }
        const size_t groups = size_t(plan.columns) / 8;
        eightGeometry.resize(groups);
        eightTotals.resize(groups);
        eightApplies.resize(groups * std::max<size_t>(layerCount, 1));
        eightWeights.resize(groups * std::max<size_t>(layerCount, 1));
        layerUsed.resize(std::max<size_t>(layerCount, 1));
    }
#if defined(__SSE2__)
    if (kernel == RowKernel::Sse2) {
        rowGeometry.resize(size_t(plan.columns) / 4);
        applies.resize(std::max<size_t>(layerCount, 1));
        weights.resize(std::max<size_t>(layerCount, 1));
    }
#endif
}

void RowWorker::shadeRow(int i, const Vec3& light, uint8_t* out) {
    const float* centre = nullptr;
    const float* up = nullptr;
    const float* down = nullptr;
    const float stepY = plan.sampling.stepY;
    const float y = float(i) * stepY + plan.sampling.originY;
    const float tileY = float(i) * plan.sampling.tileStepY + plan.sampling.originY;
    if (plan.usable) {
        const size_t stride = size_t(plan.width);
        centre = sampleRow(axisSample(y, plan.depth, stride));
        up = sampleRow(axisSample(y - stepY, plan.depth, stride));
        down = sampleRow(axisSample(y + stepY, plan.depth, stride));
    }
    for (size_t index = 0; index < plan.layers.size(); ++index) {
        const RgbImage* tile = plan.layers[index].tile;
        if (tile != nullptr)
            rowOffsets[index] =
                size_t(tileIndexAt(tileY, plan.sampling.tileShiftY, tile->sizeY)) * size_t(tile->sizeX) * 3u;
    }
    switch (kernel) {
    case RowKernel::Avx2:
        shadeRowEightAtATime(centre, up, down, light, out);
        return;
#if defined(__SSE2__)
    case RowKernel::Sse2:
        shadeRowFourAtATime(centre, up, down, light, out);
        return;
#endif
    default:
        shadeRowOneAtATime(centre, up, down, light, out);
    }
}

void RowWorker::shadeRowOneAtATime(const float* centre, const float* up, const float* down, const Vec3& light,
                                   uint8_t* out) {
    const int size = plan.columns;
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
        const Vec3 normal = texelNormal(hUp, hDown, hLeft, hRight, plan.rowRun, plan.columnRun);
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

// A tile pixel spans four texel rows: the expanded row is kept until the tile row changes. With
// used, only the layers it marks are expanded.
void RowWorker::expandTileRows(const uint8_t* used) {
    const size_t layerCount = plan.layers.size();
    for (size_t index = 0; index < layerCount; ++index) {
        if (tileData[index] == nullptr || colourRowOffset[index] == rowOffsets[index]) continue;
        if (used != nullptr && used[index] == 0) continue;
        if (tileRowColours[index].empty()) {
            // Read by pixel: the tile row once per pixel, then the first eight again.
            colourRowOffset[index] = rowOffsets[index];
            const uint8_t* tileRow = tileData[index] + rowOffsets[index];
            const size_t sizeX = size_t(plan.layers[index].tile->sizeX);
            const size_t length = sizeX + 8;
            float* red = tilePixelRows[index].data();
            for (size_t n = 0; n < length; ++n) {
                const uint8_t* pixel = tileRow + (n % sizeX) * 3u;
                red[n] = kByteToUnit[pixel[0]];
                red[length + n] = kByteToUnit[pixel[1]];
                red[2 * length + n] = kByteToUnit[pixel[2]];
            }
            continue;
        }
        colourRowOffset[index] = rowOffsets[index];
        const uint8_t* tileRow = tileData[index] + rowOffsets[index];
        const uint32_t* columnOffsets = plan.tileColumnOffset[index].data();
        float* red = tileRowColours[index].data();
        const int columns = plan.columns;
        for (int j = 0; j < columns; ++j) {
            const uint8_t* pixel = tileRow + columnOffsets[j];
            red[j] = kByteToUnit[pixel[0]];
            red[columns + j] = kByteToUnit[pixel[1]];
            red[2 * columns + j] = kByteToUnit[pixel[2]];
        }
    }
}

void RowWorker::shadeRowEightAtATime(const float* centre, const float* up, const float* down, const Vec3& light,
                                     uint8_t* out) {
    Avx2TexelRow row;
    if (centre != nullptr) {
        row.centre = centre + plan.centreStart;
        row.up = up + plan.centreStart;
        row.down = down + plan.centreStart;
        row.left = centre + plan.leftStart;
        row.right = centre + plan.rightStart;
    }
    row.colours = tileColours.data();
    row.rowRun = plan.rowRun;
    row.columnRun = plan.columnRun;
    row.orientationThreshold = plan.orientationThreshold;
    Avx2RowScratch scratch;
    scratch.geometry = eightGeometry.data();
    scratch.totals = eightTotals.data();
    scratch.applies = eightApplies.data();
    scratch.weights = eightWeights.data();
    const size_t size = size_t(plan.columns);
    // The weights first, so only the tiles of layers that show somewhere in the row are expanded.
    weighTexelRowAvx2(layerLanes.data(), layerLanes.size(), row, light, size, scratch, layerUsed.data());
    expandTileRows(layerUsed.data());
    blendTexelRowAvx2(layerLanes.data(), layerLanes.size(), row, size, scratch, out);
}

#if defined(__SSE2__)
void RowWorker::shadeRowFourAtATime(const float* centre, const float* up, const float* down, const Vec3& light,
                                    uint8_t* out) {
    expandTileRows(nullptr);
    const size_t layerCount = plan.layers.size();
    const size_t size = size_t(plan.columns);
    FourTexelGeometry* geometry = rowGeometry.data();
    for (size_t j = 0; j < size; j += 4) {
        if (centre != nullptr) {
            texelGeometryFour(centre + plan.centreStart + j, up + plan.centreStart + j, down + plan.centreStart + j,
                              centre + plan.leftStart + j, centre + plan.rightStart + j, light,
                              plan.orientationThreshold, plan.rowRun, plan.columnRun, geometry[j / 4]);
        } else {
            texelGeometryFour(nullptr, nullptr, nullptr, nullptr, nullptr, light, plan.orientationThreshold,
                              plan.rowRun, plan.columnRun, geometry[j / 4]);
        }
    }
    for (size_t j = 0; j < size; j += 4)
        shadeFourTexels(plan.layers.data(), layerCount, colours.data(), j, geometry[j / 4], applies.data(),
                        weights.data(), out + j * 3u);
}
#endif

// The samples of every column coordinate on the given row coordinate, from the cache or computed
// into its least recently used slot (never one the current texel row holds: a row needs three).
const float* RowWorker::sampleRow(const AxisSample& row) {
    return sampleRows
        .find(row, sameAxisSample, [this](const AxisSample& key, std::vector<float>& values) {
            fillSampleRow(key, values.data());
        })
        .data();
}

// The heights of one field row that the sample rows read, each divided by 40 as the sampler
// does: at every column coordinate's first and second grid column. A field row serves as the
// upper row of some sample rows and the lower row of others, so it is gathered once for all of
// them (a sample row needs two of the cache's rows).
const RowWorker::FieldRow& RowWorker::fieldRow(size_t rowOffset) {
    const auto same = [](size_t a, size_t b) { return a == b; };
    return fieldRows.find(rowOffset, same, [this](size_t offset, FieldRow& row) {
        const float* heights = plan.heights + offset;
        const uint32_t* offset0 = plan.columnOffset0.data();
        const uint32_t* offset1 = plan.columnOffset1.data();
        const size_t count = plan.columnOffset0.size();
        float* first = row.first.data();
        float* second = row.second.data();
        for (size_t k = 0; k < count; ++k) {
            first[k] = heights[offset0[k]];
            second[k] = heights[offset1[k]];
        }
        size_t k = 0;
#if defined(__SSE2__)
        k = normaliseHeightsSse2(first, second, count);
#endif
        for (; k < count; ++k) {
            first[k] = first[k] / kHeightNormaliser;
            second[k] = second[k] / kHeightNormaliser;
        }
    });
}

// The bilinear blend and quartering of the sampler at every column coordinate of the row.
void RowWorker::fillSampleRow(const AxisSample& row, float* values) {
    const FieldRow& upper = fieldRow(row.offset0);
    const FieldRow& lower = fieldRow(row.offset1);   // never replaces upper, the most recent
    const float* h00 = upper.first.data();
    const float* h10 = upper.second.data();
    const float* h01 = lower.first.data();
    const float* h11 = lower.second.data();
    const float* fraction = plan.columnFraction.data();
    const float* complement = plan.columnComplement.data();
    const size_t count = plan.columnOffset0.size();   // a multiple of 8
    if (kernel == RowKernel::Avx2) {
        fillSampleRowAvx2(h00, h10, h01, h11, fraction, complement, row.fraction, row.complement, count, values);
        return;
    }
#if defined(__SSE2__)
    if (kernel == RowKernel::Sse2) {
        fillSampleRowSse2(h00, h10, h01, h11, fraction, complement, row.fraction, row.complement, count, values);
        return;
    }
#endif
    for (size_t k = 0; k < count; ++k)
        values[k] = blendQuarter(h00[k], h10[k], h01[k], h11[k], fraction[k], complement[k], row.fraction,
                                 row.complement);
}
