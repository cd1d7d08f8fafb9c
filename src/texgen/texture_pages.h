// The virtual texture of a named map and its pages: the default texel rule at the default scene's
// density (four texels per sample, the tiles at one pixel per 4 x 4 texels) over the whole map,
// made a page at a time on demand. No GL: the upload is texture_pages_gl's.
//
// Texel (j, i) of level 0 takes the field at sample position (j / 4, i / 4), with the texel
// normal's neighbours a quarter sample away and the tiles at the same position, moved by the
// map's world tile shift: every map is drawn centred on the origin, and its tiles lie on the
// ground where the default scene's lie, so a map holding the default heightmap in its middle
// shows it exactly as the default scene does. For a 256 x 256 map the shift is 0 and level 0 is
// exactly the default scene's texture. Drawn, texel j covers samples j / 4 to
// (j + 1) / 4, as the default texture's 1024 texels cover the default map's 256 samples.
//
// Level k has one texel per 2^k x 2^k texels of level 0. Its texel (j, i) is the same rule
// synthesised at that level's step, 2^k / 4 samples (neighbours and tiles included), at the
// centre of the level-0 texels it stands for: sample position (j 2^k / 4 + (2^k - 1) / 8, ...).
// Box-filtering level k from level k - 1 would cost a page of level k 4^k pages of level 0 when
// none of them is at hand (the root of a 4096-sample map: 4096 of them); synthesised at its step,
// any page costs the same, and a coarse texel shows the layer that covers its area, lit by the
// slope over its own width. Only level 0 is the default rule's picture; the coarse levels
// point-sample the tiles (the tile detail they cannot show becomes noise of the tile's colours).
//
// Past the map's edges the texels keep the rule, which samples the heights wrapped (as the
// default texture's last texels do), so the pages along the far edges, and the borders of those
// along the near ones, are defined everywhere.
//
// Every texel is a function of (level, j, i) alone, so pages agree on every texel they share
// whatever order and thread count they are made with.
#pragma once

#include "math/vec3.h"
#include "terrain/height_field.h"
#include "texgen/synthesis.h"
#include "texgen/texture_layers.h"

#include <cstddef>
#include <cstdint>

// Texels per side of a page's interior: a mesh chunk of 64 quads at its level.
constexpr int kTexturePageTexels = 256;
// Each side carries one texel more of the virtual texture around the interior, so that bilinear
// filtering up to the interior's edge blends the neighbouring page's texel, as one whole texture
// would, and never a border or clamped colour.
constexpr int kTexturePageBorder = 1;
constexpr int kTexturePageSide = kTexturePageTexels + 2 * kTexturePageBorder;   // 258 texels
constexpr size_t kTexturePageBytes = size_t(kTexturePageSide) * kTexturePageSide * 3;   // 199,692
// Level-0 texels per sample along each axis.
constexpr int kTexelsPerSample = 4;
// Samples per side of the largest map the pages address: beyond it a texel's sample position is
// no longer exact in float.
constexpr int kLargestPagedMapSide = 1 << 20;

// A page: its level and its place among that level's pages, (x, y) counted in pages from the
// map's first column and row. Page (level, x, y) holds the level's texels x 256 .. x 256 + 255,
// y 256 .. y 256 + 255, and a quadtree node of 64 2^level samples a side at (x, y) is drawn with it.
struct TexturePageKey {
    int level = 0;
    int x = 0;
    int y = 0;
};

inline bool operator==(const TexturePageKey& a, const TexturePageKey& b) {
    return a.level == b.level && a.x == b.x && a.y == b.y;
}
inline bool operator!=(const TexturePageKey& a, const TexturePageKey& b) { return !(a == b); }
// Level, then row, then column: an order for maps and for ties.
inline bool operator<(const TexturePageKey& a, const TexturePageKey& b) {
    if (a.level != b.level) return a.level < b.level;
    if (a.y != b.y) return a.y < b.y;
    return a.x < b.x;
}

// The page one level up that holds this one's area (its quadtree parent).
inline TexturePageKey parentPage(const TexturePageKey& key) { return {key.level + 1, key.x / 2, key.y / 2}; }

// The pages of a width x depth map (sides 1 to kLargestPagedMapSide).
struct TexturePageLayout {
    int width = 0, depth = 0;   // samples
    int topLevel = 0;           // the first level whose one page (0, 0) covers the whole map

    // Texels of the level over the map, ceil(4 width / 2^level), and pages of it.
    int columns(int level) const;
    int rows(int level) const;
    int pageColumns(int level) const;
    int pageRows(int level) const;
    // Whether the key is one of the map's pages: level 0 to topLevel, x and y within the map.
    bool contains(const TexturePageKey& key) const;
};

// The layout of a width x depth map; sides outside 1 .. kLargestPagedMapSide give a layout that
// contains no page.
TexturePageLayout texturePageLayout(int width, int depth);

// Samples per side of the default heightmap, whose texture the tiles of every map line up with.
constexpr int kDefaultMapSide = 256;

// Tile pixels added to a map's tile reads, columns and rows, so that its tiles lie in the world
// where the default map's do: a map's column c is drawn at x = c - width / 2, the default map's at
// c - 128, so the shift is 128 - width / 2 (halves truncated), and the same for rows. 0 for 256.
struct TileShift {
    int columns = 0;
    int rows = 0;
};
TileShift worldTileShift(int width, int depth);

// Where a page's texel (0, 0), the corner of its border, takes its samples, with the level's steps:
// the sampling the page's rows and columns are synthesised with.
TextureSampling texturePageSampling(const TexturePageKey& key);

// How pages are made: the light, the range of drawn heights the layer rules' 0 and 40 stand for
// (see TextureSampling), threads and kernel as for the whole texture.
struct TexturePageOptions {
    Vec3 light = kTextureLightDirection;
    float layerHeightLow = 0.0f;
    float layerHeightHigh = 40.0f;
    unsigned threadCount = 0;   // 0: all hardware threads, the caller's included
    RowKernel kernel = RowKernel::Fastest;
};

// Writes page key of the field's virtual texture into out, kTexturePageBytes: kTexturePageSide
// rows of kTexturePageSide texels, R, G, B each, the border row first; row r, column c is the
// level's texel (256 key.x - 1 + c, 256 key.y - 1 + r). The rows are shared out over the worker
// pool; the bytes depend neither on the thread count nor on the kernel. Keys of a level of 0 to
// 20 are made from page -1 to one past the level's last page on each axis (pages outside the map
// show the wrapped rule); returns false, writing nothing, for other keys and for a field wider or
// deeper than kLargestPagedMapSide. Throws std::bad_alloc when no worker can get its scratch
// memory.
bool synthesizeTexturePage(uint8_t* out, const TerrainTextureGenerator& generator, const HeightField& field,
                           const TexturePageKey& key, const TexturePageOptions& options = TexturePageOptions());

// Writes the region of level 0 with corner texel (firstColumn, firstRow), columns x rows texels,
// into out (columns x rows x 3 bytes, row firstRow first): the same texels as the pages hold.
// Returns false, writing nothing, for an empty region or a field outside the pages' sizes.
bool synthesizeFullDensityRegion(uint8_t* out, const TerrainTextureGenerator& generator, const HeightField& field,
                                 int firstColumn, int firstRow, int columns, int rows,
                                 const TexturePageOptions& options = TexturePageOptions());

// Where a vertex at sample position (x, y) (x along the map's columns, y along its rows) falls on
// a page's texture: s = scaleS x + offsetS, t = scaleT y + offsetT. A page of level L stands for
// 4 / 2^L of its texels per sample; its interior starts one texel in, after the border, and the
// texture is textureSide texels a side with the page in its first rows and columns (more than
// kTexturePageSide where a context holds only powers of two). A node drawn with an ancestor's
// page takes the ancestor's transform: the same formula places it within the ancestor's area.
struct PageTextureTransform {
    float scaleS = 0.0f, offsetS = 0.0f;
    float scaleT = 0.0f, offsetT = 0.0f;
};

PageTextureTransform pageTextureTransform(const TexturePageKey& page, int textureSide);

// The next mipmap level of a width x height image of R, G, B bytes into out: max(1, width / 2) x
// max(1, height / 2) texels, each the mean of the 2 x 2 texels above it, rounded to nearest (an
// odd last row or column is left out; a side of 1 averages the two texels along the other).
void halveTexels(const uint8_t* texels, int width, int height, uint8_t* out);
