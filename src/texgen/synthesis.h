// Choice of the row kernel of the synthesis, for tests and the benchmark; internal to texgen.
#pragma once

#include "texgen/texture_generation.h"

enum class RowKernel {
    Fastest,   // four texels at a time where SSE2 is available, else one at a time
    Scalar,    // one texel at a time
};

// synthesizeTerrainTexture with the given kernel; every kernel gives the same bytes.
TextureBytes synthesizeTerrainTextureWith(RowKernel kernel, const TerrainTextureGenerator& generator,
                                          const HeightField& field, float originX, float originY,
                                          unsigned threadCount = 0);
