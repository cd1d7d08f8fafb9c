// The chunked terrain's GL side: one set of array pointers and one to five glDrawElements calls
// per node (its surface and the skirts it needs, merged where they lie next to each other).
#include "terrain/chunked_terrain_gl.h"

#include <cstddef>

// Turns a selection of nodes into fixed-function OpenGL calls. Material and client array state is
// set once; then each drawable node has the array pointers moved into its own interleaved floats
// and is drawn by ranges of the index pattern its shape shares. The draw supplies floats and skirt
// bits, the node its level and pattern, the terrain the offsets within a vertex. Heights go out as
// the arrays hold them, so morphing has to be written before the call.
const float kLevelTints[kLevelTintCount][3] = {
    {1.0f, 1.0f, 1.0f}, {1.0f, 0.3f, 0.3f}, {1.0f, 0.6f, 0.2f}, {1.0f, 1.0f, 0.3f},
    {0.3f, 1.0f, 0.3f}, {0.3f, 1.0f, 1.0f}, {0.3f, 0.4f, 1.0f}, {1.0f, 0.3f, 1.0f},
};

ChunkDrawStatistics drawChunkedTerrain(const ChunkedTerrain& terrain, const ChunkSelection& selection, GLuint texture,
                                       bool tintLevels, const ChunkTexturer& texturer) {
    ChunkDrawStatistics statistics;
    glColor3f(1.0f, 1.0f, 1.0f);
    // White is set and the tracked parameter chosen before enabling, because GL copies the current
    // colour into the tracked material as soon as colour material is on.
    if (terrain.colourMaterial) {
        glColorMaterial(GL_FRONT, GL_DIFFUSE);
        glEnable(GL_COLOR_MATERIAL);
    }
    glBindTexture(GL_TEXTURE_2D, texture);
    if (tintLevels) {
        // Pushed after the untinted state is set, so the pop brings back white and the colour
        // material setting made above, not the tint's.
        glPushAttrib(GL_ENABLE_BIT | GL_LIGHTING_BIT | GL_CURRENT_BIT);
        glColorMaterial(GL_FRONT, GL_AMBIENT_AND_DIFFUSE);
        glEnable(GL_COLOR_MATERIAL);
    }

    const bool colours = terrain.hasColours && !tintLevels;
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    if (colours) {
        glEnableClientState(GL_COLOR_ARRAY);
    } else {
        // An array the caller left enabled would be read through its old pointer, so unused ones
        // are turned off explicitly.
        glDisableClientState(GL_COLOR_ARRAY);
    }
    glEnableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_INDEX_ARRAY);
    glDisableClientState(GL_EDGE_FLAG_ARRAY);

    const size_t floatsPerVertex = size_t(terrain.floatsPerVertex);
    const GLsizei stride = GLsizei(floatsPerVertex * sizeof(float));
    for (const ChunkDraw& draw : selection.draws) {
        if (draw.node < 0 || size_t(draw.node) >= terrain.nodes.size() || draw.vertices == nullptr) continue;
        const ChunkNode& node = terrain.nodes[size_t(draw.node)];
        const ChunkIndexPattern& pattern = terrain.patterns[size_t(node.pattern)];
        // The pattern's indices reach up to vertexCount - 1; a shorter array would be read past
        // its end.
        if (draw.vertices->vertices.size() < size_t(pattern.vertexCount) * floatsPerVertex) continue;
        const float* first = draw.vertices->vertices.data();
        glTexCoordPointer(2, GL_FLOAT, stride, first);
        if (colours) glColorPointer(3, GL_FLOAT, stride, first + terrain.colourOffset);
        glNormalPointer(GL_FLOAT, stride, first + terrain.normalOffset);
        glVertexPointer(3, GL_FLOAT, stride, first + terrain.positionOffset);
        if (tintLevels) glColor3fv(kLevelTints[node.level % kLevelTintCount]);
        // Called after the general bind and before this node's draw calls, so its bindings take
        // effect for this node and stay until changed.
        if (texturer) texturer(draw.node);

        // The surface, then the four skirts, lie one after another in the index array: each run
        // of wanted pieces is one call.
        const int pieceFirst[5] = {0, pattern.skirtFirst[0], pattern.skirtFirst[1], pattern.skirtFirst[2],
                                   pattern.skirtFirst[3]};
        const int pieceCount[5] = {pattern.surfaceCount, pattern.skirtCount[0], pattern.skirtCount[1],
                                   pattern.skirtCount[2], pattern.skirtCount[3]};
        // Bit 0 is the surface, bit 1 + edge a skirt. With skirtEdges 5 (edges 0 and 2) wanted is
        // 11: pieces 0 and 1 go in one call, piece 3 in a second.
        const unsigned wanted = 1u | (draw.skirtEdges << 1);
        for (int piece = 0; piece < 5;) {
            if ((wanted & (1u << piece)) == 0) {
                ++piece;
                continue;
            }
            const int start = pieceFirst[piece];
            int count = 0;
            while (piece < 5 && (wanted & (1u << piece)) != 0) count += pieceCount[piece++];
            if (count > 0) {
                glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_SHORT, pattern.indices.data() + start);
                statistics.triangles += count / 3;
                ++statistics.drawCalls;
            }
        }
        ++statistics.chunks;
    }

    glPopClientAttrib();
    if (tintLevels) glPopAttrib();
    // Drawing with a colour array leaves the current colour undefined.
    if (colours) glColor3f(1.0f, 1.0f, 1.0f);
    return statistics;
}
