// The frame's view frustum computed without GL: the matrices gluPerspective and gluLookAt
// build, the six clip planes of their product, and the test of an axis-aligned box against them.
// Everything is in double precision; nothing here calls or links GL.
#pragma once

// A 4 x 4 matrix in OpenGL's column-major order: the element of row r and column c is at
// m[c * 4 + r]. The identity when default-constructed.
struct Matrix4 {
    double m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    double at(int row, int column) const { return m[column * 4 + row]; }
};

// The matrix gluPerspective multiplies in: fieldOfViewY in degrees, aspect = width / height,
// near and far distances along the view axis. Like gluPerspective, a zero aspect, a zero field
// of view or equal near and far planes give the identity (gluPerspective then changes nothing).
Matrix4 perspectiveMatrix(double fieldOfViewY, double aspect, double nearPlane, double farPlane);

// The matrix gluLookAt multiplies in: eye, the point looked at, and the up vector.
Matrix4 lookAtMatrix(double eyeX, double eyeY, double eyeZ, double targetX, double targetY, double targetZ, double upX,
                     double upY, double upZ);

// a x b, the matrix that applies b first.
Matrix4 multiplyMatrices(const Matrix4& a, const Matrix4& b);

// The points p with a p.x + b p.y + c p.z + d >= 0 are on the inner side. (a, b, c) has length 1,
// so the left-hand side is the signed distance in world units; a degenerate plane is all zeros.
struct Plane {
    double a = 0, b = 0, c = 0, d = 0;
};

// A box in world units, min <= max on each axis.
struct AxisAlignedBox {
    float minX = 0, minY = 0, minZ = 0;
    float maxX = 0, maxY = 0, maxZ = 0;
};

enum class BoxVisibility { Outside, Straddling, Inside };

// Planes in the order left, right, bottom, top, near, far.
struct Frustum {
    Plane planes[6];
};

// The frustum of a projection x view matrix (clip coordinates from world coordinates).
// A degenerate view (up along the view direction, or the eye on the target) leaves all-zero
// planes, which reject nothing: the test then errs towards drawing.
Frustum frustumFromMatrix(const Matrix4& projectionTimesView);

// The parameters of the frame's gluPerspective and gluLookAt calls.
struct ViewParameters {
    double eyeX = 0, eyeY = 0, eyeZ = 0;
    double targetX = 0, targetY = 0, targetZ = -1;
    double upX = 0, upY = 1, upZ = 0;
    double fieldOfViewY = 45.0;   // degrees
    double aspect = 640.0 / 480.0;
    double nearPlane = 0.1;
    double farPlane = 1000.0;
};

Frustum viewFrustum(const ViewParameters& view);

// Where the box lies. A box is Outside only when it is beyond one plane by more than
// kFrustumMargin, so GL's single-precision transform cannot draw a pixel of something that was
// culled; Inside when it is within all six planes.
constexpr double kFrustumMargin = 0.01;   // world units
BoxVisibility classifyBox(const Frustum& frustum, const AxisAlignedBox& box);
