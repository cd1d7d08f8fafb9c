// The memory check made before the window: estimates, the comparison, and the system's figures.
#include "app/memory_budget.h"

#include <sys/resource.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>

namespace {

// The texture is held by the viewer, made by the synthesis from its tiles (at most a few of
// 1024 x 1024 texels, 4 bytes each once decoded) and handed to the driver, which keeps its own
// copy; a few copies of 4 MiB.
constexpr uint64_t kTextureWorkingBytes = uint64_t(32) << 20;

std::string fileText(const char* path) {
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

}  // namespace

MemoryNeed sceneMemoryStillNeeded(const HeightField& field, const ChunkedTerrain& chunks) {
    (void)field;
    // The finest level of every chunk, the largest a frame may draw: the driver copies the
    // vertices of client-side arrays into its own buffers as it draws them.
    uint64_t finestVertexBytes = 0;
    for (const TerrainChunk& chunk : chunks.chunks) {
        if (chunks.levelCount < 2) {
            finestVertexBytes += chunk.vertices.size() * sizeof(float);
            continue;
        }
        finestVertexBytes += uint64_t(chunk.levels[1].firstVertex) * uint64_t(chunks.floatsPerVertex) * sizeof(float);
    }
    MemoryNeed need;
    need.addressSpace = kDriverAddressSpace + kTextureWorkingBytes + finestVertexBytes;
    need.resident = kDriverResident + kTextureWorkingBytes + finestVertexBytes;
    return need;
}

bool sceneFitsInMemory(const MemoryNeed& need, const MemoryLimits& limits) {
    if (limits.addressSpaceLimit) {
        const uint64_t limit = *limits.addressSpaceLimit;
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
    if (*value < '0' || *value > '9') return std::nullopt;
    char* end = nullptr;
    const unsigned long long kilobytes = std::strtoull(value, &end, 10);
    if (std::strncmp(end, " kB", 3) != 0) return std::nullopt;
    if (kilobytes > std::numeric_limits<uint64_t>::max() / 1024) return std::nullopt;
    return uint64_t(kilobytes) * 1024;
}

MemoryLimits currentMemoryLimits() {
    MemoryLimits limits;
    struct rlimit addressSpace;
    if (getrlimit(RLIMIT_AS, &addressSpace) == 0 && addressSpace.rlim_cur != RLIM_INFINITY)
        limits.addressSpaceLimit = uint64_t(addressSpace.rlim_cur);
    limits.addressSpaceInUse = procKilobytesField(fileText("/proc/self/status"), "VmSize").value_or(0);
    limits.available = procKilobytesField(fileText("/proc/meminfo"), "MemAvailable");
    return limits;
}
