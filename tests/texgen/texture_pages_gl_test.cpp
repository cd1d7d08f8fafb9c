// Page textures in an offscreen context: two neighbouring nodes, each drawn with its own page,
// look across their shared edge as the two pages' area drawn from one whole texture does, with
// padded and with any-size textures; a node drawn with an ancestor's page; evicted pages'
// textures deleted.
#include "texgen/texture_pages_gl.h"

#include "support/fixtures.h"
#include "support/offscreen_gl.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr int kPixels = 64;   // the offscreen framebuffer's side

class TexturePagesGl : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_OFFSCREEN_GL(gl_);
        test_support::addViewerLikeLayers(generator, 16, 16);
        field = test_support::mountainField(128, 64);   // 512 x 256 texels: pages (0, 0) and (1, 0)
        glViewport(0, 0, kPixels, kPixels);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_LIGHTING);
        glEnable(GL_TEXTURE_2D);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    }

    TexturePageImage made(const TexturePageKey& key) {
        auto bytes = std::make_shared<std::vector<uint8_t>>(kTexturePageBytes);
        EXPECT_TRUE(synthesizeTexturePage(bytes->data(), generator, field, key));
        return bytes;
    }

    // Looks at samples left..right, bottom..top of the map from above, one pixel an eighth of a
    // sample when the span is 8.
    static void view(float left, float right, float bottom, float top) {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(left, right, bottom, top, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    // A quad over samples x0..x1, y0..y1 whose texture coordinates are its sample positions.
    static void quad(float x0, float x1, float y0, float y1) {
        glBegin(GL_QUADS);
        glTexCoord2f(x0, y0);
        glVertex2f(x0, y0);
        glTexCoord2f(x1, y0);
        glVertex2f(x1, y0);
        glTexCoord2f(x1, y1);
        glVertex2f(x1, y1);
        glTexCoord2f(x0, y1);
        glVertex2f(x0, y1);
        glEnd();
    }

    static std::vector<uint8_t> picture() {
        std::vector<uint8_t> pixels(size_t(kPixels) * kPixels * 3);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, kPixels, kPixels, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }

    // The region's texels as one texture spread over the map, texture coordinates as sample
    // positions: the picture pages must reproduce.
    std::vector<uint8_t> wholeTexturePicture(float left, float right, float bottom, float top) {
        std::vector<uint8_t> texels(512 * 256 * 3);
        EXPECT_TRUE(synthesizeFullDensityRegion(texels.data(), generator, field, 0, 0, 512, 256));
        GLuint name = 0;
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_2D, name);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, 512, 256, 0, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
        PageTextureTransform transform;
        transform.scaleS = 4.0f / 512;
        transform.scaleT = 4.0f / 256;
        loadPageTextureMatrix(transform);
        view(left, right, bottom, top);
        quad(left, right, bottom, top);
        glDeleteTextures(1, &name);
        return picture();
    }

    TerrainTextureGenerator generator;
    HeightField field;
    test_support::OffscreenGl gl_;
};

// The largest channel difference between two pictures, and the largest between horizontally
// neighbouring pixels of the first (how much the picture varies at all).
int largestDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    int largest = 0;
    for (size_t k = 0; k < a.size(); ++k) largest = std::max(largest, std::abs(int(a[k]) - int(b[k])));
    return largest;
}

TEST_F(TexturePagesGl, NeighbouringPagesShowNoSeamAcrossTheirEdge) {
    // Eight samples around the pages' shared edge at x = 64: two pixels a texel.
    const float left = 60, right = 68, bottom = 20, top = 28;
    const std::vector<uint8_t> whole = wholeTexturePicture(left, right, bottom, top);
    // The picture changes across the edge: a seam would show.
    int variation = 0;
    for (int row = 0; row < kPixels; ++row)
        for (int channel = 0; channel < 3; ++channel)
            variation = std::max(variation, std::abs(int(whole[(size_t(row) * kPixels + 31) * 3 + channel]) -
                                                     int(whole[(size_t(row) * kPixels + 32) * 3 + channel])));
    EXPECT_GT(variation, 8);

    for (bool padded : {false, true}) {
        SCOPED_TRACE(padded ? "padded textures" : "any-size textures");
        TexturePageCache cache(kDefaultTextureCacheBytes, texturePageLayout(128, 64).topLevel);
        cache.store({0, 0, 0}, made({0, 0, 0}));
        cache.store({0, 1, 0}, made({0, 1, 0}));
        TexturePageTextures textures(padded);
        EXPECT_EQ(textures.textureSide(), padded ? 512 : kTexturePageSide);
        view(left, right, bottom, top);
        const PageTexture first = textures.textureFor(cache, {0, 0, 0});
        ASSERT_TRUE(first.found);
        loadPageTextureMatrix(first.transform);
        quad(left, 64, bottom, top);
        const PageTexture second = textures.textureFor(cache, {0, 1, 0});
        ASSERT_TRUE(second.found);
        EXPECT_NE(second.name, first.name);
        loadPageTextureMatrix(second.transform);
        quad(64, right, bottom, top);
        const std::vector<uint8_t> pages = picture();
        EXPECT_LE(largestDifference(pages, whole), 1);
    }
}

// A node whose page is not made yet is drawn with its parent's, placed where the node lies in it:
// each pixel the bilinear blend of the parent page's texels at the pixel's place on the level.
TEST_F(TexturePagesGl, AnAncestorsPageStandsInWhereTheNodeLiesInIt) {
    TexturePageCache cache(kDefaultTextureCacheBytes, texturePageLayout(128, 64).topLevel);
    const TexturePageImage parent = made({1, 0, 0});
    cache.store({1, 0, 0}, parent);
    TexturePageTextures textures;
    const float left = 64, right = 72, bottom = 4, top = 12;

    view(left, right, bottom, top);
    const PageTexture standIn = textures.textureFor(cache, {0, 1, 0});
    ASSERT_TRUE(standIn.found);
    EXPECT_EQ(standIn.page.level, 1);
    EXPECT_TRUE(cache.pending({0, 1, 0}));
    loadPageTextureMatrix(standIn.transform);
    quad(left, right, bottom, top);
    const std::vector<uint8_t> drawn = picture();

    // Level 1 has two texels a sample; the page's texel c covers level texels c - 1 (the border
    // first), so sample x lies at texel coordinate 2 x + 1, texel centres at c + 0.5.
    int largest = 0;
    for (int row = 0; row < kPixels; ++row)
        for (int column = 0; column < kPixels; ++column) {
            const double x = left + (column + 0.5) * (right - left) / kPixels;
            const double y = bottom + (row + 0.5) * (top - bottom) / kPixels;
            const double u = 2 * x + 1 - 0.5, v = 2 * y + 1 - 0.5;
            const int c = int(u), r = int(v);
            const double fu = u - c, fv = v - r;
            for (int channel = 0; channel < 3; ++channel) {
                const auto texel = [&](int rr, int cc) {
                    return double((*parent)[(size_t(rr) * kTexturePageSide + size_t(cc)) * 3 + size_t(channel)]);
                };
                const double expected = texel(r, c) * (1 - fu) * (1 - fv) + texel(r, c + 1) * fu * (1 - fv) +
                                        texel(r + 1, c) * (1 - fu) * fv + texel(r + 1, c + 1) * fu * fv;
                const int got = drawn[(size_t(row) * kPixels + size_t(column)) * 3 + size_t(channel)];
                largest = std::max(largest, int(std::lround(std::abs(got - expected))));
            }
        }
    EXPECT_LE(largest, 2);
}

TEST_F(TexturePagesGl, EvictedPagesLoseTheirTextures) {
    TexturePageCache cache(kTexturePageBytes, 1);
    TexturePageTextures textures;
    cache.store({0, 0, 0}, made({0, 0, 0}));
    const GLuint first = textures.textureFor(cache, {0, 0, 0}).name;
    EXPECT_EQ(glIsTexture(first), GL_TRUE);
    cache.store({0, 1, 0}, made({0, 1, 0}));
    textures.dropEvicted(cache);
    EXPECT_EQ(glIsTexture(first), GL_FALSE);
    EXPECT_EQ(textures.textureCount(), 0u);
    EXPECT_TRUE(textures.textureFor(cache, {0, 1, 0}).found);
    EXPECT_EQ(textures.textureCount(), 1u);
}

// Pages made together are uploaded over several frames: past a frame's ration a node draws with
// its nearest ancestor that has its texture, and with its own page in a later frame. A context's
// first frame has no ration.
TEST_F(TexturePagesGl, UploadsBeyondAFramesRationWaitForTheNextFrames) {
    TexturePageCache cache(kDefaultTextureCacheBytes, texturePageLayout(128, 64).topLevel);
    for (const TexturePageKey& key : {TexturePageKey{1, 0, 0}, TexturePageKey{0, 0, 0}, TexturePageKey{0, 1, 0}})
        cache.store(key, made(key));
    TexturePageTextures fresh(false, 1);
    fresh.beginFrame();
    for (const TexturePageKey& key : {TexturePageKey{0, 0, 0}, TexturePageKey{0, 1, 0}})
        EXPECT_EQ(fresh.textureFor(cache, key).page, key) << "the first frame uploads all it draws";

    TexturePageTextures textures(false, 1);
    textures.beginFrame();
    textures.beginFrame();
    // The frame's one upload: the parent.
    EXPECT_EQ(textures.textureFor(cache, {1, 0, 0}).page.level, 1);
    const PageTexture waiting = textures.textureFor(cache, {0, 0, 0});
    EXPECT_EQ(waiting.page.level, 1) << "past the ration: the parent already uploaded";
    EXPECT_EQ(textures.textureCount(), 1u);

    textures.beginFrame();
    const PageTexture own = textures.textureFor(cache, {0, 0, 0});
    EXPECT_EQ(own.page.level, 0);
    EXPECT_NE(own.name, waiting.name);
    EXPECT_EQ(textures.textureFor(cache, {0, 1, 0}).page.level, 1);
    EXPECT_EQ(textures.textureFor(cache, {0, 0, 0}).name, own.name) << "an uploaded page needs no ration";
    EXPECT_EQ(textures.textureCount(), 2u);

    textures.beginFrame();
    EXPECT_EQ(textures.textureFor(cache, {0, 1, 0}).page.level, 0);
    EXPECT_EQ(textures.textureCount(), 3u);
}

}  // namespace
