// The parts of a -geometry value that the toolkit takes, and so the viewer leaves alone.
#include "app/window_geometry.h"

#include <gtest/gtest.h>

namespace {

TEST(WindowGeometry, PartsTheToolkitTakes) {
    struct Case {
        const char* geometry;
        bool size, position;
    };
    const Case cases[] = {
        {"", false, false},
        {"1800x500+0+0", true, true},
        {"=800X600-10-20", true, true},
        {"800x600", true, false},
        {"+30+40", false, true},
        {"-0-0", false, true},
        // Half a part is no part: the toolkit needs both numbers of each.
        {"800", false, false},
        {"x600", false, false},
        {"800x600+5", true, false},
        // Anything left over, or an 'x' with no number after it, voids the whole value.
        {"800x600+0+0junk", false, false},
        {"800x", false, false},
        {"800x600 ", false, false},
        {"big", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.geometry);
        const WindowGeometryParts parts = windowGeometryParts(c.geometry);
        EXPECT_EQ(parts.size, c.size);
        EXPECT_EQ(parts.position, c.position);
    }
}

}  // namespace
