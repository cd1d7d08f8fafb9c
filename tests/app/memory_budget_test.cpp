// The memory check before the window: the need per rasteriser thread, the comparison with the
// address-space limit and the available memory, and the /proc figures it reads.
#include "app/memory_budget.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr uint64_t kMiB = uint64_t(1) << 20;
constexpr uint64_t kGiB = uint64_t(1) << 30;

TEST(MemoryBudget, TheDriversShareGrowsWithItsThreads) {
    const MemoryNeed one = sceneMemoryStillNeeded(1);
    const MemoryNeed fifteen = sceneMemoryStillNeeded(15);
    EXPECT_EQ(fifteen.addressSpace - one.addressSpace, 14 * kDriverAddressSpacePerThread);
    EXPECT_EQ(fifteen.resident, one.resident);
    // Measured on 15 threads: the window and its context took 2844 MiB beyond what was mapped.
    EXPECT_GE(fifteen.addressSpace, 2844 * kMiB);
    EXPECT_LE(fifteen.addressSpace, 2844 * kMiB + 128 * kMiB);
    // A named map's page makers add their threads' share.
    const MemoryNeed paged = sceneMemoryStillNeeded(15, SceneStillToMake{0, false, 0, true});
    EXPECT_EQ(paged.addressSpace - fifteen.addressSpace, kTexturePageMakerThreads * kPageMakerAddressSpacePerThread);
    EXPECT_GT(paged.resident, fifteen.resident);
}

// The arrays still to come add to both figures alike: twelve bytes a sample of normals, and the
// caches' bounds.
TEST(MemoryBudget, CountsTheArraysStillToMake) {
    const uint64_t largestNamedMap = uint64_t(1) << 28;
    struct Case {
        const char* name;
        SceneStillToMake toMake;
        uint64_t extra;
    };
    const Case cases[] = {
        {"all made", {largestNamedMap, false, 0}, 0},
        {"whole-field normals", {largestNamedMap, true, 0}, 3 * kGiB},
        {"the caches' bounds", {largestNamedMap, false, 512 * kMiB}, 512 * kMiB},
        {"both", {largestNamedMap, true, 512 * kMiB}, 3 * kGiB + 512 * kMiB},
        {"normals of a small map", {256 * 256, true, 0}, 12 * 256 * 256},
    };
    const MemoryNeed made = sceneMemoryStillNeeded(4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MemoryNeed need = sceneMemoryStillNeeded(4, c.toMake);
        EXPECT_EQ(need.addressSpace - made.addressSpace, c.extra);
        EXPECT_EQ(need.resident - made.resident, c.extra);
    }
    // The largest named map without whole-field normals: what is still to come stays within a
    // few bytes a sample of its own (resident) beside its 4-byte heights.
    const MemoryNeed onDemand = sceneMemoryStillNeeded(15, {largestNamedMap, false, 256 * kMiB});
    EXPECT_LE(onDemand.resident, 2 * largestNamedMap);
}

TEST(MemoryBudget, FitsWithinTheLimitAndTheAvailableMemory) {
    const MemoryNeed need{3 * kGiB, 200 * kMiB};
    struct Case {
        const char* name;
        MemoryLimits limits;
        bool fits;
    };
    const Case cases[] = {
        {"nothing known", {std::nullopt, 2 * kGiB, std::nullopt}, true},
        {"room to spare", {8 * kGiB, 2 * kGiB, 16 * kGiB}, true},
        {"exactly the limit", {5 * kGiB, 2 * kGiB, std::nullopt}, true},
        {"one byte short", {5 * kGiB - 1, 2 * kGiB, std::nullopt}, false},
        {"already over the limit", {1 * kGiB, 2 * kGiB, std::nullopt}, false},
        {"unlimited, too little available", {std::nullopt, 2 * kGiB, 199 * kMiB}, false},
        {"unlimited, just enough available", {std::nullopt, 2 * kGiB, 200 * kMiB}, true},
        {"room in the limit, not in memory", {64 * kGiB, 2 * kGiB, 100 * kMiB}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sceneFitsInMemory(need, c.limits), c.fits);
    }
}

TEST(MemoryBudget, ReadsKilobyteFieldsOfProcFiles) {
    const std::string meminfo =
        "MemTotal:       32768000 kB\n"
        "MemFree:         1000000 kB\n"
        "MemAvailable:   20000000 kB\n"
        "Active(anon):        12 kB\n";
    EXPECT_EQ(procKilobytesField(meminfo, "MemAvailable"), uint64_t(20000000) * 1024);
    EXPECT_EQ(procKilobytesField(meminfo, "MemTotal"), uint64_t(32768000) * 1024);
    EXPECT_EQ(procKilobytesField(meminfo, "Available"), std::nullopt);   // only at a line's start
    EXPECT_EQ(procKilobytesField(meminfo, "SwapTotal"), std::nullopt);
    EXPECT_EQ(procKilobytesField("VmSize:\t 2113536 kB\n", "VmSize"), uint64_t(2113536) * 1024);
    EXPECT_EQ(procKilobytesField("VmSize: lots\n", "VmSize"), std::nullopt);
    EXPECT_EQ(procKilobytesField("VmSize: 12 pages\n", "VmSize"), std::nullopt);
    EXPECT_EQ(procKilobytesField("VmSize: 99999999999999999999 kB\n", "VmSize"), std::nullopt);
    EXPECT_EQ(procKilobytesField("", "VmSize"), std::nullopt);
}

// What this process reads of itself: a mapping above zero and at least one rasteriser thread.
TEST(MemoryBudget, ReadsThisProcessesFigures) {
    const MemoryLimits limits = currentMemoryLimits();
    EXPECT_GT(limits.addressSpaceInUse, 0u);
    EXPECT_GE(rasteriserThreads(), 1u);
}

}  // namespace
