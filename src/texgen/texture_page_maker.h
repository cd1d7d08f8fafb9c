// Makes the texture pages a cache asks for on a thread of its own, each page's rows shared out
// over the worker pool, so that a frame never waits for one.
#pragma once

#include "terrain/height_field.h"
#include "texgen/texture_page_cache.h"
#include "texgen/texture_pages.h"
#include "texgen/texture_layers.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

class TexturePageMaker {
public:
    // The generator and field must outlive the maker. pagesInFlight: the most pages taken from
    // the cache and not yet handed back (at least 1).
    TexturePageMaker(const TerrainTextureGenerator& generator, const HeightField& field,
                     const TexturePageOptions& options, unsigned pagesInFlight = 2);
    ~TexturePageMaker();   // drops the pages not made yet and joins the thread
    TexturePageMaker(const TexturePageMaker&) = delete;
    TexturePageMaker& operator=(const TexturePageMaker&) = delete;

    // The frame's exchange, without waiting for any page: the pages made since the last call are
    // stored in the cache (in the order they were taken), and requests are taken from it while
    // fewer than pagesInFlight are out.
    void exchange(TexturePageCache& cache);

    // Waits until every page taken has been made (made, not yet stored: the next exchange stores
    // them). For a start that must have the top page before its first frame, and for tests.
    void waitUntilIdle();

private:
    void serve();

    const TerrainTextureGenerator& generator;
    const HeightField& field;
    const TexturePageOptions options;
    const unsigned pagesInFlight;
    std::mutex mutex;
    std::condition_variable wake;   // the thread: work to do or stop
    std::condition_variable idle;   // waitUntilIdle: nothing queued or being made
    std::deque<TexturePageKey> queued;
    bool busy = false;
    std::vector<std::pair<TexturePageKey, TexturePageImage>> made;   // an empty image: could not be made
    unsigned outstanding = 0;   // taken from the cache and not handed back
    bool stopping = false;
    std::thread thread;
};
