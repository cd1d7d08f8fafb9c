// The node arrays' cache: the builders' queue and loop, least-recently-used eviction by bytes.
#include "terrain/chunk_cache.h"

#include "parallel/worker_pool.h"

#include <algorithm>
#include <atomic>
#include <new>
#include <stdexcept>
#include <system_error>

// Keeps terrain nodes' vertex arrays within a byte limit while background threads build new ones.
// The frame's thread queues node numbers with request, serve builds them outside the lock and
// leaves the results in finished, and collectFinished moves those into entries, which only the
// frame's thread touches and so needs no lock. A node stays marked busy from queueing until it is
// taken in, so it is not built twice at once. Within a frame, find must come before request, whose
// room depends on the bytes found, and endFrame comes last, as it may free arrays find handed out.
ChunkCache::ChunkCache(const ChunkedTerrain& terrain, size_t byteLimit, unsigned buildThreads)
    : terrain(terrain), limit(byteLimit), entries(terrain.nodes.size()), busy(terrain.nodes.size(), 0) {
    // The largest pattern sets the size assumed for a node not built yet: 1,000 vertices at 6
    // floats each count as 1000 * 8 * 4 = 32,000 bytes.
    for (const ChunkIndexPattern& pattern : terrain.patterns) {
        nodeBytes = std::max(nodeBytes, size_t(pattern.vertexCount) * size_t(terrain.floatsPerVertex + 2) * sizeof(float));
    }
    for (unsigned k = 0; k < buildThreads; ++k) {
        try {
            threads.emplace_back([this] { serve(); });
        } catch (const std::system_error&) {
            break;   // no more threads: build with the ones there are
        }
    }
}

ChunkCache::~ChunkCache() { stop(); }

void ChunkCache::stop() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
        // Only nodes still queued lose their mark here; one being built keeps it until its result
        // is collected.
        for (int node : queue) busy[size_t(node)] = 0;
        busyCount -= queue.size();
        queue.clear();
    }
    wake.notify_all();
    // Joined with the mutex released, since a builder needs it to hand over its last node and see
    // stopping. A second call finds no threads, so the destructor may follow an explicit stop.
    for (std::thread& thread : threads) thread.join();
    threads.clear();
}

bool ChunkCache::buildKeptLevels(int threadCount) {
    std::vector<int> nodes;
    // The root is the last level: with 7 levels this gives 6, 5 and 4, and with fewer than 3 it
    // gives them all.
    const int lowest = std::max(0, terrain.levelCount - kKeptChunkLevels);
    for (int level = terrain.levelCount - 1; level >= lowest; --level) {
        const int count = terrain.levelColumns[size_t(level)] * terrain.levelRows[size_t(level)];
        for (int k = 0; k < count; ++k) nodes.push_back(terrain.levelFirstNode[size_t(level)] + k);
    }
    std::vector<std::unique_ptr<ChunkVertices>> made(nodes.size());
    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false};
    unsigned workers = threadCount > 0 ? unsigned(threadCount) : std::max(1u, std::thread::hardware_concurrency());
    workers = unsigned(std::max<size_t>(1, std::min<size_t>(workers, nodes.size())));
    WorkerPool::shared().run(workers, [&](unsigned) {
        // Each k goes to one thread, so the slots of made need no lock. Exceptions are caught
        // inside because the pool's job must not throw.
        for (size_t k = next++; k < nodes.size() && !failed; k = next++) {
            try {
                made[k] = std::make_unique<ChunkVertices>();
                chunkVertices(terrain, nodes[k], *made[k]);
            } catch (const std::bad_alloc&) {
                failed = true;
            } catch (const std::length_error&) {
                failed = true;
            }
        }
    });
    // No entry has been touched yet, so a failure leaves the cache as it was.
    if (failed) return false;
    for (size_t k = 0; k < nodes.size(); ++k) {
        entries[size_t(nodes[k])].kept = true;
        keptLevelBytes += made[k]->bytes();
        insert(nodes[k], std::move(made[k]));
    }
    return true;
}

void ChunkCache::insert(int node, std::unique_ptr<ChunkVertices> vertices) {
    Entry& entry = entries[size_t(node)];
    if (entry.vertices) {
        keptBytes -= entry.vertices->bytes();
        --ready;
    }
    keptBytes += vertices->bytes();
    ++ready;
    ++built;
    entry.vertices = std::move(vertices);
    // Newer than anything not used by the last frame, older than what it used.
    entry.lastUsed = frame - 1;
}

ChunkVertices* ChunkCache::find(int node) {
    if (node < 0 || size_t(node) >= entries.size()) return nullptr;
    Entry& entry = entries[size_t(node)];
    if (!entry.vertices) return nullptr;
    // Counted on the first find of a frame only; kept levels are left out because request adds
    // keptLevelBytes itself.
    if (entry.lastUsed != frame && !entry.kept) usedBytes += entry.vertices->bytes();
    entry.lastUsed = frame;
    return entry.vertices.get();
}

void ChunkCache::collectFinished() {
    std::vector<std::pair<int, std::unique_ptr<ChunkVertices>>> taken;
    {
        std::lock_guard<std::mutex> lock(mutex);
        taken.swap(finished);
        for (const auto& item : taken) busy[size_t(item.first)] = 0;
        busyCount -= taken.size();
    }
    for (auto& item : taken) {
        if (item.second) insert(item.first, std::move(item.second));
    }
}

void ChunkCache::request(const std::vector<int>& nodes) {
    bool any = false;
    {
        std::lock_guard<std::mutex> lock(mutex);
        for (int node : queue) busy[size_t(node)] = 0;
        busyCount -= queue.size();
        queue.clear();
        // Room for this frame's arrays, the builds under way and the new ones.
        const size_t taken = keptLevelBytes + usedBytes;
        size_t room = limit > taken ? limit - taken : 0;
        // With the queue emptied, busyCount covers builds under way and results not collected.
        // Limit 100, taken 40, node size 1 and 4 busy leave room for 56. Comparing before
        // subtracting keeps the unsigned values from wrapping.
        room = room > busyCount * nodeBytes ? room - busyCount * nodeBytes : 0;
        for (int node : nodes) {
            if (stopping || room < nodeBytes) break;
            // The busy test also skips a node listed twice, as its first occurrence sets the mark.
            if (node < 0 || size_t(node) >= entries.size() || entries[size_t(node)].vertices || busy[size_t(node)])
                continue;
            busy[size_t(node)] = 1;
            ++busyCount;
            queue.push_back(node);
            room -= nodeBytes;
        }
        any = !queue.empty();
    }
    if (any) wake.notify_all();
}

void ChunkCache::endFrame() {
    if (keptBytes > limit) {
        std::vector<std::pair<uint64_t, int>> candidates;
        for (size_t k = 0; k < entries.size(); ++k) {
            const Entry& entry = entries[k];
            if (entry.vertices && !entry.kept && entry.lastUsed < frame) candidates.emplace_back(entry.lastUsed, int(k));
        }
        // Oldest use first, ties by node number: (7, 12), (5, 40), (5, 3) are dropped in the order
        // 3, 40, 12.
        std::sort(candidates.begin(), candidates.end());
        for (const auto& candidate : candidates) {
            if (keptBytes <= limit) break;
            Entry& entry = entries[size_t(candidate.second)];
            keptBytes -= entry.vertices->bytes();
            --ready;
            entry.vertices.reset();
        }
    }
    ++frame;
    usedBytes = 0;
}

void ChunkCache::waitForBuilds() {
    {
        std::unique_lock<std::mutex> lock(mutex);
        // An empty queue is not enough, as the last nodes may still be building. Without threads
        // nothing would ever empty it, so the wait ends at once.
        idle.wait(lock, [this] { return (queue.empty() && building == 0) || threads.empty(); });
    }
    collectFinished();
}

void ChunkCache::serve() {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        wake.wait(lock, [this] { return stopping || !queue.empty(); });
        if (stopping) return;
        const int node = queue.front();
        queue.pop_front();
        // Raised under the same lock as the pop, so waitForBuilds cannot see an idle moment
        // between them.
        ++building;
        lock.unlock();
        std::unique_ptr<ChunkVertices> vertices;
        try {
            vertices = std::make_unique<ChunkVertices>();
            chunkVertices(terrain, node, *vertices);
        } catch (const std::bad_alloc&) {
            vertices.reset();   // no memory now: the node is asked for again by a later frame
        } catch (const std::length_error&) {
            vertices.reset();
        }
        lock.lock();
        --building;
        if (vertices) {
            finished.emplace_back(node, std::move(vertices));
        } else {
            // Clearing the mark lets request queue the node again; after a success it stays set
            // until collectFinished.
            busy[size_t(node)] = 0;
            --busyCount;
        }
        if (queue.empty() && building == 0) idle.notify_all();
    }
}
