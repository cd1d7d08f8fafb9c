// Vertex normals of the height field: the normalised sum of the unit normals of a fixed fan of
// half-cell triangles around each grid point, formed in grid space and stored in world space.
// The points of the first and last rows and columns go through the case table one at a time;
// the interior, where every point has the same eight triangles, runs without branches, four
// columns at a time where SSE2 is available. Both do the same float and double operations in
// the same order, so every normal has the same bits whichever path computed it.
#include "terrain/normals.h"

#include "parallel/worker_pool.h"
#include "terrain/array_allocation.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <functional>
#include <thread>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
constexpr int kInteriorTriangles = 8;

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

// One point through the case table, for the first and last rows and columns.
Vec3 borderNormal(const HeightField& field, int column, int row) {
    const Fan fan = fanFor(column, row, field.width - 1, field.depth - 1);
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
    return normal;
}

// The grid-space cross product u x v of a triangle of the fan, u = (column1, rise1, row1) and
// v = (column2, rise2, row2) with the steps as floats, written as cross() does it (products by
// 0 and 1 included) so the bits are those of triangleNormal.
template <typename Lane, typename Constant, typename Multiply, typename Subtract>
inline void fanCross(const TriangleSteps& steps, Lane rise1, Lane rise2, Lane& x, Lane& y, Lane& z,
                     Constant constant, Multiply multiply, Subtract subtract) {
    const Lane ux = constant(float(steps.column1)), uz = constant(float(steps.row1));
    const Lane vx = constant(float(steps.column2)), vz = constant(float(steps.row2));
    x = subtract(multiply(rise1, vz), multiply(uz, rise2));
    y = subtract(multiply(uz, vx), multiply(ux, vz));
    z = subtract(multiply(ux, rise2), multiply(rise1, vx));
}

// The height rise from the point to each of its eight neighbours, in the order of the interior
// triangles' first corners (the second corner of triangle k is the first of triangle k + 1).
template <typename Lane, typename Load, typename Subtract>
inline void neighbourRises(const float* above, const float* here, const float* below, Lane (&rise)[kInteriorTriangles],
                           Load load, Subtract subtract) {
    const Lane centre = load(here);
    // Row steps of +1 go to the next row of the array, -1 to the previous one.
    const float* rows[3] = {above, here, below};
    for (int k = 0; k < kInteriorTriangles; ++k) {
        const TriangleSteps& steps = kInterior[k];
        rise[k] = subtract(load(rows[steps.row1 + 1] + steps.column1), centre);
    }
}

// One interior point: the same operations as borderNormal's interior case, without its checks.
Vec3 interiorNormal(const float* above, const float* here, const float* below) {
    const auto load = [](const float* p) { return *p; };
    const auto constant = [](float value) { return value; };
    const auto multiply = [](float a, float b) { return a * b; };
    const auto subtract = [](float a, float b) { return a - b; };
    float rise[kInteriorTriangles];
    neighbourRises(above, here, below, rise, load, subtract);
    Vec3 sum;
    for (int k = 0; k < kInteriorTriangles; ++k) {
        Vec3 unit;
        fanCross(kInterior[k], rise[k], rise[(k + 1) % kInteriorTriangles], unit.x, unit.y, unit.z, constant, multiply,
                 subtract);
        unit.normalizeByLength();
        if (k == 0) sum = unit;
        else sum += unit;
    }
    sum.normalizeByLength();
    sum.z = -sum.z;
    return sum;
}

#if defined(__SSE2__)

// (float)((double)value / length) in each of four lanes, the lengths as two pairs of doubles.
inline __m128 divideInDouble(__m128 value, __m128d lengthLow, __m128d lengthHigh) {
    const __m128d low = _mm_div_pd(_mm_cvtps_pd(value), lengthLow);
    const __m128d high = _mm_div_pd(_mm_cvtps_pd(_mm_movehl_ps(value, value)), lengthHigh);
    return _mm_movelh_ps(_mm_cvtpd_ps(low), _mm_cvtpd_ps(high));
}

// Vec3::normalizeByLength in each of four lanes.
inline void normalizeByLengthFour(__m128& x, __m128& y, __m128& z) {
    const __m128 sumOfSquares = _mm_add_ps(_mm_add_ps(_mm_mul_ps(x, x), _mm_mul_ps(y, y)), _mm_mul_ps(z, z));
    const __m128d lengthLow = _mm_sqrt_pd(_mm_cvtps_pd(sumOfSquares));
    const __m128d lengthHigh = _mm_sqrt_pd(_mm_cvtps_pd(_mm_movehl_ps(sumOfSquares, sumOfSquares)));
    x = divideInDouble(x, lengthLow, lengthHigh);
    y = divideInDouble(y, lengthLow, lengthHigh);
    z = divideInDouble(z, lengthLow, lengthHigh);
}

// Four neighbouring interior points, columns c .. c + 3 (the pointers at column c).
inline void interiorNormalsFour(const float* above, const float* here, const float* below, Vec3* out) {
    const auto load = [](const float* p) { return _mm_loadu_ps(p); };
    const auto constant = [](float value) { return _mm_set1_ps(value); };
    const auto multiply = [](__m128 a, __m128 b) { return _mm_mul_ps(a, b); };
    const auto subtract = [](__m128 a, __m128 b) { return _mm_sub_ps(a, b); };
    __m128 rise[kInteriorTriangles];
    neighbourRises(above, here, below, rise, load, subtract);
    __m128 sumX = _mm_setzero_ps(), sumY = _mm_setzero_ps(), sumZ = _mm_setzero_ps();
    for (int k = 0; k < kInteriorTriangles; ++k) {
        __m128 x, y, z;
        fanCross(kInterior[k], rise[k], rise[(k + 1) % kInteriorTriangles], x, y, z, constant, multiply, subtract);
        normalizeByLengthFour(x, y, z);
        if (k == 0) {
            sumX = x;
            sumY = y;
            sumZ = z;
        } else {
            sumX = _mm_add_ps(sumX, x);
            sumY = _mm_add_ps(sumY, y);
            sumZ = _mm_add_ps(sumZ, z);
        }
    }
    normalizeByLengthFour(sumX, sumY, sumZ);
    sumZ = _mm_xor_ps(sumZ, _mm_set1_ps(-0.0f));   // world z runs against the row index
    alignas(16) float x[4], y[4], z[4];
    _mm_store_ps(x, sumX);
    _mm_store_ps(y, sumY);
    _mm_store_ps(z, sumZ);
    for (int lane = 0; lane < 4; ++lane) out[lane] = Vec3(x[lane], y[lane], z[lane]);
}

#endif  // __SSE2__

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

Vec3 vertexNormalAt(const HeightField& field, int column, int row) {
    const int width = field.width;
    if (row == 0 || row == field.depth - 1 || width < 3 || column == 0 || column == width - 1)
        return borderNormal(field, column, row);
    const float* here = field.heights.data() + size_t(row) * size_t(width) + size_t(column);
    return interiorNormal(here - width, here, here + width);
}

bool vertexNormalsComputable(const HeightField& field) {
    if (!field.hasNormals() || field.width <= 0 || field.depth <= 0) return false;
    const size_t count = size_t(field.width) * size_t(field.depth);
    return field.heights.size() == count && field.normals.size() == count;
}

void computeVertexNormalRows(HeightField& field, int firstRow, int endRow) {
    if (!vertexNormalsComputable(field)) return;
    if (firstRow < 0) firstRow = 0;
    if (endRow > field.depth) endRow = field.depth;
    const int width = field.width;
    const size_t stride = size_t(width);
    for (int row = firstRow; row < endRow; ++row) {
        Vec3* out = field.normals.data() + size_t(row) * stride;
        if (row == 0 || row == field.depth - 1 || width < 3) {
            for (int column = 0; column < width; ++column) out[column] = borderNormal(field, column, row);
            continue;
        }
        const float* here = field.heights.data() + size_t(row) * stride;
        const float* above = here - stride;
        const float* below = here + stride;
        out[0] = borderNormal(field, 0, row);
        int column = 1;
        const int lastColumn = width - 1;
#if defined(__SSE2__)
        for (; column + 4 <= lastColumn; column += 4)
            interiorNormalsFour(above + column, here + column, below + column, out + column);
#endif
        for (; column < lastColumn; ++column)
            out[column] = interiorNormal(above + column, here + column, below + column);
        out[lastColumn] = borderNormal(field, lastColumn, row);
    }
}

void computeVertexNormals(HeightField& field, unsigned threadCount) {
    if (!vertexNormalsComputable(field)) return;
    // Below a few thousand samples waking the pool costs more than it saves.
    constexpr size_t kSamplesPerThread = 8192;
    constexpr int kRowsPerClaim = 4;
    const size_t samples = size_t(field.width) * size_t(field.depth);
    unsigned workers = threadCount != 0 ? threadCount : std::thread::hardware_concurrency();
    workers = unsigned(std::min<size_t>(std::max(workers, 1u), std::max<size_t>(samples / kSamplesPerThread, 1)));
    if (workers <= 1) {
        computeVertexNormalRows(field, 0, field.depth);
        return;
    }
    // Rows are claimed a few at a time by whichever call is free, so however many calls the pool
    // makes, every row is filled once; a row's normals depend only on the heights.
    std::atomic<int> nextRow{0};
    const std::function<void(unsigned)> work = [&](unsigned) {
        for (;;) {
            const int first = nextRow.fetch_add(kRowsPerClaim, std::memory_order_relaxed);
            if (first >= field.depth) return;
            computeVertexNormalRows(field, first, std::min(first + kRowsPerClaim, field.depth));
        }
    };
    WorkerPool::shared().run(workers, work);
}

bool makeVertexNormals(HeightField& field, unsigned threadCount) {
    if (!field.loaded()) return true;
    if (!allocateArray(field.normals, size_t(field.width) * size_t(field.depth))) {
        std::vector<Vec3>().swap(field.normals);
        return false;
    }
    computeVertexNormals(field, threadCount);
    return true;
}
