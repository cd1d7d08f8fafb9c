// Chunked terrain with levels of detail, for large height fields: the grid is cut into square
// chunks that share their edge samples, each kept at several levels of detail (every sample,
// every 2nd, every 4th ...) as vertex arrays, with its bounding box and the geometric error of
// each level. Per frame, chunks outside the view frustum are dropped and each of the others takes
// the coarsest level whose error stays within a bound in pixels. Where two drawn neighbours have
// different levels their edges no longer match; skirts, vertical strips hanging down from the
// chunk edges, fill those cracks. Skirts rather than stitched edges: each chunk's level stays
// independent of its neighbours' (any two levels may meet) and one set of triangles per shape and
// level serves every chunk, where stitching would need a variant for each combination of
// neighbour levels. Below each of its kept points a skirt hangs a margin below the lowest any
// level's edge comes between the neighbouring kept points, so whichever of two neighbours is
// higher at a point covers the gap down to the other; and no lower, since from below the surface
// (beyond the map's edge, under the ground), where the single list's underside shows nothing,
// a skirt shows as a wall.
//
// Vertices follow the single list's rules (terrain_mesh.h) exactly: positions, texture
// coordinates (accumulated in float like the list's), normals and colours of the grid points,
// and its strip triangles, so a chunk at level 0 has the list's triangles over its area.
//
// Pure code over plain data; chunked_terrain_gl.h draws it.
#pragma once

#include "terrain/frustum.h"
#include "terrain/height_field.h"

#include <array>
#include <cstdint>
#include <vector>

constexpr int kChunkQuads = 64;       // quads along a chunk's side (the last chunks of a row or column: fewer)
constexpr int kMaxChunkLevels = 8;    // for chunks of up to 128 quads
// World units a skirt reaches below its edge's lowest sample: it overlaps the lower neighbour's
// edge instead of ending exactly on it, where rounding at the T-junctions could leave pinholes.
constexpr float kSkirtMargin = 1.0f;

// Edges of a chunk, in the order of TerrainChunk's arrays.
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
    OutOfMemory,    // the chunks' arrays cannot be had
};

// One level of one chunk: the grid points it keeps and where its vertices start.
struct ChunkLevel {
    int pattern = 0;       // index into ChunkedTerrain::patterns
    int firstVertex = 0;   // in vertices (not floats) of the chunk's array
    float error = 0.0f;    // world units; non-decreasing with the level, 0 at level 0
};

// The triangles of one chunk shape at one level, shared by every chunk of that shape. Indices
// count from the level's first vertex: first the kept grid points row by row (rows in grid
// order, columns left to right), then the skirt's lower vertices of each edge in edge order,
// along ascending rows (column edges) or columns (row edges).
struct ChunkIndexPattern {
    int columns = 0, rows = 0;   // kept grid points across and down
    int vertexCount = 0;         // grid points and skirt vertices
    std::vector<uint16_t> indices;
    int surfaceCount = 0;        // the surface's triangles are indices [0, surfaceCount)
    std::array<int, kChunkEdges> skirtFirst{};   // the skirt triangles of each edge, facing outwards
    std::array<int, kChunkEdges> skirtCount{};
};

struct TerrainChunk {
    int firstColumn = 0, lastColumn = 0;   // the grid points it covers, inclusive
    int firstRow = 0, lastRow = 0;
    AxisAlignedBox bounds;                 // world, the skirts of edges with neighbours included
    std::array<int, kChunkEdges> neighbours{{-1, -1, -1, -1}};   // chunk across each edge, or -1
    std::array<float, kChunkEdges> skirtBottom{};   // world y no skirt of each edge hangs below
    std::array<ChunkLevel, kMaxChunkLevels> levels{};
    // Every level's vertices, ChunkedTerrain::floatsPerVertex floats each: s, t, then red, green,
    // blue if the terrain has colours, normal x, y, z if it has normals, then x, y, z.
    std::vector<float> vertices;
};

struct ChunkedTerrain {
    int width = 0, depth = 0;          // of the field it was built from
    int chunkQuads = kChunkQuads;
    int levelCount = 0;                // levels 0 .. levelCount - 1; the last keeps only a chunk's corners
    int chunkColumns = 0, chunkRows = 0;
    bool hasColours = false, hasNormals = false;
    bool colourMaterial = false;       // as the single list: with both colours and normals
    int floatsPerVertex = 5;
    int colourOffset = -1, normalOffset = -1, positionOffset = 2;   // floats into a vertex; -1 when absent
    std::vector<TerrainChunk> chunks;  // chunk of chunk column i, chunk row j at j * chunkColumns + i
    std::vector<ChunkIndexPattern> patterns;
    int singleListTriangleCounter = 0; // what the single list prints for the field
};

// Builds the chunks of the field, shifted by (x, y, z) like compileTerrainList. Colours and
// normals are used when their arrays match the field's size. A field of one row or one column
// has no quads and no chunks. On failure terrain is left empty.
// Uses up to threadCount threads (0: the hardware's); the result does not depend on it.
ChunkedTerrainStatus buildChunkedTerrain(const HeightField& field, float x, float y, float z, ChunkedTerrain& terrain,
                        int chunkQuads = kChunkQuads, int threadCount = 0);

// The figure printed for the single list for the field ("%d triangles created"): 2 x depth + 4 +
// 2 x width x (depth - 1), or 0 with no field.
int terrainListTriangleCounter(const HeightField& field);

// One vertex of a chunk's array, unpacked (tests and tools; the draw uses the arrays).
struct ChunkVertex {
    float red = 1.0f, green = 1.0f, blue = 1.0f;
    Vec3 normal;
    float s = 0.0f, t = 0.0f;
    float x = 0.0f, y = 0.0f, z = 0.0f;
};
ChunkVertex chunkVertex(const ChunkedTerrain& terrain, const TerrainChunk& chunk, int level, int index);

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

// The coarsest level of the chunk whose error, seen from the eye, stays within the bound:
// error x errorPixelsPerUnit <= pixelError x distance from the eye to the chunk's box.
int chooseChunkLevel(const TerrainChunk& chunk, int levelCount, double eyeX, double eyeY, double eyeZ,
                     double pixelsPerUnit, double pixelError);
// The same choice for a chunk whose box lies at the given distance from the eye.
int chunkLevelAtDistance(const TerrainChunk& chunk, int levelCount, double distance, double pixelsPerUnit,
                         double pixelError);

// The level of every chunk, in chunk order.
std::vector<int> chooseChunkLevels(const ChunkedTerrain& terrain, double eyeX, double eyeY, double eyeZ,
                                   const LevelOfDetailParameters& parameters);

// A chunk to draw: its level and the edges whose skirts are drawn (bit 1 << edge).
struct ChunkDraw {
    int chunk = 0;
    int level = 0;
    unsigned skirtEdges = 0;
};

struct ChunkSelection {
    std::vector<ChunkDraw> draws;    // in chunk order
    int64_t surfaceTriangles = 0;
    int64_t skirtTriangles = 0;
};

// The chunks whose boxes meet the frustum, with their levels. An edge's skirt is drawn when the
// chunk across it is drawn too at another level; where both have the same level their edge
// vertices are the same, and a neighbour outside the frustum hides the seam with itself.
ChunkSelection selectChunks(const ChunkedTerrain& terrain, const Frustum& frustum, const std::vector<int>& levels);

// selectChunks for the frame's view: the frustum of its gluPerspective and gluLookAt, levels seen
// from its eye, the draws ordered nearest first (by distance to their boxes, then chunk order).
// From an eye beyond the map's edge, an edge whose middle the eye sees through the map's border
// below the border's surface (through the culled underside of the chunks between) gets no skirt.
ChunkSelection selectChunksForView(const ChunkedTerrain& terrain, const ViewParameters& view,
                                   const LevelOfDetailParameters& parameters);

// A far plane that reaches the whole terrain from any point of its bounding box (the box's
// diagonal, plus a margin), and never less than minimum.
double farPlaneForTerrain(const ChunkedTerrain& terrain, double minimum = 1000.0);
