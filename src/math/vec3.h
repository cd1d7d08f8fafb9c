// Three-component vector of 32-bit floats, used for normals and light directions.
// Every operation rounds to float after each step, in the order written; callers rely on that
// for bit-exact results.
#pragma once

struct Vec3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    Vec3() = default;
    constexpr Vec3(float x, float y, float z) : x(x), y(y), z(z) {}

    // Component-wise sum.
    Vec3 operator+(const Vec3& other) const;
    Vec3& operator+=(const Vec3& other);

    // Divides each component by the length, the length and the quotients taken in double
    // precision and stored back as floats. The squares are summed in float. No zero guard.
    void normalizeByLength();

    // Multiplies each component by r = (float)(1 / sqrt((double)(x*x + y*y + z*z))), the squares
    // summed in float. No zero guard.
    void normalizeByReciprocal();
};

// a.x*b.x + a.y*b.y + a.z*b.z, in float, summed left to right.
float dot(const Vec3& a, const Vec3& b);

// a x b = (a.y*b.z - a.z*b.y, a.z*b.x - a.x*b.z, a.x*b.y - a.y*b.x), in float.
Vec3 cross(const Vec3& a, const Vec3& b);
