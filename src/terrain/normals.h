// Per-vertex normals of the height field, stored in world space (third component negated,
// since world z runs against the row index).
#pragma once

#include "math/vec3.h"
#include "terrain/height_field.h"

// Unnormalised normal, in grid space (x = column, y = height, z = row), of the triangle of the
// three grid points: (P1 - P0) x (P2 - P0), each step in float.
Vec3 triangleNormal(const HeightField& field, int column0, int row0, int column1, int row1, int column2,
                    int row2);

// Fills field.normals from the current heights; does nothing when the field has no normals.
void computeVertexNormals(HeightField& field);
