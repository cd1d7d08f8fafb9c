// The vertex arrays of the chunked terrain's nodes (chunked_terrain.h), made only for the nodes
// a view needs: built by a few background threads of the cache's own (the shared worker pool
// runs one job at a time with its caller, which would make the frame wait), kept within a
// number of bytes, the least recently used dropped first. A frame never waits for a build: it
// draws what is ready and asks for the rest. The root and the levels just below it are built
// before the first frame, and kept, so there is always something to draw.
//
// One thread, the frame's, calls everything but the builders' own loop; the arrays it is handed
// stay put until its next endFrame.
#pragma once

#include "terrain/chunked_terrain.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

// Bytes of arrays the viewer's cache keeps: some 4,000 full nodes with colours, far more than
// any frame at the default budget draws, for a small part of a large map's memory.
constexpr size_t kDefaultChunkCacheBytes = size_t(256) << 20;
// Levels from the root down that are built before the first frame and never dropped.
constexpr int kKeptChunkLevels = 3;
// Background threads that build nodes, beside the frame and the rasteriser's threads.
constexpr unsigned kChunkBuildThreads = 4;

class ChunkCache {
public:
    // A cache over the terrain, which must outlive it (and its field, which must stay unchanged).
    ChunkCache(const ChunkedTerrain& terrain, size_t byteLimit = kDefaultChunkCacheBytes,
               unsigned buildThreads = kChunkBuildThreads);
    ~ChunkCache();
    ChunkCache(const ChunkCache&) = delete;
    ChunkCache& operator=(const ChunkCache&) = delete;

    // Builds the nodes of the top kKeptChunkLevels levels now, on up to threadCount threads of
    // the shared pool (0: the hardware's). Returns false, keeping none, when their memory cannot
    // be had.
    bool buildKeptLevels(int threadCount = 0);

    // The node's arrays when they are ready, else nullptr; marks them used by this frame.
    ChunkVertices* find(int node);
    // Takes in what the builders finished since the last call.
    void collectFinished();
    // The nodes to build next, in order, replacing those asked for before and not yet started.
    // Nodes ready or being built are left out, and only as many are asked for as fit in the
    // limit beside this frame's arrays and the builds under way (each counted as a full node).
    void request(const std::vector<int>& nodes);
    // Ends the frame: drops the least recently used arrays, never the kept levels' nor this
    // frame's, until the bytes are within the limit. So the limit holds after every frame
    // unless that frame's own arrays need more.
    void endFrame();

    // Waits until the builders have nothing left to do, then takes in what they made (tests and
    // benchmarks; a frame never waits).
    void waitForBuilds();
    // Stops the builders (waiting for the nodes being built); the cache then builds no more.
    void stop();

    size_t bytes() const { return keptBytes; }   // of the arrays ready
    size_t byteLimit() const { return limit; }
    size_t readyCount() const { return ready; }
    uint64_t builtCount() const { return built; }   // arrays taken in since the start

private:
    struct Entry {
        std::unique_ptr<ChunkVertices> vertices;
        uint64_t lastUsed = 0;   // the frame that last used it
        bool kept = false;       // a kept level's
    };
    void serve();
    void insert(int node, std::unique_ptr<ChunkVertices> vertices);

    const ChunkedTerrain& terrain;
    size_t limit;
    std::vector<Entry> entries;   // one per node; the frame's thread only
    size_t keptBytes = 0, ready = 0;
    size_t usedBytes = 0;       // of the arrays this frame has found, the kept levels' aside
    size_t keptLevelBytes = 0;  // of the kept levels' arrays
    size_t nodeBytes = 0;       // the most one node's arrays take
    uint64_t frame = 1, built = 0;

    std::mutex mutex;   // guards the members below
    std::condition_variable wake, idle;
    std::deque<int> queue;
    std::vector<std::pair<int, std::unique_ptr<ChunkVertices>>> finished;
    std::vector<char> busy;   // per node: queued, being built or finished and not taken in
    size_t busyCount = 0;
    unsigned building = 0;
    bool stopping = false;
    std::vector<std::thread> threads;
};
