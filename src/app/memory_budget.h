// Whether a named heightmap's scene fits in the memory the process may still take, decided
// before any window exists. Once the field is loaded, what remains is whatever of its normals and
// chunks is still to be made (normals for the whole field, or chunks made as the view needs them
// into a cache of bounded size), the terrain texture with its tiles and the window with its
// rendering context; the context is
// the GL driver's, which cannot report running out (it fails to create the context, prints its
// own errors, or crashes). So the remainder is estimated and compared with the address-space
// limit (RLIMIT_AS) and the memory the kernel says is available. The rules are pure;
// currentMemoryLimits and rasteriserThreads read the system.
#pragma once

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

// The GL driver's share of a window and its rendering context: a fixed part (its code, its heap,
// the window system's buffers) and a part per rasteriser thread (a software rasteriser runs one
// per processor, each with its stack and its own malloc arena). Measured with Mesa's software
// rasteriser: 684 MiB plus 144 MiB a thread, whatever the map (the map's own arrays are made
// before the check and counted in what is in use); rounded up here.
constexpr uint64_t kDriverFixedAddressSpace = uint64_t(704) << 20;
constexpr uint64_t kDriverAddressSpacePerThread = uint64_t(144) << 20;
// Of that, what gets written: about 120 MiB measured, whatever the thread count.
constexpr uint64_t kDriverResident = uint64_t(192) << 20;
// The terrain texture and the working buffers of its synthesis and upload: the texture's bytes
// (3 MiB), the tiles decoded (at most a few of 1024 x 1024 texels, 4 bytes each) and the driver's
// copy of the texture.
constexpr uint64_t kTextureWorkingBytes = uint64_t(32) << 20;

// A named map's texture page makers: their threads, each with its stack (8 MiB) and the malloc
// arena the C library reserves for it (64 MiB), and the pages they make at once. The cache the
// pages then fill (--texture-cache) and their textures in the driver grow with the flight, and
// are counted with the caches' bounds (SceneStillToMake::cacheBytes, pageTextureBytes).
constexpr unsigned kTexturePageMakerThreads = 2;
// Pages asked for and not yet handed back: a frame stores at most this many (a slow frame would
// otherwise hold the makers back to a few pages a frame).
constexpr unsigned kTexturePagesInFlight = 16;
constexpr uint64_t kPageMakerAddressSpacePerThread = uint64_t(72) << 20;
constexpr uint64_t kPageMakerResidentPerThread = uint64_t(4) << 20;

// The driver's copies of the pages a cache of cacheBytes holds: a page's texture keeps its
// three-byte texels as four (RGBA) and its mipmaps add a third, 16 / 9 of the cache's bytes.
constexpr uint64_t pageTextureBytes(uint64_t cacheBytes) { return cacheBytes / 9 * 16 + 16; }

// Bytes of whole-field normals per sample: three floats.
constexpr uint64_t kWholeFieldNormalBytesPerSample = 12;

// The scene's arrays that are still to be made when the check is made, beside the field already
// loaded (which is counted in what is mapped).
struct SceneStillToMake {
    uint64_t samples = 0;            // the field's width x depth
    bool wholeFieldNormals = false;  // normals for every sample still to come
    // Bytes the caches filled as the view needs them (a named map's chunks and texture pages) may
    // still grow to: their bounds.
    uint64_t cacheBytes = 0;
    bool pageMakers = false;         // a named map's texture page makers still to start
};

// What the scene still needs with a driver that runs rasteriserThreads threads: the window and its
// context, the texture, and what toMake says is still to come (arrays, and page makers' threads) (nothing by default: the field, its
// normals and its chunks are all made already). Both figures count every byte still to be made as
// written.
MemoryNeed sceneMemoryStillNeeded(unsigned rasteriserThreads, const SceneStillToMake& toMake = SceneStillToMake());

// True when need fits: within the address-space limit beside what is mapped already, and its
// resident part within the available memory. An unknown limit or availability never refuses.
bool sceneFitsInMemory(const MemoryNeed& need, const MemoryLimits& limits);

// The value in bytes of a "<name>: <number> kB" line of a /proc file's text (/proc/meminfo,
// /proc/self/status); none when the line is missing or malformed.
std::optional<uint64_t> procKilobytesField(const std::string& text, const char* name);

// The limits of this process now: getrlimit(RLIMIT_AS), VmSize of /proc/self/status and
// MemAvailable of /proc/meminfo.
MemoryLimits currentMemoryLimits();

// The threads the software rasteriser will run: LP_NUM_THREADS when set to a count, else one per
// processor, at most 32 (the rasteriser's own ceiling).
unsigned rasteriserThreads();
