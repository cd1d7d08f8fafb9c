// Drawing the chunked terrain (chunked_terrain.h) with OpenGL 1.1: client-side vertex arrays and
// glDrawElements, nothing newer. The arrays live in the ChunkedTerrain, outside any rendering
// context, so a new context (a full-screen mode) needs nothing compiled again: drawing there with
// that context's texture is all. Needs a current GL context.
#pragma once

#include "terrain/chunked_terrain.h"

#include <GL/gl.h>

#include <cstdint>
#include <functional>

struct ChunkDrawStatistics {
    int chunks = 0;          // nodes drawn
    int64_t triangles = 0;   // surfaces and skirts
    int drawCalls = 0;       // glDrawElements calls
};

// Colours that tint each level when drawing with tintLevels (a debug view): level 0 white, then
// red, orange, yellow, green, cyan, blue, magenta, and round again from white for level 8.
constexpr int kLevelTintCount = 8;
extern const float kLevelTints[kLevelTintCount][3];

// Draws the selection's nodes from their arrays (draws without arrays are skipped) as the single list draws the whole field: white, colour material on for
// fields with colours and normals (left on, as calling the list leaves it), texture bound (left
// bound), per-vertex colours, normals and texture coordinates. With tintLevels each node is
// drawn in its level's tint instead of its colours, lit as a diffuse and ambient material.
// The client array state is restored; the current colour is left white.
// With texturer, it is called with each node's index before the node is drawn, to bind the
// node's own texture (and texture matrix) in place of texture.
using ChunkTexturer = std::function<void(int node)>;
ChunkDrawStatistics drawChunkedTerrain(const ChunkedTerrain& terrain, const ChunkSelection& selection, GLuint texture,
                                       bool tintLevels = false, const ChunkTexturer& texturer = ChunkTexturer());
