// Compiles the terrain mesh into an OpenGL display list: a thin replay of buildTerrainMesh.
#include "terrain/terrain_list.h"

#include "terrain/terrain_mesh.h"

#include <cstddef>
#include <cstdio>

GLuint buildTerrainList(const HeightField& field, GLuint texture, float x, float y, float z) {
    const TerrainMesh mesh = buildTerrainMesh(field, x, y, z);

    const GLuint list = glGenLists(1);
    glNewList(list, GL_COMPILE);
    glColor3f(1.0f, 1.0f, 1.0f);
    // Recorded in the list: calling it turns colour material on, for fields with both arrays.
    if (mesh.colourMaterial) {
        glColorMaterial(GL_FRONT, GL_DIFFUSE);
        glEnable(GL_COLOR_MATERIAL);
    }
    glBindTexture(GL_TEXTURE_2D, texture);

    const size_t perStrip = size_t(mesh.verticesPerStrip);
    for (int strip = 0; strip < mesh.stripCount; ++strip) {
        glBegin(GL_TRIANGLE_STRIP);
        for (size_t k = 0; k < perStrip; ++k) {
            const TerrainVertex& vertex = mesh.vertices[size_t(strip) * perStrip + k];
            if (mesh.hasColours) glColor3f(vertex.red, vertex.green, vertex.blue);
            if (mesh.hasNormals) glNormal3f(vertex.normal.x, vertex.normal.y, vertex.normal.z);
            glTexCoord2f(vertex.s, vertex.t);
            glVertex3f(vertex.x, vertex.y, vertex.z);
        }
        glEnd();
    }
    glEndList();

    std::printf("%d triangles created\n", mesh.triangleCounter);
    std::fflush(stdout);   // a progress line: seen at once when the output is a pipe or a file
    return list;
}
