// Vec3: the cross product's component order and the two normalisations, which differ in their
// last bit for some vectors and are each relied on bit for bit.
#include "math/vec3.h"

#include <gtest/gtest.h>

namespace {

TEST(Vec3, CrossDotAndSum) {
    const Vec3 n = cross(Vec3(0.0f, 2.0f, 1.0f), Vec3(1.0f, 1.0f, 0.0f));
    EXPECT_EQ(n.x, -1.0f);
    EXPECT_EQ(n.y, 1.0f);
    EXPECT_EQ(n.z, -2.0f);
    EXPECT_EQ(dot(Vec3(1.0f, 2.0f, 3.0f), Vec3(4.0f, -5.0f, 6.0f)), 12.0f);
    Vec3 sum(1.0f, 2.0f, 3.0f);
    sum += Vec3(0.5f, -2.0f, 1.0f);
    EXPECT_EQ(sum.x, 1.5f);
    EXPECT_EQ(sum.y, 0.0f);
    EXPECT_EQ(sum.z, 4.0f);
}

TEST(Vec3, NormalisationsRoundDifferently) {
    // Length sqrt 14: dividing in double gives x = 0x1.9a8366p-1, multiplying by the float
    // reciprocal gives 0x1.9a8364p-1.
    Vec3 byLength(3.0f, 1.0f, 2.0f);
    byLength.normalizeByLength();
    EXPECT_EQ(byLength.x, 0x1.9a8366p-1f);
    EXPECT_EQ(byLength.y, 0x1.11aceep-2f);

    Vec3 byReciprocal(3.0f, 1.0f, 2.0f);
    byReciprocal.normalizeByReciprocal();
    EXPECT_EQ(byReciprocal.x, 0x1.9a8364p-1f);

    Vec3 axis(0.0f, 5.0f, 0.0f);
    axis.normalizeByLength();
    EXPECT_EQ(axis.y, 1.0f);
    EXPECT_EQ(axis.x, 0.0f);
}

}  // namespace
