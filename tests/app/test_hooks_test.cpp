// The end-to-end tests' clear-colour hook: what it takes, and that anything else leaves the
// default frame alone.
#include "app/test_hooks.h"

#include <gtest/gtest.h>

namespace {

TEST(TestClearColour, TakesThreeChannelsFromZeroToOne) {
    struct Case {
        const char* text;
        bool taken;
        float red, green, blue;
    };
    // Spaces may lead, trail or repeat, but a tab or comma refuses the text. Both ends of the
    // range count as inside, and the nan row catches a range check built only from "below 0 or
    // above 1", which NaN passes.
    const Case cases[] = {
        {"1 0 1", true, 1.0f, 0.0f, 1.0f},
        {"0.25  0.5 0.75 ", true, 0.25f, 0.5f, 0.75f},
        {" 0 0 0", true, 0.0f, 0.0f, 0.0f},
        {nullptr, false, 0, 0, 0},
        {"", false, 0, 0, 0},
        {"1 0", false, 0, 0, 0},
        {"1 0 1 1", false, 0, 0, 0},
        {"1 0 1.5", false, 0, 0, 0},
        {"-0.1 0 1", false, 0, 0, 0},
        {"1,0,1", false, 0, 0, 0},
        {"1 0 x", false, 0, 0, 0},
        {"nan 0 1", false, 0, 0, 0},
        {"1\t0 1", false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const std::optional<ClearColour> colour = parseClearColour(c.text);
        const char* shown = c.text ? c.text : "(null)";
        // Stops the test at the first mismatch, so the dereferences below never meet an empty
        // optional.
        ASSERT_EQ(colour.has_value(), c.taken) << shown;
        if (!c.taken) continue;
        // Exact comparison works because 0.25, 0.5 and 0.75 have exact float values.
        EXPECT_EQ(colour->red, c.red) << shown;
        EXPECT_EQ(colour->green, c.green) << shown;
        EXPECT_EQ(colour->blue, c.blue) << shown;
    }
}

}  // namespace
