// The synthesis of the whole texture: one plan, then the rows shared out over the worker pool.
#include "texgen/synthesis.h"

#include "texgen/row_claims.h"
#include "texgen/row_worker.h"
#include "parallel/worker_pool.h"

#include <algorithm>
#include <functional>
#include <new>
#include <thread>

TextureSampling fittedTextureSampling(int width, int depth) {
    TextureSampling sampling;
    sampling.stepX = float(width) / float(kTerrainTextureSize);
    sampling.stepY = float(depth) / float(kTerrainTextureSize);
    return sampling;
}

TextureBytes synthesizeTerrainTexture(const TerrainTextureGenerator& generator, const HeightField& field,
                                      const Vec3& light, float originX, float originY, unsigned threadCount) {
    return synthesizeTerrainTextureWith(RowKernel::Fastest, generator, field, light, originX, originY, threadCount);
}

TextureBytes synthesizeTerrainTexture(const TerrainTextureGenerator& generator, const HeightField& field,
                                      const Vec3& light, const TextureSampling& sampling, unsigned threadCount) {
    return synthesizeTerrainTextureWith(RowKernel::Fastest, generator, field, light, sampling, threadCount);
}

TextureBytes synthesizeTerrainTextureWith(RowKernel kernel, const TerrainTextureGenerator& generator,
                                          const HeightField& field, const Vec3& light, float originX,
                                          float originY, unsigned threadCount) {
    TextureSampling sampling;
    sampling.originX = originX;
    sampling.originY = originY;
    return synthesizeTerrainTextureWith(kernel, generator, field, light, sampling, threadCount);
}

TextureBytes synthesizeTerrainTextureWith(RowKernel kernel, const TerrainTextureGenerator& generator,
                                          const HeightField& field, const Vec3& light,
                                          const TextureSampling& sampling, unsigned threadCount) {
    TextureBytes image;
    synthesizeTerrainTextureInto(image, kernel, generator, field, light, sampling, threadCount);
    return image;
}

void synthesizeTerrainTextureInto(TextureBytes& image, RowKernel kernel, const TerrainTextureGenerator& generator,
                                  const HeightField& field, const Vec3& light, const TextureSampling& sampling,
                                  unsigned threadCount) {
    const GenerationPlan plan = makePlan(generator, field, sampling);
    kernel = resolveRowKernel(kernel);
    // Every byte is written below, each row by the worker that shades it (which also spreads the
    // first touch of a new buffer's pages over the threads).
    if (image.size() != kTerrainTextureBytes) {
        TextureBytes().swap(image);
        image.resize(kTerrainTextureBytes);
    }

    unsigned workerCount = threadCount != 0 ? threadCount : std::thread::hardware_concurrency();
    workerCount = std::clamp(workerCount, 1u, unsigned(kTerrainTextureSize));

    // Each worker starts at its own share of the rows and walks down them, claiming one row at a
    // time, so consecutive rows reuse their sample rows. A worker whose next row is taken moves
    // to the middle of the longest run of unclaimed rows. A worker held up by the scheduler thus
    // holds up only the row it is on. Every texel depends only on the plan, so the bytes are the
    // same whichever worker shades which rows. A worker that cannot get its scratch memory
    // claims nothing and leaves the rows to the others.
    RowClaims claims;
    uint8_t* const bytes = image.data();
    const std::function<void(unsigned)> work = [&](unsigned index) {
        try {
            RowWorker worker(plan, kernel);
            int row = int(size_t(index) * kTerrainTextureSize / workerCount);
            for (;;) {
                if (row < kTerrainTextureSize && claims.claim(row)) {
                    worker.shadeRow(row, light, bytes + size_t(row) * kTerrainTextureSize * 3u);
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
}
