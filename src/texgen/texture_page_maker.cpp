// The page maker's threads: each takes the oldest queued request and makes it on its own.
#include "texgen/texture_page_maker.h"

#include <algorithm>
#include <memory>
#include <new>
#include <system_error>

TexturePageMaker::TexturePageMaker(const TerrainTextureGenerator& generator, const HeightField& field,
                                   const TexturePageOptions& options, unsigned threadCount, unsigned inFlight)
    : generator(generator), field(field), options(options) {
    // Set before any thread starts, since serve reads options without the lock. With one worker a
    // page is shaded on the calling thread and stays off the shared pool.
    this->options.threadCount = 1;
    if (threadCount == 0) threadCount = std::max(1u, std::thread::hardware_concurrency());
    // A limit below the thread count is raised to it: 3 threads with a limit of 2 give 3, with 0
    // they give 6.
    pagesInFlight = inFlight == 0 ? 2 * threadCount : std::max(inFlight, threadCount);
    for (unsigned k = 0; k < threadCount; ++k) {
        try {
            threads.emplace_back([this] { serve(); });
        } catch (const std::system_error&) {
            break;   // fewer threads make the pages more slowly, none not at all
        }
    }
    if (threads.empty()) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
}

TexturePageMaker::~TexturePageMaker() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Set under the mutex, so that a thread between testing its condition and going to sleep
        // cannot miss the wake-up. A page already being made is finished before its thread joins.
        stopping = true;
        queued.clear();
    }
    wake.notify_all();
    for (std::thread& thread : threads) thread.join();
}

void TexturePageMaker::serve() {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        wake.wait(lock, [this] { return stopping || !queued.empty(); });
        if (stopping) return;
        const std::pair<uint64_t, TexturePageKey> request = queued.front();
        queued.pop_front();
        ++busy;
        // The page is made without the lock, so other threads and the frame's exchange can go on
        // meanwhile.
        lock.unlock();
        TexturePageImage image;
        try {
            auto bytes = std::make_shared<std::vector<uint8_t>>(kTexturePageBytes);
            if (synthesizeTexturePage(bytes->data(), generator, field, request.second, options))
                image = std::move(bytes);
        } catch (const std::bad_alloc&) {
        }
        lock.lock();
        --busy;
        // A failed page is entered too, with an empty image: a gap in the numbers would hold back
        // all later pages.
        made.emplace(request.first, std::make_pair(request.second, std::move(image)));
        if (queued.empty() && busy == 0) idle.notify_all();
    }
}

void TexturePageMaker::exchange(TexturePageCache& cache) {
    std::vector<std::pair<TexturePageKey, TexturePageImage>> finished;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // With nextStored at 5 and pages 5 and 7 made, only 5 is handed over; 7 waits until 6 is
        // made.
        for (auto page = made.begin(); page != made.end() && page->first == nextStored; page = made.erase(page)) {
            finished.push_back(std::move(page->second));
            ++nextStored;
        }
    }
    for (auto& page : finished) {
        // Each request taken ends in store or abandon, either of which clears the cache's mark
        // that it is being made.
        if (page.second) cache.store(page.first, std::move(page.second));
        else cache.abandon(page.first);
    }
    bool taken = false;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // The difference also counts made pages waiting for an earlier one, so storing first frees
        // places for new requests.
        while (nextTaken - nextStored < pagesInFlight) {
            const std::optional<TexturePageKey> request = cache.takeRequest();
            if (!request) break;
            queued.emplace_back(nextTaken++, *request);
            taken = true;
        }
    }
    if (taken) wake.notify_all();
}

void TexturePageMaker::waitUntilIdle() {
    std::unique_lock<std::mutex> lock(mutex);
    // Returns at once when nothing was taken, so an exchange must come first to queue the
    // requests.
    idle.wait(lock, [this] { return queued.empty() && busy == 0; });
}
