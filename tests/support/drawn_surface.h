// What a frame of the chunked terrain drew, kept to measure how far the drawn surface moves from
// one frame to the next (the morph's purpose): the view, and each drawn node's grid-vertex heights
// as drawn. Shared by the morph tests and the level-of-detail benchmark.
#pragma once

#include "terrain/chunked_terrain.h"
#include "terrain/frustum.h"

#include <unordered_map>
#include <vector>

struct DrawnSurface {
    ViewParameters view;
    std::unordered_map<int, std::vector<float>> heights;   // by node: its grid vertices' heights, row-major
    std::vector<int> leafNode;                               // the drawn node over each leaf, or -1
};

// A surface of the view with nothing drawn yet.
DrawnSurface emptyDrawnSurface(const ChunkedTerrain& terrain, const ViewParameters& view);

// Records node as drawn with these heights of its grid vertices (pattern columns x rows).
void addDrawnNode(const ChunkedTerrain& terrain, DrawnSurface& surface, int node, std::vector<float> heights);

// The drawn height at grid point (column, row), or NAN where nothing was drawn: the node's
// triangles between its kept points, as the strips split each cell.
double drawnHeight(const ChunkedTerrain& terrain, const DrawnSurface& surface, int column, int row);

// The largest distance in pixels on a viewport of width x height, with the later frame's camera,
// between the two frames' drawn surfaces at the grid points either drew as vertices, where both
// drew and the later one sees.
double largestJump(const ChunkedTerrain& terrain, const DrawnSurface& before, const DrawnSurface& after,
                   double viewportWidth, double viewportHeight);
