// The synthesis of the whole texture: one plan, then the rows shared out over the worker pool.
#include "texgen/synthesis.h"

#include "texgen/row_claims.h"
#include "texgen/row_worker.h"
#include "texgen/texel_shading_avx2.h"
#include "parallel/worker_pool.h"

#include <algorithm>
#include <functional>
#include <new>
#include <thread>

namespace {

bool processorHasAvx2() {
#if defined(__x86_64__) || defined(__i386__)
    return __builtin_cpu_supports("avx2") != 0;
#else
    return false;
#endif
}

}  // namespace

bool rowKernelAvailable(RowKernel kernel) {
    switch (kernel) {
    case RowKernel::Avx2: {
        static const bool available = avx2KernelBuilt() && processorHasAvx2();
        return available;
    }
    case RowKernel::Sse2:
#if defined(__SSE2__)
        return true;
#else
        return false;
#endif
    case RowKernel::Fastest:
    case RowKernel::Scalar:
        return true;
    }
    return false;
}

RowKernel resolveRowKernel(RowKernel kernel) {
    if (kernel == RowKernel::Scalar) return kernel;
    const bool avx2Asked = kernel == RowKernel::Fastest || kernel == RowKernel::Avx2;
    if (avx2Asked && rowKernelAvailable(RowKernel::Avx2)) return RowKernel::Avx2;
    return rowKernelAvailable(RowKernel::Sse2) ? RowKernel::Sse2 : RowKernel::Scalar;
}

TextureSampling fittedTextureSampling(int width, int depth) {
    TextureSampling sampling;
    sampling.stepX = float(width) / float(kTerrainTextureSize);
    sampling.stepY = float(depth) / float(kTerrainTextureSize);
    return sampling;
}

void synthesizeTerrainTexture(TextureBytes& image, const TerrainTextureGenerator& generator, const HeightField& field,
                              const SynthesisOptions& options) {
    const GenerationPlan plan = makePlan(generator, field, options.sampling);
    const RowKernel kernel = resolveRowKernel(options.kernel);
    const Vec3 light = options.light;
    const unsigned threadCount = options.threadCount;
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
