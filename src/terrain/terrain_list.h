// The GL side of the terrain: the mesh compiled into a display list.
#pragma once

#include "terrain/height_field.h"

#include <GL/gl.h>

// Compiles the field's mesh, shifted by (x, y, z), into a new display list that binds texture,
// prints "%d triangles created\n" and returns the list name. Needs a current GL context.
GLuint buildTerrainList(const HeightField& field, GLuint texture, float x, float y, float z);
