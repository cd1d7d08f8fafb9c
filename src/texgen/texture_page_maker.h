// Makes the texture pages a cache asks for on threads of its own, each thread one page at a time
// on its own (a page is too small to share out: waking the pool's threads costs about as much as
// making it), so that a frame never waits for one.
#pragma once

#include "terrain/height_field.h"
#include "texgen/texture_page_cache.h"
#include "texgen/texture_pages.h"
#include "texgen/texture_layers.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

class TexturePageMaker {
public:
    // The generator and field must outlive the maker. threads: how many pages are made at once
    // (0: all hardware threads); options.threadCount is not used, each page being made on one.
    // pagesInFlight: the most pages taken from the cache and not yet handed back (at least
    // threads; 0: twice threads).
    TexturePageMaker(const TerrainTextureGenerator& generator, const HeightField& field,
                     const TexturePageOptions& options, unsigned threads = 1, unsigned pagesInFlight = 0);
    ~TexturePageMaker();   // drops the pages not made yet and joins the threads
    TexturePageMaker(const TexturePageMaker&) = delete;
    TexturePageMaker& operator=(const TexturePageMaker&) = delete;

    // The frame's exchange, without waiting for any page: the pages made since the last call are
    // stored in the cache in the order they were taken (one that is made waits for those taken
    // before it), and requests are taken from it while fewer than pagesInFlight are out.
    void exchange(TexturePageCache& cache);

    // Waits until every page taken has been made (made, not yet stored: the next exchange stores
    // them). For a start that must have the top page before its first frame, and for tests.
    void waitUntilIdle();

private:
    void serve();

    const TerrainTextureGenerator& generator;
    const HeightField& field;
    TexturePageOptions options;
    unsigned pagesInFlight = 0;
    std::mutex mutex;
    std::condition_variable wake;   // the threads: work to do or stop
    std::condition_variable idle;   // waitUntilIdle: nothing queued or being made
    // Requests by the order they were taken in: queued, then being made, then made (an empty
    // image: it could not be made) until the exchange stores them.
    std::deque<std::pair<uint64_t, TexturePageKey>> queued;
    unsigned busy = 0;
    std::map<uint64_t, std::pair<TexturePageKey, TexturePageImage>> made;
    uint64_t nextTaken = 0;    // the order number of the next request taken
    uint64_t nextStored = 0;   // of the next page to store
    bool stopping = false;
    std::vector<std::thread> threads;
};
