// Which texture page each drawn node of a named map's quadtree is drawn with: the page of the
// node's level that holds the node's area, for any power-of-two node size. No GL.
#pragma once

#include "terrain/chunked_terrain.h"
#include "texgen/texture_pages.h"

// The finest page level whose pages each hold a whole node of the given level: a page's interior
// is 64 samples a side at level 0 (256 texels), so the node's own level for nodes of up to 64
// quads a side, one level up for each doubling beyond. chunkQuads: a power of two.
int nodePageLevel(int nodeLevel, int chunkQuads);

// The page of level pageLevel (not finer than nodePageLevel) that holds the node's area: the one
// holding its first grid point. A node of 64 quads at level L gets page (L, column, row); one of
// 32 quads gets page (L, column / 2, row / 2), the node's quarter of it.
TexturePageKey nodePageKey(const ChunkNode& node, int pageLevel);

// The page a drawn node asks for: nodePageKey at nodePageLevel, or at the layout's top level for
// a node above it.
TexturePageKey pageForNode(const ChunkNode& node, int chunkQuads, const TexturePageLayout& layout);

// Pixels a texel of the page level spans on screen at the given distance from the eye, with
// pixelsPerUnit pixels per world unit at distance 1 (errorPixelsPerUnit): the level's texel is
// 2^level / 4 world units wide (a sample is one unit). Infinity at distance 0.
double texelPixels(int pageLevel, double distance, double pixelsPerUnit);

// What a frame's nodes were drawn with.
struct PageDrawCounts {
    int exact = 0;      // their own page
    int ancestor = 0;   // a coarser page while theirs is being made, waits to be, or waits for its upload
    int wholeMap = 0;   // the whole-map texture: no page of their line made yet
    bool operator==(const PageDrawCounts& other) const {
        return exact == other.exact && ancestor == other.ancestor && wholeMap == other.wholeMap;
    }
};
