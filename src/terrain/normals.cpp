// Vertex normals of the height field: the normalised sum of the unit normals of a fixed fan of
// half-cell triangles around each grid point, formed in grid space and stored in world space.
#include "terrain/normals.h"

#include <cstddef>

namespace {

// A triangle around a grid point, as the column and row steps from it to P1 and to P2.
struct TriangleSteps {
    int column1, row1, column2, row2;
};

// The fans, wound so that every triangle's grid-space normal has y = +1 before normalisation.
// Corners use one triangle, edges two, the interior eight around all neighbours.
constexpr TriangleSteps kFirstRowFirstColumn[] = {{0, 1, 1, 0}};
constexpr TriangleSteps kLastRowLastColumn[] = {{0, -1, -1, 0}};
constexpr TriangleSteps kLastRowFirstColumn[] = {{1, 0, 0, -1}};
constexpr TriangleSteps kFirstRowLastColumn[] = {{-1, 0, 0, 1}};
constexpr TriangleSteps kFirstRow[] = {{-1, 0, 0, 1}, {0, 1, 1, 0}};
constexpr TriangleSteps kFirstColumn[] = {{1, 0, 0, -1}, {0, 1, 1, 0}};
constexpr TriangleSteps kLastRow[] = {{0, -1, -1, 0}, {1, 0, 0, -1}};
constexpr TriangleSteps kLastColumn[] = {{0, -1, -1, 0}, {-1, 0, 0, 1}};
constexpr TriangleSteps kInterior[] = {{-1, 0, -1, 1}, {-1, 1, 0, 1}, {0, 1, 1, 1}, {1, 1, 1, 0},
                                       {1, 0, 1, -1}, {1, -1, 0, -1}, {0, -1, -1, -1}, {-1, -1, -1, 0}};

struct Fan {
    const TriangleSteps* triangles;
    int count;
};

template <int N>
constexpr Fan fanOf(const TriangleSteps (&triangles)[N]) {
    return Fan{triangles, N};
}

// The first case that fits the grid point, in this order: the four corners, the four edges, the
// interior. A grid of one row or one column matches a corner or edge case whose steps leave the
// grid; the caller drops those triangles.
Fan fanFor(int column, int row, int lastColumn, int lastRow) {
    if (row == 0 && column == 0) return fanOf(kFirstRowFirstColumn);
    if (column == lastColumn && row == lastRow) return fanOf(kLastRowLastColumn);
    if (column == 0 && row == lastRow) return fanOf(kLastRowFirstColumn);
    if (column == lastColumn && row == 0) return fanOf(kFirstRowLastColumn);
    if (row == 0) return fanOf(kFirstRow);
    if (column == 0) return fanOf(kFirstColumn);
    if (row == lastRow) return fanOf(kLastRow);
    if (column == lastColumn) return fanOf(kLastColumn);
    return fanOf(kInterior);
}

bool inGrid(const HeightField& field, int column, int row) {
    return column >= 0 && column < field.width && row >= 0 && row < field.depth;
}

}  // namespace

Vec3 triangleNormal(const HeightField& field, int column0, int row0, int column1, int row1, int column2,
                    int row2) {
    const size_t width = size_t(field.width);
    const float height0 = field.heights[size_t(row0) * width + size_t(column0)];
    const float height1 = field.heights[size_t(row1) * width + size_t(column1)];
    const float height2 = field.heights[size_t(row2) * width + size_t(column2)];
    const Vec3 u(static_cast<float>(column1 - column0), height1 - height0, static_cast<float>(row1 - row0));
    const Vec3 v(static_cast<float>(column2 - column0), height2 - height0, static_cast<float>(row2 - row0));
    return cross(u, v);
}

void computeVertexNormals(HeightField& field) {
    if (!field.hasNormals() || field.width <= 0 || field.depth <= 0) return;
    const size_t count = size_t(field.width) * size_t(field.depth);
    if (field.heights.size() != count || field.normals.size() != count) return;

    const int lastColumn = field.width - 1;
    const int lastRow = field.depth - 1;
    for (int row = 0; row < field.depth; ++row) {
        for (int column = 0; column < field.width; ++column) {
            const Fan fan = fanFor(column, row, lastColumn, lastRow);
            Vec3 sum;
            bool anyTriangle = false;
            for (int k = 0; k < fan.count; ++k) {
                const TriangleSteps& steps = fan.triangles[k];
                const int column1 = column + steps.column1, row1 = row + steps.row1;
                const int column2 = column + steps.column2, row2 = row + steps.row2;
                // Only grids of one row or one column have triangles with a corner outside.
                if (!inGrid(field, column1, row1) || !inGrid(field, column2, row2)) continue;
                Vec3 unit = triangleNormal(field, column, row, column1, row1, column2, row2);
                unit.normalizeByLength();
                if (anyTriangle) {
                    sum += unit;
                } else {
                    sum = unit;
                    anyTriangle = true;
                }
            }
            Vec3 normal(0.0f, 1.0f, 0.0f);  // a point that belongs to no triangle faces straight up
            if (anyTriangle) {
                normal = sum;
                normal.normalizeByLength();
                // Grid z is the row index, world z runs the other way.
                normal.z = -normal.z;
            }
            field.normals[size_t(row) * size_t(field.width) + size_t(column)] = normal;
        }
    }
}
