// The vertex-normal rule written out directly, case table and all: the yardstick the fast
// normals pass must match bit for bit in the tests, and the baseline of its benchmark.
#pragma once

#include "math/vec3.h"
#include "terrain/height_field.h"

#include <vector>

namespace literal {

// The normals of every grid point, index row x width + column. Triangles with a corner outside
// the grid (grids of one row or one column) are dropped, and a point left with none faces
// straight up.
std::vector<Vec3> vertexNormals(const HeightField& field);

}  // namespace literal
