// The GL side of the terrain: the mesh compiled into a display list.
#pragma once

#include "terrain/height_field.h"

#include <GL/gl.h>

// A compiled terrain list and its triangle figure, the one printed as "%d triangles created".
struct CompiledTerrainList {
    GLuint list = 0;
    int triangleCounter = 0;
};

// Compiles the field's mesh, shifted by (x, y, z), into a new display list that binds texture,
// and returns the list name with its figure. Prints nothing: the caller prints the figure
// (printTrianglesCreated) once other work's lines are out. Needs a current GL context.
CompiledTerrainList compileTerrainList(const HeightField& field, GLuint texture, float x, float y, float z);

// Prints "%d triangles created\n" to standard output.
void printTrianglesCreated(int triangleCounter);
