// The vertex-normal rule written out directly from its case table: a case chosen per grid
// point, a triangle normal through Vec3 per triangle, normalised, summed, normalised and turned
// to world space.
#include "support/literal_normals.h"

#include <cstddef>

namespace literal {

std::vector<Vec3> vertexNormals(const HeightField& field) {
    struct Steps {
        int column1, row1, column2, row2;
    };
    static const std::vector<Steps> cases[9] = {
        {{0, 1, 1, 0}},                                   // row 0 and column 0
        {{0, -1, -1, 0}},                                 // last column and last row
        {{1, 0, 0, -1}},                                  // column 0 and last row
        {{-1, 0, 0, 1}},                                  // last column and row 0
        {{-1, 0, 0, 1}, {0, 1, 1, 0}},                    // row 0
        {{1, 0, 0, -1}, {0, 1, 1, 0}},                    // column 0
        {{0, -1, -1, 0}, {1, 0, 0, -1}},                  // last row
        {{0, -1, -1, 0}, {-1, 0, 0, 1}},                  // last column
        {{-1, 0, -1, 1}, {-1, 1, 0, 1}, {0, 1, 1, 1}, {1, 1, 1, 0},
         {1, 0, 1, -1}, {1, -1, 0, -1}, {0, -1, -1, -1}, {-1, -1, -1, 0}},   // every other point
    };
    const int width = field.width, depth = field.depth;
    const int lastColumn = width - 1, lastRow = depth - 1;
    const auto height = [&](int column, int row) { return field.heights[size_t(row) * size_t(width) + size_t(column)]; };
    const auto inside = [&](int column, int row) { return column >= 0 && column < width && row >= 0 && row < depth; };

    std::vector<Vec3> normals(size_t(width) * size_t(depth));
    for (int row = 0; row < depth; ++row) {
        for (int column = 0; column < width; ++column) {
            int choice = 8;
            if (row == 0 && column == 0) choice = 0;
            else if (column == lastColumn && row == lastRow) choice = 1;
            else if (column == 0 && row == lastRow) choice = 2;
            else if (column == lastColumn && row == 0) choice = 3;
            else if (row == 0) choice = 4;
            else if (column == 0) choice = 5;
            else if (row == lastRow) choice = 6;
            else if (column == lastColumn) choice = 7;

            Vec3 sum;
            bool first = true;
            for (const Steps& steps : cases[choice]) {
                const int column1 = column + steps.column1, row1 = row + steps.row1;
                const int column2 = column + steps.column2, row2 = row + steps.row2;
                if (!inside(column1, row1) || !inside(column2, row2)) continue;
                // P1 - P0 and P2 - P0: integer steps converted, height differences in float.
                const float h0 = height(column, row);
                const Vec3 u(float(column1 - column), height(column1, row1) - h0, float(row1 - row));
                const Vec3 v(float(column2 - column), height(column2, row2) - h0, float(row2 - row));
                Vec3 n = cross(u, v);
                n.normalizeByLength();
                if (first) sum = n;
                else sum = sum + n;
                first = false;
            }
            Vec3 normal(0.0f, 1.0f, 0.0f);
            if (!first) {
                normal = sum;
                normal.normalizeByLength();
                normal.z = -normal.z;
            }
            normals[size_t(row) * size_t(width) + size_t(column)] = normal;
        }
    }
    return normals;
}

}  // namespace literal
