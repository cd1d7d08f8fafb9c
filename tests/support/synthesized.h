// The synthesised texture as a value, for tests and the benchmark that compare whole images.
#pragma once

#include "texgen/synthesis.h"

namespace test_support {

// synthesizeTerrainTexture into a new buffer.
inline TextureBytes synthesized(const TerrainTextureGenerator& generator, const HeightField& field,
                                const SynthesisOptions& options = SynthesisOptions()) {
    TextureBytes image;
    synthesizeTerrainTexture(image, generator, field, options);
    return image;
}

// The options with the given sampling, thread count and kernel, the viewer's light.
inline SynthesisOptions synthesisOptions(const TextureSampling& sampling, unsigned threadCount = 0,
                                         RowKernel kernel = RowKernel::Fastest) {
    SynthesisOptions options;
    options.sampling = sampling;
    options.threadCount = threadCount;
    options.kernel = kernel;
    return options;
}

// The default sampling with its origin moved to (originX, originY).
inline TextureSampling originSampling(float originX, float originY) {
    TextureSampling sampling;
    sampling.originX = originX;
    sampling.originY = originY;
    return sampling;
}

}  // namespace test_support
