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

// How a row worker shades its texels; every kernel gives the same bytes.
enum class RowKernel {
    Fastest,   // four texels at a time where SSE2 is available, else one at a time
    Scalar,    // one texel at a time
};

// The texture bytes (kTerrainTextureBytes, row 0 first, R, G, B per texel) for the field and the
// generator's layers, lit along the unit direction light (the viewer's is kTextureLightDirection),
// texel (i, j) at sample position (originX + j / 4, originY + i / 4), computed on threadCount
// threads (0: all hardware threads; the calling thread is one of them). The bytes do not depend
// on threadCount. Throws std::bad_alloc when its memory cannot be had.
TextureBytes synthesizeTerrainTexture(const TerrainTextureGenerator& generator, const HeightField& field,
                                      const Vec3& light, float originX, float originY, unsigned threadCount = 0);

// synthesizeTerrainTexture with the given kernel (tests and the benchmark compare them).
TextureBytes synthesizeTerrainTextureWith(RowKernel kernel, const TerrainTextureGenerator& generator,
                                          const HeightField& field, const Vec3& light, float originX,
                                          float originY, unsigned threadCount = 0);
