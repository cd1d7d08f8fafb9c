// The page maker's thread: one page at a time, in the order the requests were taken.
#include "texgen/texture_page_maker.h"

#include <algorithm>
#include <memory>
#include <new>

TexturePageMaker::TexturePageMaker(const TerrainTextureGenerator& generator, const HeightField& field,
                                   const TexturePageOptions& options, unsigned pagesInFlight)
    : generator(generator), field(field), options(options), pagesInFlight(std::max(1u, pagesInFlight)),
      thread([this] { serve(); }) {}

TexturePageMaker::~TexturePageMaker() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
        queued.clear();
    }
    wake.notify_all();
    thread.join();
}

void TexturePageMaker::serve() {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        wake.wait(lock, [this] { return stopping || !queued.empty(); });
        if (stopping) return;
        const TexturePageKey key = queued.front();
        queued.pop_front();
        busy = true;
        lock.unlock();
        TexturePageImage image;
        try {
            auto bytes = std::make_shared<std::vector<uint8_t>>(kTexturePageBytes);
            if (synthesizeTexturePage(bytes->data(), generator, field, key, options)) image = std::move(bytes);
        } catch (const std::bad_alloc&) {
        }
        lock.lock();
        busy = false;
        made.emplace_back(key, std::move(image));
        if (queued.empty()) idle.notify_all();
    }
}

void TexturePageMaker::exchange(TexturePageCache& cache) {
    std::vector<std::pair<TexturePageKey, TexturePageImage>> finished;
    {
        std::lock_guard<std::mutex> lock(mutex);
        finished.swap(made);
        outstanding -= unsigned(finished.size());
    }
    for (auto& page : finished) {
        if (page.second) cache.store(page.first, std::move(page.second));
        else cache.abandon(page.first);
    }
    std::vector<TexturePageKey> taken;
    {
        std::lock_guard<std::mutex> lock(mutex);
        while (outstanding < pagesInFlight) {
            const std::optional<TexturePageKey> request = cache.takeRequest();
            if (!request) break;
            queued.push_back(*request);
            ++outstanding;
            taken.push_back(*request);
        }
    }
    if (!taken.empty()) wake.notify_all();
}

void TexturePageMaker::waitUntilIdle() {
    std::unique_lock<std::mutex> lock(mutex);
    idle.wait(lock, [this] { return queued.empty() && !busy; });
}
