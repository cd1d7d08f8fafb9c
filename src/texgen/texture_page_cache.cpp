// The page cache: a map of held pages with their use order, and the asked-for pages.
#include "texgen/texture_page_cache.h"

#include <utility>

namespace {

// Asked in a later frame, else of a coarser level, else asked earlier.
template <typename Request>
bool asksFirst(const Request& a, const Request& b) {
    if (a.second.frame != b.second.frame) return a.second.frame > b.second.frame;
    if (a.first.level != b.first.level) return a.first.level > b.first.level;
    return a.second.order < b.second.order;
}

}  // namespace

// With uploads refused, a line of held without texture, not held, held with texture gives index 2
// and no upload; were the last page without a texture too, index 2 would be chosen and uploaded.
PageToDraw pageToDraw(const std::vector<PageOnLine>& line, bool uploadAllowed) {
    PageToDraw choice;
    int nearest = -1, coarsest = -1;
    for (int k = 0; k < int(line.size()); ++k) {
        if (!line[size_t(k)].held) continue;
        if (nearest < 0) {
            nearest = k;
            // Stopping here leaves coarsest at -1, so the choice below falls to the nearest page.
            if (line[size_t(k)].uploaded || uploadAllowed) break;
        } else if (line[size_t(k)].uploaded) {
            choice.index = k;
            return choice;
        }
        coarsest = k;
    }
    if (nearest < 0) return choice;
    choice.index = coarsest >= 0 ? coarsest : nearest;
    choice.upload = !line[size_t(choice.index)].uploaded;
    return choice;
}

bool TexturePageLookup::exact() const { return found && page == asked; }

TexturePageCache::TexturePageCache(size_t byteBound, int topLevel) : bound(byteBound), topLevel(topLevel) {}

void TexturePageCache::beginFrame() { ++frame; }

// Splicing moves the list node itself, so held.use stays valid.
void TexturePageCache::touch(Held& held) { useOrder.splice(useOrder.begin(), useOrder, held.use); }

TexturePageLookup TexturePageCache::lookup(const TexturePageKey& key) {
    TexturePageLookup result;
    result.asked = key;
    // A page being made is not asked for again, or it could be taken twice. Asking again for a
    // waiting one renews its frame and order.
    if (pages.count(key) == 0 && making.count(key) == 0) {
        Asked& asked = requests[key];
        asked.frame = frame;
        asked.order = ++askings;
    }
    // Starts at the key itself, so a held page wins over its ancestors.
    for (TexturePageKey page = key; page.level <= topLevel; page = parentPage(page)) {
        const auto held = pages.find(page);
        if (held == pages.end()) continue;
        touch(held->second);
        result.found = true;
        result.page = page;
        result.image = held->second.image;
        break;
    }
    return result;
}

std::optional<TexturePageKey> TexturePageCache::takeRequest() {
    auto best = requests.end();
    for (auto request = requests.begin(); request != requests.end();) {
        // In frame 10 a request last asked for in frame 9 stays and one from frame 8 goes. Adding
        // on the left, not subtracting on the right, avoids unsigned wrap in frame 0.
        if (request->second.frame + 1 < frame) {
            request = requests.erase(request);
            continue;
        }
        // best survives later erasures: only stale requests are erased, and those never get this
        // far.
        if (best == requests.end() || asksFirst(*request, *best)) best = request;
        ++request;
    }
    if (best == requests.end()) return std::nullopt;
    const TexturePageKey key = best->first;
    requests.erase(best);
    making.insert(key);
    return key;
}

void TexturePageCache::store(const TexturePageKey& key, TexturePageImage image) {
    making.erase(key);
    requests.erase(key);
    const size_t size = image ? image->size() : 0;
    const auto old = pages.find(key);
    const bool replaced = old != pages.end();
    // The old size and list position are reached through the entry, so both are dealt with before
    // it is erased.
    if (replaced) {
        heldBytes -= old->second.image->size();
        useOrder.erase(old->second.use);
        pages.erase(old);
    }
    if (!image || size > bound) {
        // Only a page that was held before is reported; one never held has nothing to give up.
        if (replaced) evicted.push_back(key);
        return;
    }
    useOrder.push_front(key);
    pages[key] = Held{std::move(image), useOrder.begin()};
    heldBytes += size;
    // With a bound of 10 and two pages of 4 held, storing a third of 4 makes 12, so the oldest
    // goes and 8 remain. The new page is at the front and fits the bound alone, so it is never the
    // victim.
    while (heldBytes > bound) {
        const TexturePageKey oldest = useOrder.back();
        const auto victim = pages.find(oldest);
        heldBytes -= victim->second.image->size();
        useOrder.pop_back();
        pages.erase(victim);
        evicted.push_back(oldest);
    }
}

std::vector<TexturePageKey> TexturePageCache::takeEvicted() {
    std::vector<TexturePageKey> taken;
    taken.swap(evicted);
    return taken;
}
