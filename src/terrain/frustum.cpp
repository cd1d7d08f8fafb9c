// View frustum: the GLU matrices rebuilt in double precision, plane extraction from their product
// (each plane a sum or difference of clip-matrix rows) and the box test.
#include "terrain/frustum.h"

#include "math/angles.h"

#include <cmath>

namespace {

void normalize(double v[3]) {
    const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // gluLookAt leaves a zero vector as it is.
    if (length == 0.0) return;
    v[0] /= length;
    v[1] /= length;
    v[2] /= length;
}

void cross(const double a[3], const double b[3], double out[3]) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

// Row r of the clip matrix plus sign times row 3, scaled to a unit normal.
Plane planeOf(const Matrix4& clip, int row, double sign) {
    Plane plane;
    plane.a = clip.at(3, 0) + sign * clip.at(row, 0);
    plane.b = clip.at(3, 1) + sign * clip.at(row, 1);
    plane.c = clip.at(3, 2) + sign * clip.at(row, 2);
    plane.d = clip.at(3, 3) + sign * clip.at(row, 3);
    const double length = std::sqrt(plane.a * plane.a + plane.b * plane.b + plane.c * plane.c);
    if (length == 0.0) return Plane();
    plane.a /= length;
    plane.b /= length;
    plane.c /= length;
    plane.d /= length;
    return plane;
}

}  // namespace

Matrix4 perspectiveMatrix(double fieldOfViewY, double aspect, double nearPlane, double farPlane) {
    Matrix4 result;
    const double radians = fieldOfViewY / 2.0 * kPi / 180.0;
    const double deltaZ = farPlane - nearPlane;
    const double sine = std::sin(radians);
    if (deltaZ == 0.0 || sine == 0.0 || aspect == 0.0) return result;
    const double cotangent = std::cos(radians) / sine;
    result.m[0] = cotangent / aspect;
    result.m[5] = cotangent;
    result.m[10] = -(farPlane + nearPlane) / deltaZ;
    result.m[11] = -1.0;
    result.m[14] = -2.0 * nearPlane * farPlane / deltaZ;
    result.m[15] = 0.0;
    return result;
}

Matrix4 lookAtMatrix(double eyeX, double eyeY, double eyeZ, double targetX, double targetY, double targetZ, double upX,
                     double upY, double upZ) {
    double forward[3] = {targetX - eyeX, targetY - eyeY, targetZ - eyeZ};
    double up[3] = {upX, upY, upZ};
    double side[3];
    normalize(forward);
    cross(forward, up, side);
    normalize(side);
    cross(side, forward, up);

    // Rows side, up and -forward, then the eye moved to the origin.
    Matrix4 rotation;
    for (int column = 0; column < 3; ++column) {
        rotation.m[column * 4 + 0] = side[column];
        rotation.m[column * 4 + 1] = up[column];
        rotation.m[column * 4 + 2] = -forward[column];
    }
    Matrix4 translation;
    translation.m[12] = -eyeX;
    translation.m[13] = -eyeY;
    translation.m[14] = -eyeZ;
    return multiplyMatrices(rotation, translation);
}

Matrix4 multiplyMatrices(const Matrix4& a, const Matrix4& b) {
    Matrix4 result;
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k) sum += a.at(row, k) * b.at(k, column);
            result.m[column * 4 + row] = sum;
        }
    }
    return result;
}

Frustum frustumFromMatrix(const Matrix4& projectionTimesView) {
    // A point is inside the clip volume when -w <= x, y, z <= w: w + x >= 0 is the left plane,
    // w - x >= 0 the right one, and so on for y and z.
    Frustum frustum;
    frustum.planes[0] = planeOf(projectionTimesView, 0, 1.0);
    frustum.planes[1] = planeOf(projectionTimesView, 0, -1.0);
    frustum.planes[2] = planeOf(projectionTimesView, 1, 1.0);
    frustum.planes[3] = planeOf(projectionTimesView, 1, -1.0);
    frustum.planes[4] = planeOf(projectionTimesView, 2, 1.0);
    frustum.planes[5] = planeOf(projectionTimesView, 2, -1.0);
    return frustum;
}

Frustum viewFrustum(const ViewParameters& view) {
    const Matrix4 projection = perspectiveMatrix(view.fieldOfViewY, view.aspect, view.nearPlane, view.farPlane);
    const Matrix4 modelView = lookAtMatrix(view.eyeX, view.eyeY, view.eyeZ, view.targetX, view.targetY, view.targetZ,
                                           view.upX, view.upY, view.upZ);
    return frustumFromMatrix(multiplyMatrices(projection, modelView));
}

BoxVisibility classifyBox(const Frustum& frustum, const AxisAlignedBox& box) {
    bool inside = true;
    for (const Plane& plane : frustum.planes) {
        // The box corner furthest along the plane's normal, and the one furthest against it.
        const double farX = plane.a >= 0 ? box.maxX : box.minX;
        const double farY = plane.b >= 0 ? box.maxY : box.minY;
        const double farZ = plane.c >= 0 ? box.maxZ : box.minZ;
        const double nearX = plane.a >= 0 ? box.minX : box.maxX;
        const double nearY = plane.b >= 0 ? box.minY : box.maxY;
        const double nearZ = plane.c >= 0 ? box.minZ : box.maxZ;
        if (plane.a * farX + plane.b * farY + plane.c * farZ + plane.d < -kFrustumMargin) return BoxVisibility::Outside;
        if (plane.a * nearX + plane.b * nearY + plane.c * nearZ + plane.d < 0.0) inside = false;
    }
    return inside ? BoxVisibility::Inside : BoxVisibility::Straddling;
}
