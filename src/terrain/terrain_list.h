// The GL side of the terrain: the mesh compiled into a display list.
#pragma once

#include "terrain/height_field.h"

#include <GL/gl.h>

// Compiles the field's mesh, shifted by (x, y, z), into a new display list that binds texture,
// prints "%d triangles created\n" and returns the list name. Needs a current GL context.
GLuint buildTerrainList(const HeightField& field, GLuint texture, float x, float y, float z);

// A compiled terrain list and the figure buildTerrainList prints for it.
struct CompiledTerrainList {
    GLuint list = 0;
    int triangleCounter = 0;
};

// buildTerrainList without the printed line, for a caller that prints it later
// (printTrianglesCreated) so that other work's lines come first, as they would have.
CompiledTerrainList compileTerrainList(const HeightField& field, GLuint texture, float x, float y, float z);

// Prints "%d triangles created\n" to standard output.
void printTrianglesCreated(int triangleCounter);
