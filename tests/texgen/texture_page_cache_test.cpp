// The page cache and the page maker: the byte bound under a long run of frames, ancestors drawn
// while a page is made, the order requests are taken in, and the made pages' bytes.
#include "texgen/texture_page_cache.h"
#include "texgen/texture_page_maker.h"
#include "support/fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

// A stand-in page whose bytes say which page it is.
TexturePageImage stubImage(const TexturePageKey& key) {
    return std::make_shared<std::vector<uint8_t>>(kTexturePageBytes, uint8_t(key.level * 37 + key.x * 5 + key.y));
}

std::string name(const TexturePageKey& key) {
    return std::to_string(key.level) + "/" + std::to_string(key.x) + "/" + std::to_string(key.y);
}

// Frames of a camera wandering over a 64 x 64-page map: each asks for a patch of pages at levels
// 0 to 2 and makes up to three requests, stand-ins stored synchronously. Returns a log of what
// was drawn, taken and evicted, checking the bound and the cache's own account on the way.
std::vector<std::string> wander(TexturePageCache& cache, int frames, unsigned seed) {
    std::vector<std::string> log;
    std::mt19937 random(seed);
    int centreX = 32, centreY = 32;
    for (int frame = 0; frame < frames; ++frame) {
        cache.beginFrame();
        centreX = std::clamp(centreX + int(random() % 5) - 2, 0, 63);
        centreY = std::clamp(centreY + int(random() % 5) - 2, 0, 63);
        for (int level = 0; level <= 2; ++level)
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const TexturePageKey key{level, (centreX >> level) + dx, (centreY >> level) + dy};
                    const TexturePageLookup found = cache.lookup(key);
                    if (found.found) {
                        EXPECT_EQ(found.image->front(), stubImage(found.page)->front());
                        log.push_back("draw " + name(key) + " with " + name(found.page));
                    }
                }
        for (int made = 0; made < 3; ++made) {
            const std::optional<TexturePageKey> request = cache.takeRequest();
            if (!request) break;
            log.push_back("take " + name(*request));
            cache.store(*request, stubImage(*request));
        }
        for (const TexturePageKey& key : cache.takeEvicted()) {
            EXPECT_FALSE(cache.holds(key)) << name(key);
            log.push_back("evict " + name(key));
        }
        EXPECT_LE(cache.bytesHeld(), cache.byteBound());
        EXPECT_EQ(cache.bytesHeld(), cache.pageCount() * kTexturePageBytes);
    }
    return log;
}

TEST(TexturePageCache, BoundHoldsAndRunsRepeatOverALongWander) {
    const size_t bound = 40 * kTexturePageBytes + kTexturePageBytes / 2;
    TexturePageCache first(bound, 6);
    const std::vector<std::string> log = wander(first, 3000, 11);
    EXPECT_EQ(first.pageCount(), 40u);
    size_t evictions = 0;
    for (const std::string& line : log) evictions += line.rfind("evict", 0) == 0;
    EXPECT_GT(evictions, 100u);
    TexturePageCache second(bound, 6);
    EXPECT_EQ(wander(second, 3000, 11), log);
}

TEST(TexturePageCache, AncestorsStandInWhileAPageIsMade) {
    TexturePageCache cache(kDefaultTextureCacheBytes, 2);
    cache.beginFrame();
    const TexturePageKey leaf{0, 3, 2};
    EXPECT_FALSE(cache.lookup(leaf).found);
    EXPECT_TRUE(cache.pending(leaf));
    cache.store({2, 0, 0}, stubImage({2, 0, 0}));

    struct Step {
        TexturePageKey stored;   // made before the lookup ({-1, ...}: nothing)
        TexturePageKey drawn;
    };
    const Step steps[] = {
        {{-1, 0, 0}, {2, 0, 0}},   // the top page
        {{1, 0, 0}, {2, 0, 0}},    // another branch's page changes nothing
        {{1, 1, 1}, {1, 1, 1}},    // the parent
        {{0, 3, 2}, {0, 3, 2}},    // the page itself
    };
    for (const Step& step : steps) {
        if (step.stored.level >= 0) cache.store(step.stored, stubImage(step.stored));
        const TexturePageLookup found = cache.lookup(leaf);
        ASSERT_TRUE(found.found);
        EXPECT_EQ(name(found.page), name(step.drawn));
        EXPECT_EQ(found.exact(), step.drawn == leaf);
        EXPECT_EQ(found.image->front(), stubImage(step.drawn)->front());
        EXPECT_EQ(cache.pending(leaf), !found.exact());
    }
}

TEST(TexturePageCache, TakesTheLatestFramesCoarsestRequestsFirstAndDropsStaleOnes) {
    TexturePageCache cache(kDefaultTextureCacheBytes, 4);
    cache.beginFrame();
    cache.lookup({0, 9, 9});   // not asked again: dropped two frames on
    cache.beginFrame();
    cache.lookup({0, 1, 0});
    cache.lookup({2, 0, 0});
    cache.lookup({0, 0, 0});
    cache.lookup({1, 0, 0});
    cache.beginFrame();
    cache.lookup({0, 5, 5});
    cache.lookup({0, 0, 0});   // asked again this frame
    const char* expected[] = {"0/5/5", "0/0/0", "2/0/0", "1/0/0", "0/1/0"};
    for (const char* key : expected) {
        const std::optional<TexturePageKey> request = cache.takeRequest();
        ASSERT_TRUE(request);
        EXPECT_EQ(name(*request), key);
        // Taken: asked again, it is not asked twice.
        cache.lookup(*request);
    }
    EXPECT_FALSE(cache.takeRequest());
    // A page that could not be made can be asked for again.
    cache.abandon({0, 5, 5});
    cache.lookup({0, 5, 5});
    EXPECT_EQ(name(*cache.takeRequest()), "0/5/5");
}

TEST(TexturePageCache, EvictsTheLeastRecentlyUsedAndKeepsNothingOverTheBound) {
    TexturePageCache cache(2 * kTexturePageBytes, 3);
    cache.store({0, 0, 0}, stubImage({0, 0, 0}));
    cache.store({0, 1, 0}, stubImage({0, 1, 0}));
    cache.lookup({0, 0, 0});
    cache.store({0, 2, 0}, stubImage({0, 2, 0}));
    std::vector<TexturePageKey> evicted = cache.takeEvicted();
    ASSERT_EQ(evicted.size(), 1u);
    EXPECT_EQ(name(evicted[0]), "0/1/0");
    EXPECT_TRUE(cache.holds({0, 0, 0}));

    TexturePageCache tiny(kTexturePageBytes - 1, 3);
    tiny.store({0, 0, 0}, stubImage({0, 0, 0}));
    EXPECT_EQ(tiny.pageCount(), 0u);
    EXPECT_FALSE(tiny.lookup({0, 0, 0}).found);
}

// A line's pages finest first: H held with its texture, h held without, - not held.
TEST(PageToDraw, DefersUploadsPastTheFramesRationToTheNearestUploadedAncestor) {
    struct Case {
        const char* line;
        bool uploadAllowed;
        int index;
        bool upload;
    };
    const Case cases[] = {
        {"", true, -1, false},      {"---", false, -1, false},  // nothing made: no page
        {"H--", false, 0, false},   {"-Hh", false, 1, false},   // the nearest held, uploaded
        {"h-H", true, 0, true},     {"--hH", true, 2, true},    // the nearest, uploaded now
        {"h-hH", false, 3, false},  {"-hHH", false, 2, false},  // past the ration: nearest uploaded
        {"h", false, 0, true},      {"hh-h", false, 3, true},   // none uploaded: the coarsest
        {"hhH-h", false, 2, false},
    };
    for (const Case& c : cases) {
        std::vector<PageOnLine> line;
        for (const char* at = c.line; *at != '\0'; ++at) line.push_back(PageOnLine{*at != '-', *at == 'H'});
        const PageToDraw choice = pageToDraw(line, c.uploadAllowed);
        EXPECT_EQ(choice.index, c.index) << c.line << (c.uploadAllowed ? " may upload" : " may not");
        EXPECT_EQ(choice.upload, c.upload) << c.line << (c.uploadAllowed ? " may upload" : " may not");
    }
}

TEST(TexturePageMaker, MakesTheRequestedPagesWithoutHoldingUpTheFrame) {
    TerrainTextureGenerator generator;
    test_support::addViewerLikeLayers(generator, 16, 16);
    const HeightField field = test_support::mountainField(100, 70);
    TexturePageOptions options;
    options.threadCount = 4;
    TexturePageCache cache(kDefaultTextureCacheBytes, texturePageLayout(100, 70).topLevel);
    TexturePageMaker maker(generator, field, options, 3, 2);
    const TexturePageKey keys[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    cache.beginFrame();
    for (const TexturePageKey& key : keys) EXPECT_FALSE(cache.lookup(key).found);
    for (int round = 0; round < 3; ++round) {
        maker.exchange(cache);
        maker.waitUntilIdle();
    }
    for (const TexturePageKey& key : keys) {
        const TexturePageLookup found = cache.lookup(key);
        ASSERT_TRUE(found.exact()) << name(key);
        std::vector<uint8_t> expected(kTexturePageBytes);
        ASSERT_TRUE(synthesizeTexturePage(expected.data(), generator, field, key));
        EXPECT_EQ(*found.image, expected) << name(key);
    }
    // The maker's destructor drops what it has not made.
    cache.beginFrame();
    cache.lookup({0, 0, 0});
    maker.exchange(cache);
}

}  // namespace
