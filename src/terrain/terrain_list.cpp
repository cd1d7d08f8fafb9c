// Compiles the terrain's strips into an OpenGL display list, each vertex sent as the strip walk
// reaches it: no vertex array is built on the way, so the list costs no memory beside the field
// and the driver's own copy.
#include "terrain/terrain_list.h"

#include "terrain/terrain_mesh.h"

#include <cstdio>

namespace {

// Sends the visited strips to the list being compiled.
struct ListEmitter {
    bool hasColours;
    bool hasNormals;
    void beginStrip() { glBegin(GL_TRIANGLE_STRIP); }
    void vertex(const TerrainVertex& vertex) {
        if (hasColours) glColor3f(vertex.red, vertex.green, vertex.blue);
        if (hasNormals) glNormal3f(vertex.normal.x, vertex.normal.y, vertex.normal.z);
        glTexCoord2f(vertex.s, vertex.t);
        glVertex3f(vertex.x, vertex.y, vertex.z);
    }
    void endStrip() { glEnd(); }
};

}  // namespace

CompiledTerrainList compileTerrainList(const HeightField& field, GLuint texture, float x, float y, float z) {
    const TerrainStripLayout layout = terrainStripLayout(field);

    const GLuint list = glGenLists(1);
    glNewList(list, GL_COMPILE);
    glColor3f(1.0f, 1.0f, 1.0f);
    // Recorded in the list: calling it turns colour material on, for fields with both arrays.
    if (layout.colourMaterial) {
        glColorMaterial(GL_FRONT, GL_DIFFUSE);
        glEnable(GL_COLOR_MATERIAL);
    }
    glBindTexture(GL_TEXTURE_2D, texture);
    ListEmitter emitter{layout.hasColours, layout.hasNormals};
    visitTerrainStrips(field, x, y, z, emitter);
    glEndList();
    return CompiledTerrainList{list, layout.triangleCounter};
}

void printTrianglesCreated(int triangleCounter) {
    std::printf("%d triangles created\n", triangleCounter);
    std::fflush(stdout);   // a progress line: seen at once when the output is a pipe or a file
}
