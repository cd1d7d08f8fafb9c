// The cache of made texture pages: bounded in bytes, least recently used out, with requests for
// the pages not yet made. Single-threaded and free of GL: the frame looks pages up, a page maker
// (texture_page_maker.h) takes the requests and hands the made pages back, and the GL layer
// uploads what is stored and deletes what is evicted.
#pragma once

#include "texgen/texture_pages.h"

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

// 256 MiB unless the viewer's --texture-cache says otherwise.
constexpr size_t kDefaultTextureCacheBytes = size_t(256) << 20;

// A made page's bytes (kTexturePageBytes, as synthesizeTexturePage writes them).
using TexturePageImage = std::shared_ptr<const std::vector<uint8_t>>;

// What a lookup found: the page to draw with, the asked one or its nearest ready ancestor.
struct TexturePageLookup {
    bool found = false;       // false: neither the page nor any ancestor is ready
    TexturePageKey page;      // the page found
    TexturePageImage image;   // its bytes
    bool exact() const;       // found, and the page asked for
    TexturePageKey asked;     // the page asked for
};

// A page of a node's line (the node's own page and its ancestors) as a frame that rations its
// uploads sees it: whether the cache holds it and whether it has a texture in the drawing context.
struct PageOnLine {
    bool held = false;
    bool uploaded = false;
};
// Which page of the line, finest first, the node draws with, and whether it is uploaded first:
// the nearest held page when it has its texture or the frame may still upload; else the nearest
// held page that has one; else, none having one, the coarsest held page is uploaded all the
// same, so that a node with a page made never goes without (it then stands in for the nodes
// after it too). index -1: nothing of the line is held.
struct PageToDraw {
    int index = -1;
    bool upload = false;
};
PageToDraw pageToDraw(const std::vector<PageOnLine>& line, bool uploadAllowed);

class TexturePageCache {
public:
    // byteBound: the most bytes of pages held; a page is evicted, least recently used first, to
    // keep within it. topLevel: the layout's, where the ancestors end.
    TexturePageCache(size_t byteBound, int topLevel);

    // Starts a frame: requests not asked for again in this frame or the last are dropped when
    // the next request is taken.
    void beginFrame();

    // The page to draw key with, never waiting: key itself when it is held, else the nearest held
    // ancestor, each lookup counting as a use of the page found. When key is not held it is asked
    // for (again), unless it is being made.
    TexturePageLookup lookup(const TexturePageKey& key);

    // The request to make next, marked as being made: of those asked for in this frame or the last,
    // one of the latest frame's, the coarsest level first (its page stands in for more), then in
    // the order they were asked. Nothing when there is none.
    std::optional<TexturePageKey> takeRequest();

    // A made page (taken by takeRequest, or any other): held from now on as the most recently
    // used, then the least recently used pages are evicted until the bound holds. A page larger
    // than the bound is not kept.
    void store(const TexturePageKey& key, TexturePageImage image);

    // A request taken that will not be stored (its page could not be made): it may be asked again.
    void abandon(const TexturePageKey& key) { making.erase(key); }

    // Pages evicted since the last call, in eviction order (the GL layer deletes their textures).
    std::vector<TexturePageKey> takeEvicted();

    bool holds(const TexturePageKey& key) const { return pages.count(key) != 0; }
    bool pending(const TexturePageKey& key) const { return requests.count(key) != 0 || making.count(key) != 0; }
    size_t bytesHeld() const { return heldBytes; }
    size_t byteBound() const { return bound; }
    size_t pageCount() const { return pages.size(); }
    int topPageLevel() const { return topLevel; }

private:
    struct Held {
        TexturePageImage image;
        std::list<TexturePageKey>::iterator use;   // its place in the use order
    };
    void touch(Held& held);

    size_t bound;
    int topLevel;
    uint64_t frame = 0;
    std::map<TexturePageKey, Held> pages;
    std::list<TexturePageKey> useOrder;   // most recently used first
    size_t heldBytes = 0;
    // Asked-for pages by the frame and order of their last asking.
    struct Asked {
        uint64_t frame = 0;
        uint64_t order = 0;
    };
    std::map<TexturePageKey, Asked> requests;
    std::set<TexturePageKey> making;
    uint64_t askings = 0;
    std::vector<TexturePageKey> evicted;
};
