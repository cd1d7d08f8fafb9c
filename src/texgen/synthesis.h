// Synthesis of the 1024 x 1024 terrain texture from the height field and the layer rules, spread
// over worker threads. No GL: the upload is texture_generation's.
#pragma once

#include "terrain/height_field.h"
#include "texgen/texture_layers.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

// Allocates like std::allocator but default-initialises the elements, so a byte buffer that
// is about to be overwritten completely is neither zeroed nor touched by one thread beforehand.
template <typename T>
struct DefaultInitAllocator : std::allocator<T> {
    template <typename U>
    struct rebind {
        using other = DefaultInitAllocator<U>;
    };
    DefaultInitAllocator() = default;
    template <typename U>
    DefaultInitAllocator(const DefaultInitAllocator<U>&) noexcept {}
    template <typename U>
    void construct(U* place) noexcept(std::is_nothrow_default_constructible<U>::value) {
        ::new (static_cast<void*>(place)) U;
    }
    template <typename U, typename... Arguments>
    void construct(U* place, Arguments&&... arguments) {
        ::new (static_cast<void*>(place)) U(std::forward<Arguments>(arguments)...);
    }
};

// The texture image: R, G, B per texel, row 0 first.
using TextureBytes = std::vector<uint8_t, DefaultInitAllocator<uint8_t>>;

constexpr int kTerrainTextureSize = 1024;                                   // texels per side
constexpr size_t kTerrainTextureBytes = size_t(kTerrainTextureSize) * kTerrainTextureSize * 3;  // 3,145,728

// Where texel (i, j), row i and column j, takes its samples: the height field at
// x = originX + j * stepX, y = originY + i * stepY (through the wrapped sampler, with the texel
// normal's neighbours one step away on each axis), and the tiles at x = originX + j * tileStepX,
// y = originY + i * tileStepY (0.25 unless set) whatever the field's steps, so the tiles keep
// their scale on the texture.
// The defaults are the viewer's texture, which covers sample positions 0 to 255.75.
struct TextureSampling {
    float originX = 0.0f;
    float originY = 0.0f;
    float stepX = 0.25f;   // sample units per texel along the field's columns
    float stepY = 0.25f;   // along its rows
    // Sample units per texel of the tile reads, x = originX + j * tileStepX and so on: the
    // quarter step of the viewer's texture, whose tiles show one pixel per 4 x 4 texels. The
    // texture pages of the coarser levels step their tiles with their field.
    float tileStepX = 0.25f;
    float tileStepY = 0.25f;
    // Tile pixels added to every tile read's truncated column and row before it wraps round the
    // tile: where the tile pattern starts on the map. 0 for the viewer's texture.
    int tileShiftX = 0;
    int tileShiftY = 0;
    // The drawn heights that the layer rules' 0 and 40 stand for. The rules were made for a field
    // of 0..40; for a field drawn over another range (elevation data at true scale) each height
    // band, fade and orientation shift is moved and stretched onto that range, so the bands fall
    // where they would on the field rescaled to 0..40, while slopes stay those of the field as
    // drawn. The defaults change nothing.
    float layerHeightLow = 0.0f;
    float layerHeightHigh = 40.0f;
};

// The sampling that spreads the texture over a whole width x depth map, origin 0:
// stepX = float(width) / 1024, stepY = float(depth) / 1024 (exact below 2^24 samples a side).
// A 256 x 256 map gets the default steps of 0.25, and so the viewer's texture bit for bit.
TextureSampling fittedTextureSampling(int width, int depth);

// How a row worker shades its texels; every kernel gives the same bytes.
enum class RowKernel {
    Fastest,   // the fastest this processor runs: Avx2, else Sse2, else Scalar
    Avx2,      // eight texels at a time, where the processor has AVX2 (checked at run time)
    Sse2,      // four texels at a time, where the build targets SSE2 (every x86-64 build)
    Scalar,    // one texel at a time
};

// Whether this build and processor can run the kernel (Fastest and Scalar always can).
bool rowKernelAvailable(RowKernel kernel);

// The kernel that runs when the given one is asked for: Fastest becomes the fastest available,
// and an unavailable kernel the fastest available one below it (Avx2, Sse2, Scalar).
RowKernel resolveRowKernel(RowKernel kernel);

// How one synthesis runs. The defaults are the viewer's texture: its light, its sampling, all
// hardware threads and the fastest kernel.
struct SynthesisOptions {
    Vec3 light = kTextureLightDirection;   // unit direction the texels are lit along
    TextureSampling sampling;              // where each texel takes its samples
    unsigned threadCount = 0;              // threads to shade on (0: all hardware threads), the caller's included
    RowKernel kernel = RowKernel::Fastest; // how the rows are shaded; every kernel gives the same bytes
};

// Writes the texture bytes (kTerrainTextureBytes, row 0 first, R, G, B per texel) for the field
// and the generator's layers into image, which is resized to kTerrainTextureBytes only when it has
// another size: a caller that keeps its buffer from one generation to the next pays for its pages
// once. The bytes depend neither on threadCount nor on the kernel. Throws std::bad_alloc when its
// memory cannot be had; the image's content is undefined then.
void synthesizeTerrainTexture(TextureBytes& image, const TerrainTextureGenerator& generator, const HeightField& field,
                              const SynthesisOptions& options = SynthesisOptions());
