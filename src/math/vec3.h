// Three-component vector of 32-bit floats, used for normals and light directions.
// Every operation rounds to float after each step, in the order written; callers rely on that
// for bit-exact results. All inline, so the per-sample loops of the normals and the texture
// synthesis pay no call per operation.
#pragma once

#include <cmath>

struct Vec3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    Vec3() = default;
    constexpr Vec3(float x, float y, float z) : x(x), y(y), z(z) {}

    // Component-wise sum.
    Vec3 operator+(const Vec3& other) const { return Vec3(x + other.x, y + other.y, z + other.z); }
    Vec3& operator+=(const Vec3& other) {
        x += other.x;
        y += other.y;
        z += other.z;
        return *this;
    }

    // Divides each component by the length, the length and the quotients taken in double
    // precision and stored back as floats. The squares are summed in float. No zero guard.
    void normalizeByLength() {
        const float sumOfSquares = x * x + y * y + z * z;
        const double length = std::sqrt(static_cast<double>(sumOfSquares));
        x = static_cast<float>(x / length);
        y = static_cast<float>(y / length);
        z = static_cast<float>(z / length);
    }

    // Multiplies each component by r = (float)(1 / sqrt((double)(x*x + y*y + z*z))), the squares
    // summed in float. No zero guard.
    void normalizeByReciprocal() {
        const float sumOfSquares = x * x + y * y + z * z;
        const float reciprocal = static_cast<float>(1.0 / std::sqrt(static_cast<double>(sumOfSquares)));
        x = x * reciprocal;
        y = y * reciprocal;
        z = z * reciprocal;
    }
};

// a.x*b.x + a.y*b.y + a.z*b.z, in float, summed left to right.
inline float dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// a x b = (a.y*b.z - a.z*b.y, a.z*b.x - a.x*b.z, a.x*b.y - a.y*b.x), in float.
inline Vec3 cross(const Vec3& a, const Vec3& b) {
    return Vec3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
