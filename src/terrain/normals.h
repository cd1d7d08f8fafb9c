// Per-vertex normals of the height field, stored in world space (third component negated,
// since world z runs against the row index).
#pragma once

#include "math/vec3.h"
#include "terrain/height_field.h"

// Unnormalised normal, in grid space (x = column, y = height, z = row), of the triangle of the
// three grid points: (P1 - P0) x (P2 - P0), each step in float.
Vec3 triangleNormal(const HeightField& field, int column0, int row0, int column1, int row1, int column2,
                    int row2);

// The normal computeVertexNormals stores for the grid point (column, row), from the heights alone
// (the field needs no normals array): the same bits, whichever of its paths fills that point.
// column and row must lie in the grid.
Vec3 vertexNormalAt(const HeightField& field, int column, int row);

// Whether the field has a normals array to fill: a normals array and heights, both of
// width x depth entries.
bool vertexNormalsComputable(const HeightField& field);

// Fills the normals of rows firstRow .. endRow - 1 (clamped to the grid) from the current heights;
// does nothing when the field has no normals. Each row depends only on the heights, so rows can
// be filled by several threads at once, each with its own range.
void computeVertexNormalRows(HeightField& field, int firstRow, int endRow);

// Fills field.normals from the current heights; does nothing when the field has no normals.
// Large fields are shared out over threadCount threads of the worker pool (0: all hardware
// threads); the normals do not depend on the count.
void computeVertexNormals(HeightField& field, unsigned threadCount = 0);

// The derivation step after a load and any rescale: allocates the field's width x depth normals
// and fills them (computeVertexNormals). Returns false, the field then without normals, when their
// memory cannot be had; a field with no heights is left alone (true).
bool makeVertexNormals(HeightField& field, unsigned threadCount = 0);
