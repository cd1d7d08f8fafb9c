// The memory check made before the window: estimates, the comparison, and the system's figures.
#include "app/memory_budget.h"

#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <thread>

namespace {

// The rasteriser's own ceiling on its threads.
constexpr unsigned kMaxRasteriserThreads = 32;

// A file that cannot be opened gives an empty text, in which procKilobytesField then finds no
// field.
std::string fileText(const char* path) {
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

}  // namespace

MemoryNeed sceneMemoryStillNeeded(unsigned rasteriserThreads, const SceneStillToMake& toMake) {
    // At most 2^28 samples of 12 bytes: far inside 64 bits.
    const uint64_t arrays = (toMake.wholeFieldNormals ? toMake.samples * kWholeFieldNormalBytesPerSample : 0) +
                            toMake.cacheBytes;
    MemoryNeed need;
    // With 4 threads and no arrays this is 704 + 4 x 144 + 32 = 1312 MiB; the two page makers add
    // 144 MiB, and 8 MiB to the resident part.
    need.addressSpace = kDriverFixedAddressSpace + uint64_t(rasteriserThreads) * kDriverAddressSpacePerThread +
                        kTextureWorkingBytes + arrays;
    need.resident = kDriverResident + kTextureWorkingBytes + arrays;
    if (toMake.pageMakers) {
        need.addressSpace += uint64_t(kTexturePageMakerThreads) * kPageMakerAddressSpacePerThread;
        need.resident += uint64_t(kTexturePageMakerThreads) * kPageMakerResidentPerThread;
    }
    return need;
}

bool sceneFitsInMemory(const MemoryNeed& need, const MemoryLimits& limits) {
    if (limits.addressSpaceLimit) {
        const uint64_t limit = *limits.addressSpaceLimit;
        // Testing what is in use first keeps the subtraction from wrapping below zero, and
        // comparing with the remainder avoids a sum that could overflow. With a limit of 4096 MiB
        // and 3000 in use, a need of 1096 still fits.
        if (limits.addressSpaceInUse > limit || need.addressSpace > limit - limits.addressSpaceInUse) return false;
    }
    if (limits.available && need.resident > *limits.available) return false;
    return true;
}

std::optional<uint64_t> procKilobytesField(const std::string& text, const char* name) {
    const std::string key = std::string(name) + ":";
    // The name only at the start of a line, so that "Available:" never matches "MemAvailable:".
    size_t at = text.find(key);
    while (at != std::string::npos && at != 0 && text[at - 1] != '\n') at = text.find(key, at + 1);
    if (at == std::string::npos) return std::nullopt;
    const char* value = text.c_str() + at + key.size();
    while (*value == ' ' || *value == '\t') ++value;
    // strtoull would accept a minus sign and wrap the number into a huge one, so the value must
    // start with a digit.
    if (*value < '0' || *value > '9') return std::nullopt;
    char* end = nullptr;
    const unsigned long long kilobytes = std::strtoull(value, &end, 10);
    if (std::strncmp(end, " kB", 3) != 0) return std::nullopt;
    // Also catches a number too long for strtoull, which then returns its largest value.
    if (kilobytes > std::numeric_limits<uint64_t>::max() / 1024) return std::nullopt;
    return uint64_t(kilobytes) * 1024;
}

MemoryLimits currentMemoryLimits() {
    MemoryLimits limits;
    struct rlimit addressSpace;
    if (getrlimit(RLIMIT_AS, &addressSpace) == 0 && addressSpace.rlim_cur != RLIM_INFINITY)
        limits.addressSpaceLimit = uint64_t(addressSpace.rlim_cur);
    // Unread usage counts as 0, so the need alone is then held against the limit.
    limits.addressSpaceInUse = procKilobytesField(fileText("/proc/self/status"), "VmSize").value_or(0);
    limits.available = procKilobytesField(fileText("/proc/meminfo"), "MemAvailable");
    return limits;
}

unsigned rasteriserThreads() {
    const char* configured = std::getenv("LP_NUM_THREADS");
    if (configured != nullptr && *configured >= '0' && *configured <= '9') {
        char* end = nullptr;
        const unsigned long count = std::strtoul(configured, &end, 10);
        // Text after the digits, as in 4x, falls through to the processor count. The minimum is
        // taken before the cast, so a huge count becomes 32 and not a truncated number.
        if (*end == '\0') return unsigned(std::min<unsigned long>(count, kMaxRasteriserThreads));
    }
    // hardware_concurrency may return 0 when the count is unknown; that becomes 1.
    return std::clamp(std::thread::hardware_concurrency(), 1u, kMaxRasteriserThreads);
}
