// Where the elevation data module is looked for: only beside the executable and in the installed
// lib/ folder next to its bin/, whatever the working directory; and the module the tests' own
// executable finds (the build tree's, beside it) exports the entry point.
#include "terrain/elevation_module_loader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(ElevationModuleLoader, CandidatesFollowTheExecutablesFolderOnly) {
    const struct {
        const char* executable;
        std::vector<std::string> candidates;
    } cases[] = {
        {"/usr/bin/terrain-viewer",
         {"/usr/bin/heightmapped-terrain-gdal.so", "/usr/bin/../lib/heightmapped-terrain/heightmapped-terrain-gdal.so"}},
        {"/terrain-texgen", {"/heightmapped-terrain-gdal.so", "/../lib/heightmapped-terrain/heightmapped-terrain-gdal.so"}},
        // No folder: the executable was not found, so nothing is looked for (not the working directory).
        {"terrain-viewer", {}},
        {"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.executable);
        EXPECT_EQ(elevationModuleCandidates(c.executable), c.candidates);
    }
}

TEST(ElevationModuleLoader, TheBuildTreesModuleLoadsOnceWithItsEntryPoint) {
    const ElevationModule& module = elevationModule();
    ASSERT_NE(module.read, nullptr) << module.failure;
    EXPECT_EQ(module.failure, "");
    EXPECT_EQ(&elevationModule(), &module);
}
