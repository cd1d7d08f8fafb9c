// Chunked terrain with levels of detail, for large height fields: a quadtree of chunks. A leaf
// covers kChunkQuads x kChunkQuads quads at every sample; a node of level L covers the area of
// 2^L x 2^L leaves (clipped at the map's last row and column) keeping every 2^L-th grid point from
// the map's origin plus the map's last row and column, so every node has at most
// (kChunkQuads + 1)^2 grid points whatever its level. The root covers the whole map. Each node
// knows its bounding box and its geometric error (the largest vertical distance between the field
// and the node's surface over its area, never less than any of its children's); both are computed
// for all nodes in one parallel pass when the tree is built. Vertex arrays are not: a node's
// arrays are made when the view first needs them (chunkVertices, chunk_cache.h).
//
// Per frame the selection walks from the root: a node whose error, seen from the eye, stays
// within the bound is drawn, else its children are visited; nodes outside the frustum are
// dropped. Where two drawn neighbours have different levels their edges no longer match; skirts,
// vertical strips hanging down from the node edges, fill those cracks. Skirts rather than stitched
// edges: each node's level stays independent of its neighbours' (any two levels may meet). Below
// each of its kept points a skirt hangs a margin below the lowest any other level's edge comes
// there, so whichever of two neighbours is higher at a point covers the gap down to the other;
// and no lower, since from below the surface (beyond the map's edge, under the ground), where the
// single list's underside shows nothing, a skirt shows as a wall.
//
// Each vertex also carries its morph target: the height of the parent's surface at its point.
// Within a band of distances before the one at which the parent would be chosen, the frame moves
// the vertices towards it (morphChunk), so that a node hands over to its parent without a jump.
//
// Vertices follow the single list's rules (terrain_mesh.h) exactly: positions, texture
// coordinates (accumulated in float like the list's), normals (normals.h, from the heights) and
// colours of the grid points, and its strip triangles, so a leaf has the list's triangles over its
// area.
//
// Pure code over plain data; chunked_terrain_gl.h draws it.
#pragma once

#include "terrain/frustum.h"
#include "terrain/height_field.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

// Quads along a leaf's side (the last leaves of a row or column: fewer). Every node has about
// 2 x kChunkQuads^2 triangles, and near the eye each level's nodes around it must split, so this
// is the step by which a frame's triangles move with its bound: at 32 a node is 2048 triangles,
// fine enough for the budget to reach low bounds on rough maps, for about four times the draw
// calls of 64-quad nodes.
constexpr int kChunkQuads = 32;
constexpr int kMaxChunkLevels = 24;   // levels of a tree, leaves to root, for any field that fits in memory
// World units a skirt reaches below its edge's lowest sample: it overlaps the lower neighbour's
// edge instead of ending exactly on it, where rounding at the T-junctions could leave pinholes.
constexpr float kSkirtMargin = 1.0f;
// The morph band: a node moves towards its parent's surface from (1 - kMorphBand) times the
// distance at which the parent would be chosen to that distance.
constexpr double kMorphBand = 0.3;

// Edges of a node, in the order of its skirts.
constexpr int kEdgeFirstColumn = 0;   // west, smallest x
constexpr int kEdgeLastColumn = 1;    // east, largest x
constexpr int kEdgeFirstRow = 2;      // north of the grid's first row: largest z
constexpr int kEdgeLastRow = 3;       // smallest z
constexpr int kChunkEdges = 4;

// Results of buildChunkedTerrain.
enum class ChunkedTerrainStatus {
    Ok,
    NoField,        // no field, or its arrays do not match its size
    BadChunkSize,   // chunkQuads not a power of two in 2..128
    OutOfMemory,    // the tree's arrays cannot be had
};

// The triangles of one node shape (its kept grid points across and down), shared by every node of
// that shape. Indices count from the node's first vertex: first the kept grid points row by row
// (rows in grid order, columns left to right), then the skirt's lower vertices of each edge in
// edge order, along ascending rows (column edges) or columns (row edges).
struct ChunkIndexPattern {
    int columns = 0, rows = 0;   // kept grid points across and down
    int vertexCount = 0;         // grid points and skirt vertices
    std::vector<uint16_t> indices;
    int surfaceCount = 0;        // the surface's triangles are indices [0, surfaceCount)
    std::array<int, kChunkEdges> skirtFirst{};   // the skirt triangles of each edge, facing outwards
    std::array<int, kChunkEdges> skirtCount{};
};

// The grid points a node of the given step keeps along a side of quads quads: every step-th
// and the side's last.
inline int chunkKeptCount(int quads, int step) { return (quads + step - 1) / step + 1; }

// Surface triangles in the single list's strip order, then each edge's skirt, for a node of
// quadsAcross x quadsDown quads at the given step.
ChunkIndexPattern makeChunkIndexPattern(int quadsAcross, int quadsDown, int step);

struct ChunkNode {
    int level = 0;                         // 0 for a leaf; its vertex step is 1 << level
    int column = 0, row = 0;               // its place among the nodes of its level
    int firstColumn = 0, lastColumn = 0;   // the grid points it covers, inclusive
    int firstRow = 0, lastRow = 0;
    int parent = -1;                       // index into ChunkedTerrain::nodes, -1 for the root
    // The nodes of the level below covering its quarters, in the order first row (first column,
    // last column), then last row; -1 where the map ends first. All -1 for a leaf.
    std::array<int, 4> children{{-1, -1, -1, -1}};
    int pattern = 0;                       // index into ChunkedTerrain::patterns
    AxisAlignedBox bounds;                 // world, its skirts included
    float error = 0.0f;                    // world units; 0 for a leaf, never less than a child's
};

struct ChunkedTerrain {
    int width = 0, depth = 0;          // of the field it was built from
    int chunkQuads = kChunkQuads;
    int levelCount = 0;                // levels 0 (leaves) .. levelCount - 1 (the root)
    bool hasColours = false;
    bool colourMaterial = false;       // as the single list with normals: with colours
    int floatsPerVertex = 8;
    int colourOffset = -1, normalOffset = 2, positionOffset = 5;   // floats into a vertex; -1 when absent
    // All nodes, level by level from the leaves up: level L's node (column, row) at
    // levelFirstNode[L] + row * levelColumns[L] + column. The root is the last.
    std::vector<ChunkNode> nodes;
    std::array<int, kMaxChunkLevels> levelFirstNode{}, levelColumns{}, levelRows{};
    int root = -1;
    std::vector<ChunkIndexPattern> patterns;
    AxisAlignedBox mapBounds;          // every node's box
    int singleListTriangleCounter = 0; // what the single list prints for the field

    // What making a node's vertices reads: the field (owned by the caller, who keeps it alive
    // and unchanged while vertices are made), its placement and the texture coordinates of each
    // column and row as the single list accumulates them.
    const HeightField* field = nullptr;
    float shiftX = 0.0f, shiftY = 0.0f, shiftZ = 0.0f;
    float left = 0.0f, top = 0.0f;
    std::vector<float> columnS, rowT;
};

// Builds the tree over the field, shifted by (x, y, z) like compileTerrainList: every node's
// place, box and error, no vertices. Colours are used when their array matches the field's size;
// normals always come from the heights. A field of one row or one column has no quads and no
// nodes. The terrain keeps a pointer to the field. On failure terrain is left empty.
// Uses up to threadCount threads (0: the hardware's); the result does not depend on it.
ChunkedTerrainStatus buildChunkedTerrain(const HeightField& field, float x, float y, float z, ChunkedTerrain& terrain,
                                         int chunkQuads = kChunkQuads, int threadCount = 0);

// The figure printed for the single list for the field ("%d triangles created"): 2 x depth + 4 +
// 2 x width x (depth - 1), or 0 with no field.
int terrainListTriangleCounter(const HeightField& field);

// One node's vertex arrays: the floats the draw reads, and each vertex's own height and morph
// target (the parent's surface there; the own height for the root and the skirts' bottoms).
struct ChunkVertices {
    std::vector<float> vertices;   // ChunkedTerrain::floatsPerVertex floats a vertex: s, t, then red,
                                   // green, blue with colours, normal x, y, z, then x, y, z
    std::vector<float> ownY, targetY;
    double morph = 0.0;            // the largest morph factor written into vertices so far
    size_t bytes() const { return (vertices.capacity() + ownY.capacity() + targetY.capacity()) * sizeof(float); }
};

// Makes the node's vertices, unmorphed. Throws std::bad_alloc when their memory cannot be had.
void chunkVertices(const ChunkedTerrain& terrain, int node, ChunkVertices& out);

// The height of the surface of the level with the given vertex step at (column, row), without
// the terrain's shift: the field at kept points, linear along kept rows and columns between
// them, and on the two triangles of each cell split along the diagonal from (first column, first
// row) to (last column, last row), as the strips split it.
double levelSurfaceHeight(const HeightField& field, int step, int column, int row);

// One vertex of a node's arrays, unpacked (tests and tools; the draw uses the arrays).
struct ChunkVertex {
    float red = 1.0f, green = 1.0f, blue = 1.0f;
    Vec3 normal;
    float s = 0.0f, t = 0.0f;
    float x = 0.0f, y = 0.0f, z = 0.0f;
};
ChunkVertex chunkVertex(const ChunkedTerrain& terrain, const ChunkVertices& vertices, int index);

// How the level is chosen: the error allowed on screen and the viewport it is measured on.
struct LevelOfDetailParameters {
    int viewportWidth = 640, viewportHeight = 480;   // pixels
    double fieldOfViewY = 45.0;                      // degrees, vertical
    double pixelError = 1.0;                         // largest error allowed, in pixels
};

// Pixels a world unit of error covers at distance 1, at most, anywhere in the viewport:
// (height / 2) / tan(fov / 2), times 1 + tan^2(fov / 2) (1 + aspect^2) for the corners, where a
// perspective projection enlarges most for a given distance from the eye.
double errorPixelsPerUnit(const LevelOfDetailParameters& parameters);

// Distance from the point to the box, 0 inside it.
double distanceToBox(const AxisAlignedBox& box, double x, double y, double z);

// Whether the node, with its box at the given distance from the eye, is fine enough to draw:
// error x pixelsPerUnit <= pixelError x distance. Leaves always are.
bool nodeFineEnough(const ChunkNode& node, double distance, double pixelsPerUnit, double pixelError);

// A node to draw, with the edges whose skirts are drawn (bit 1 << edge).
struct ChunkDraw {
    int node = 0;
    unsigned skirtEdges = 0;
    ChunkVertices* vertices = nullptr;   // the node's arrays, when the selection was given them
};

struct ChunkSelection {
    std::vector<ChunkDraw> draws;    // nearest first
    std::vector<int> wanted;         // nodes the view needs whose arrays are not ready, nearest first
    int64_t surfaceTriangles = 0;
    int64_t skirtTriangles = 0;
};

// The arrays of a node when they are ready, else nullptr. Given none, every node counts as ready
// (with no arrays): what the selection would draw once everything is built.
using ChunkArraysLookup = std::function<ChunkVertices*(int node)>;

// The nodes to draw for the frame's view: the frustum of its gluPerspective and gluLookAt,
// the walk from the root under the parameters' bound, seen from its eye. A node whose children
// are needed but not all ready (the ones in the frustum) is drawn itself, its children wanted.
// An edge's skirt is drawn unless the node across it is drawn too at the same level (their edge
// vertices are then the same) or the edge is the map's border. From an eye beyond the map's
// edge, an edge whose middle the eye sees through the map's border below the border's surface
// (through the culled underside of the nodes between) gets no skirt either.
ChunkSelection selectChunksForView(const ChunkedTerrain& terrain, const ViewParameters& view,
                                   const LevelOfDetailParameters& parameters, const ChunkArraysLookup& lookup = nullptr);

// The morph factor of a vertex of the node at the given distance from the eye, under the bound:
// 0 up to (1 - kMorphBand) times the distance at which the parent would be chosen, rising
// linearly to 1 there. 0 for the root.
double morphFactor(const ChunkedTerrain& terrain, const ChunkNode& node, double distance, double pixelsPerUnit,
                   double pixelError);
// Writes each vertex's height for the eye: own + f x (target - own), f its morphFactor by its
// distance from the eye (the skirts' bottoms stay). Leaves the arrays alone when no vertex needs
// a factor and none has one.
void morphChunk(const ChunkedTerrain& terrain, int node, ChunkVertices& vertices, double eyeX, double eyeY,
                double eyeZ, double pixelsPerUnit, double pixelError);

// A far plane that reaches the whole terrain from any point of its bounding box (the box's
// diagonal, plus a margin), and never less than minimum.
double farPlaneForTerrain(const ChunkedTerrain& terrain, double minimum = 1000.0);
