// Synthesis of the 1024 x 1024 terrain texture from the height field, and its upload.
#pragma once

#include "terrain/height_field.h"
#include "texgen/texture_layers.h"

#include <GL/gl.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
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

// The OpenGL name of the synthesised terrain texture; 0 until the first generation.
extern GLuint terrainTexture;

// Height of the field at sample position (x, y) in grid units (x along columns, y along rows),
// wrapped at the edges for any index, bilinear, a quarter of the interpolated height (0..10 for
// heights of 0..40). 0 for a field without samples.
float sampleHeightWrapped(const HeightField& field, float x, float y);
float sampleHeightWrapped(float x, float y);   // over the viewer's heightField

// The texture bytes (kTerrainTextureBytes, row 0 first, R, G, B per texel) for the field and the
// generator's layers, texel (i, j) at sample position (originX + j / 4, originY + i / 4),
// computed on threadCount threads (0: all hardware threads; the calling thread is one of them).
// The bytes do not depend on threadCount. No GL. Normalises textureLightDirection first.
// Throws std::bad_alloc when its memory cannot be had.
TextureBytes synthesizeTerrainTexture(const TerrainTextureGenerator& generator, const HeightField& field,
                                      float originX, float originY, unsigned threadCount = 0);

// The same bytes from any height sampler, called five times per texel on the calling thread only
// (a sampler is not assumed to be safe to call from several threads).
TextureBytes synthesizeTerrainTexture(const TerrainTextureGenerator& generator, HeightSampler sampler,
                                      float originX, float originY);

// Writes the image bytes to path as they are ("wb", replacing any file), as texels of 3 bytes.
// Returns an empty string on success, else one line "Cannot write <path>: <reason>" (no newline).
std::string writeRawTexture(const char* path, const TextureBytes& image);

// Builds the six-layer generator, generates a new terrainTexture from the viewer's height
// field, sets linear filtering and writes "img.raw". Needs a current GL context.
void generateTerrainTexture();
