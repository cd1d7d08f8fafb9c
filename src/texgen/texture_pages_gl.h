// The GL side of the texture pages: each page the draw asks for uploaded once as a texture of its
// own, deleted when the cache evicts it, and the transform that places a node's vertices on it.
#pragma once

#include "texgen/texture_page_cache.h"
#include "texgen/texture_pages.h"

#include <GL/gl.h>

#include <cstddef>
#include <map>
#include <vector>

// What a node is drawn with: the texture to bind, the page it holds (the node's own, or the
// nearest ancestor made so far) and where the node's vertices fall on it.
struct PageTexture {
    bool found = false;   // false: no page of the node's line is made yet (draw it untextured)
    GLuint name = 0;
    TexturePageKey page;
    PageTextureTransform transform;
};

// Pages a frame uploads at most (textureFor): an upload with its mipmaps takes a third to a
// half of a millisecond under llvmpipe, against a frame of three to four close to the ground, so
// the pages made together are spread over the next frames, their nodes drawn meanwhile with the
// nearest ancestor page already uploaded. The first frame of a context is not rationed: it
// follows a scene set-up, which holds the display far longer, and shows the held pages at once.
constexpr int kPageUploadsPerFrame = 1;

// A page's texture: RGB, linear magnification, trilinear minification over mipmaps made by
// halveTexels (the project's 2 x 2 box filter, not the GLU's, which would rescale a side of 258
// to 256), clamped to the edge where the context has it (GL 1.2 and later; GL 1.1's clamp
// otherwise, which the border keeps off the base level). Where the context takes any texture
// size (GL 2.0, or the non-power-of-two extension) the texture is the page's 258 x 258 texels;
// otherwise 512 x 512, the page in its first rows and columns and its last row and column
// repeated over the rest, so the mipmaps blend no undefined texels.
//
// The bilinear filter at a node's edge, exactly on the interior's first or last texel edge, blends
// that texel with the border texel beside it, which is the neighbouring page's own texel: both
// sides of a shared edge show the same colours, as one whole texture would. Mipmap levels from
// the second down see more than the one-texel border and may differ slightly across the edge.
class TexturePageTextures {
public:
    // Needs a current GL context; powerOfTwoOnly forces the padded textures (else chosen from the
    // context's version and extensions).
    explicit TexturePageTextures(bool powerOfTwoOnly = false, int uploadsPerFrame = kPageUploadsPerFrame);
    ~TexturePageTextures();   // deletes every texture; the context must still be current
    TexturePageTextures(const TexturePageTextures&) = delete;
    TexturePageTextures& operator=(const TexturePageTextures&) = delete;

    // Deletes the textures of the pages the cache has evicted; call once a frame before drawing.
    void dropEvicted(TexturePageCache& cache);
    // Deletes the textures of the pages the cache does not hold: for a context that comes back
    // into use after another one took the cache's evictions.
    void dropUnheld(const TexturePageCache& cache);

    // Starts a frame's uploads: up to uploadsPerFrame from now on, any number in the first frame.
    void beginFrame();

    // The texture to draw node with: the cache's lookup (the node's page, or its nearest made
    // ancestor; the node's page asked for when it is not made), uploaded now when it has no
    // texture yet and the frame may still upload; past that, the nearest made ancestor that has
    // its texture (pageToDraw's rule, texture_page_cache.h). Leaves the texture bound when
    // found. Never waits for a page.
    PageTexture textureFor(TexturePageCache& cache, const TexturePageKey& node);

    int textureSide() const { return side; }
    size_t textureCount() const { return names.size(); }

private:
    GLuint upload(const std::vector<uint8_t>& page);

    int side = kTexturePageSide;
    GLint wrap = 0;
    int uploadsPerFrame = kPageUploadsPerFrame;
    int uploadsLeft = kPageUploadsPerFrame;
    bool framed = false;   // a frame has begun
    std::vector<PageOnLine> line;   // textureFor's, kept to spare an allocation per node
    // upload's scratch levels, kept so that an upload maps no new memory on the drawing thread
    std::vector<uint8_t> paddedLevel;
    std::vector<uint8_t> mipmapLevels[2];
    std::map<TexturePageKey, GLuint> names;
};

// Loads the transform into the texture matrix (the matrix mode is restored afterwards), so that
// texture coordinates given as sample positions (x, y) land on the page; for vertices whose
// texture coordinates are fractions of the map instead, multiply the scales by the map's width
// and depth first. The texture matrix stays loaded: the draw sets it back to the identity once
// its textured nodes are drawn.
void loadPageTextureMatrix(const PageTextureTransform& transform);
