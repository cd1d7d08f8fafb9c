// Vec3 is header-only; what is checked here is its layout, which the normals pass relies on when
// it writes a row of normals as packed x, y, z floats.
#include "math/vec3.h"

#include <type_traits>

static_assert(sizeof(Vec3) == 3 * sizeof(float), "Vec3 is three packed floats");
static_assert(std::is_standard_layout<Vec3>::value, "Vec3 is x, y, z in this order");
