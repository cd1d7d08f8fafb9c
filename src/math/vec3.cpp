// Vec3 arithmetic: float steps, double only for the square roots and the length divisions.
#include "math/vec3.h"

#include <cmath>

Vec3 Vec3::operator+(const Vec3& other) const { return Vec3(x + other.x, y + other.y, z + other.z); }

Vec3& Vec3::operator+=(const Vec3& other) {
    x += other.x;
    y += other.y;
    z += other.z;
    return *this;
}

void Vec3::normalizeByLength() {
    const float sumOfSquares = x * x + y * y + z * z;
    const double length = std::sqrt(static_cast<double>(sumOfSquares));
    x = static_cast<float>(x / length);
    y = static_cast<float>(y / length);
    z = static_cast<float>(z / length);
}

void Vec3::normalizeByReciprocal() {
    const float sumOfSquares = x * x + y * y + z * z;
    const float reciprocal = static_cast<float>(1.0 / std::sqrt(static_cast<double>(sumOfSquares)));
    x = x * reciprocal;
    y = y * reciprocal;
    z = z * reciprocal;
}

float dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

Vec3 cross(const Vec3& a, const Vec3& b) {
    return Vec3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
