// The plan of a generation: the sample coordinates of every texel column on the field and on each
// tile, worked out once so the row workers only look them up.
#include "texgen/generation_plan.h"

#include "texgen/height_sampling.h"

#include <utility>

// Works in two independent parts: the field columns, filled only when the field is usable, and the
// tile columns, filled for each layer that has a tile. Without a usable field, heights stays null
// and the column lists stay empty.
GenerationPlan makePlan(const TerrainTextureGenerator& generator, const HeightField& field,
                        const TextureSampling& sampling, int columns) {
    GenerationPlan plan;
    plan.layers = prepareLayers(generator.layers());
    mapLayerHeightBands(plan.layers, sampling.layerHeightLow, sampling.layerHeightHigh);
    plan.usable = fieldUsable(field);
    plan.sampling = sampling;
    plan.columns = columns;
    plan.rowRun = 2.0f * sampling.stepY;
    plan.columnRun = 2.0f * sampling.stepX;
    const int size = columns;
    const float stepX = sampling.stepX;

    // The field's x of each texel column, and the tiles' (the unfitted quarter step).
    std::vector<float> columnX(size), tileX(size);
    // Each coordinate is multiplied out from its index rather than summed step by step, so
    // rounding errors do not build up along the row.
    for (int j = 0; j < size; ++j) {
        columnX[j] = float(j) * stepX + sampling.originX;
        tileX[j] = float(j) * sampling.tileStepX + sampling.originX;
    }

    if (plan.usable) {
        plan.heights = field.heights.data();
        plan.width = field.width;
        plan.depth = field.depth;
        std::vector<AxisSample> centre(size), left(size), right(size);
        for (int j = 0; j < size; ++j) {
            centre[j] = axisSample(columnX[j], field.width, 1);
            left[j] = axisSample(columnX[j] - stepX, field.width, 1);
            right[j] = axisSample(columnX[j] + stepX, field.width, 1);
        }
        // Sharing is decided on the resulting samples, not on the coordinates: each left sample
        // must equal the previous centre and each right sample the next one. The two outer samples
        // have no such neighbour and are stored in their own right.
        bool shared = true;
        for (int j = 0; j < size && shared; ++j) {
            if (j > 0 && !sameAxisSample(left[j], centre[j - 1])) shared = false;
            if (j + 1 < size && !sameAxisSample(right[j], centre[j + 1])) shared = false;
        }
        std::vector<AxisSample> list;
        if (shared) {
            // For 8 columns the list is left[0], the 8 centres, right[7]: 10 entries, padded to
            // 16. Texel j then finds its left sample at j, its centre at j + 1 and its right at j
            // + 2.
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
        while (list.size() % 8 != 0) list.push_back(list.back());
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
        // Hides the int parameter of the same name within this loop; size still holds the count.
        std::vector<uint32_t>& columns = plan.tileColumnOffset[index];
        columns.resize(size);
        for (int j = 0; j < size; ++j)
            columns[j] = uint32_t(tileIndexAt(tileX[j], sampling.tileShiftX, tile->sizeX)) * 3u;

        // One base per eight columns, which is why the column count must be a multiple of 8.
        std::vector<uint32_t> base(size / 8);
        std::vector<int32_t> lanes(size);
        // A worker expands a tile read by pixel a whole tile row at a time; a wider tile is read
        // by texel column, whose rows take one entry per column whatever its width.
        bool fits = tile->sizeX <= kMaxTileWidthReadByPixel;
        // Distances come from the truncated coordinates, before tileIndexAt brings in the shift
        // and the tile width. From origin 0, a step of 1 gives 0..7 and fits; a step of 1.25
        // reaches 8 at the eighth column and does not.
        for (int j = 0; j < size && fits; ++j) {
            const int64_t first = truncateCoordinate(tileX[j / 8 * 8]);
            const int64_t distance = int64_t(truncateCoordinate(tileX[j])) - first;
            if (distance < 0 || distance > 7) fits = false;
            lanes[j] = int32_t(distance);
            if (j % 8 == 0) base[j / 8] = uint32_t(tileIndexAt(tileX[j], sampling.tileShiftX, tile->sizeX));
        }
        // Later passes leave the size unchanged, so entries already moved in survive. A layer that
        // does not fit keeps empty entries, and its partly filled base and lanes are dropped.
        plan.tileGroupBase.resize(plan.layers.size());
        plan.tileGroupLanes.resize(plan.layers.size());
        if (fits) {
            plan.tileGroupBase[index] = std::move(base);
            plan.tileGroupLanes[index] = std::move(lanes);
        }
    }
    return plan;
}
