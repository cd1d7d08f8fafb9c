// Whether a named heightmap's scene fits in the memory the process may still take, decided
// before any window exists. Once the field, its normals and its chunks are made, what remains is
// the terrain texture with its tiles and the window with its rendering context; the context is
// the GL driver's, which cannot report running out (it fails to create the context, or crashes).
// So the remainder is estimated and compared with the address-space limit (RLIMIT_AS) and the
// memory the kernel says is available. The rules are pure; currentMemoryLimits reads the system.
#pragma once

#include "terrain/chunked_terrain.h"
#include "terrain/height_field.h"

#include <cstdint>
#include <optional>
#include <string>

// Bytes the scene still needs once its field and chunks are made.
struct MemoryNeed {
    uint64_t addressSpace = 0;   // new mappings: heap, thread stacks, the driver's reservations
    uint64_t resident = 0;       // of those, pages that get written and so take real memory
};

// What the process may still take.
struct MemoryLimits {
    std::optional<uint64_t> addressSpaceLimit;   // RLIMIT_AS's soft limit in bytes; none: unlimited
    uint64_t addressSpaceInUse = 0;              // the process's mapped bytes now (VmSize)
    std::optional<uint64_t> available;           // MemAvailable in bytes; none: not known
};

// The GL driver's share of a window and its rendering context, whatever the map: its code,
// its heap and its worker threads' stacks (a software rasteriser keeps one thread per core). Measured
// with the software rasteriser on a 15-core machine, with room to spare.
constexpr uint64_t kDriverAddressSpace = uint64_t(1536) << 20;
constexpr uint64_t kDriverResident = uint64_t(160) << 20;

// What the scene of this field and these chunks still needs: the driver's share, the texture's
// bytes and the working buffers of its synthesis and upload, and the driver's copies of the
// vertices a frame hands it (at most one chunk level's worth of the whole map at a time).
MemoryNeed sceneMemoryStillNeeded(const HeightField& field, const ChunkedTerrain& chunks);

// True when need fits: within the address-space limit beside what is mapped already, and its
// resident part within the available memory. An unknown limit or availability never refuses.
bool sceneFitsInMemory(const MemoryNeed& need, const MemoryLimits& limits);

// The value in bytes of a "<name>: <number> kB" line of a /proc file's text (/proc/meminfo,
// /proc/self/status); none when the line is missing or malformed.
std::optional<uint64_t> procKilobytesField(const std::string& text, const char* name);

// The limits of this process now: getrlimit(RLIMIT_AS), VmSize of /proc/self/status and
// MemAvailable of /proc/meminfo.
MemoryLimits currentMemoryLimits();
