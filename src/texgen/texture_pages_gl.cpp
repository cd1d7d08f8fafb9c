// Page textures: upload with the project's mipmaps, deletion on eviction, the texture matrix.
#include "texgen/texture_pages_gl.h"

#include "image/texture_upload.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#ifndef GL_CLAMP_TO_EDGE
// Headers that stop at GL 1.1 lack this token. Defining it only lets the code compile; the
// constructor decides at run time whether the context gets it.
#define GL_CLAMP_TO_EDGE 0x812F
#endif

namespace {

// The border makes a page 258 texels a side, just past 256, so 512 is the next power of two.
constexpr int kPaddedSide = 512;   // the power of two that holds a page

// The context's major and minor version, from its version string ("2.1 Mesa ...").
void contextVersion(int& major, int& minor) {
    // These values stay when there is no version string or it does not parse, which leads the
    // constructor to GL_CLAMP and, without the extension, to padded textures.
    major = 1;
    minor = 0;
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    if (version != nullptr) std::sscanf(version, "%d.%d", &major, &minor);
}

bool hasExtension(const char* name) {
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (extensions == nullptr) return false;
    const size_t length = std::strlen(name);
    // A hit counts only as a whole space-separated word: a longer name that merely contains this
    // one is passed over and the search goes on after it. The test for the string's start comes
    // first, so at[-1] is never read before the buffer.
    for (const char* at = std::strstr(extensions, name); at != nullptr; at = std::strstr(at + length, name))
        if ((at == extensions || at[-1] == ' ') && (at[length] == ' ' || at[length] == '\0')) return true;
    return false;
}

}  // namespace

TexturePageTextures::TexturePageTextures(bool powerOfTwoOnly, int uploadsPerFrame)
    : uploadsPerFrame(uploadsPerFrame), uploadsLeft(uploadsPerFrame) {
    int major = 1, minor = 0;
    contextVersion(major, minor);
    const bool anySize = major >= 2 || hasExtension("GL_ARB_texture_non_power_of_two");
    side = powerOfTwoOnly || !anySize ? kPaddedSide : kTexturePageSide;
    // The minor number matters only for major 1: 1.1 gets GL_CLAMP, while 1.2 and 2.0 both get the
    // edge clamp.
    wrap = major > 1 || minor >= 2 ? GL_CLAMP_TO_EDGE : GL_CLAMP;
}

TexturePageTextures::~TexturePageTextures() {
    for (const auto& texture : names) glDeleteTextures(1, &texture.second);
}

void TexturePageTextures::beginFrame() {
    uploadsLeft = framed ? uploadsPerFrame : std::numeric_limits<int>::max();
    framed = true;
}

void TexturePageTextures::dropEvicted(TexturePageCache& cache) {
    for (const TexturePageKey& key : cache.takeEvicted()) {
        const auto texture = names.find(key);
        // A page can be evicted without ever having been drawn, and then it has no texture here.
        if (texture == names.end()) continue;
        glDeleteTextures(1, &texture->second);
        names.erase(texture);
    }
}

void TexturePageTextures::dropUnheld(const TexturePageCache& cache) {
    for (auto texture = names.begin(); texture != names.end();) {
        if (cache.holds(texture->first)) {
            ++texture;
            continue;
        }
        glDeleteTextures(1, &texture->second);
        // Erasing invalidates the iterator, so the loop continues from the one erase returns and
        // advances by hand only past kept entries.
        texture = names.erase(texture);
    }
}

PageTexture TexturePageTextures::textureFor(TexturePageCache& cache, const TexturePageKey& node) {
    PageTexture result;
    const TexturePageLookup found = cache.lookup(node);
    if (!found.found) return result;
    auto texture = names.find(found.page);
    TexturePageKey page = found.page;
    TexturePageImage image = found.image;
    // A page that already has its texture skips all this and spends none of the frame's uploads.
    if (texture == names.end()) {
        // The held pages from the one found up to the top, and which have their textures here.
        line.clear();
        const int topLevel = cache.topPageLevel();
        // Entry k is the page k levels above the one found, so choice.index is also the number of
        // parentPage steps to climb. A page found at level 1 under a top level of 4 gives four
        // entries.
        for (TexturePageKey up = found.page; up.level <= topLevel; up = parentPage(up))
            line.push_back(PageOnLine{cache.holds(up), names.count(up) != 0});
        const PageToDraw choice = pageToDraw(line, uploadsLeft > 0);
        if (choice.index < 0) return result;   // not so: the page found is held
        for (int k = 0; k < choice.index; ++k) page = parentPage(page);
        if (choice.index > 0) image = cache.lookup(page).image;   // a use of the page drawn
        texture = names.find(page);
        // The bind below dereferences texture, so a choice without an upload has to name a page
        // already in names.
        if (choice.upload) {
            texture = names.emplace(page, upload(*image)).first;
            --uploadsLeft;
        }
    }
    glBindTexture(GL_TEXTURE_2D, texture->second);
    result.found = true;
    result.name = texture->second;
    result.page = page;
    // Built from the page drawn, not from node, so an ancestor's texture is placed at the
    // ancestor's scale.
    result.transform = pageTextureTransform(page, side);
    return result;
}

GLuint TexturePageTextures::upload(const std::vector<uint8_t>& page) {
    // The base level: the page itself, or the page in the corner of the padded square with its
    // last column and row repeated out to the edges.
    std::vector<uint8_t>& level = paddedLevel;
    const uint8_t* base = page.data();
    if (side != kTexturePageSide) {
        level.resize(size_t(side) * size_t(side) * 3);
        for (int row = 0; row < side; ++row) {
            // Rows 258 to 511 all read row 257, the page's last.
            const uint8_t* source = page.data() + size_t(std::min(row, kTexturePageSide - 1)) * kTexturePageSide * 3;
            uint8_t* target = level.data() + size_t(row) * size_t(side) * 3;
            std::memcpy(target, source, size_t(kTexturePageSide) * 3);
            for (int column = kTexturePageSide; column < side; ++column)
                std::memcpy(target + size_t(column) * 3, source + size_t(kTexturePageSide - 1) * 3, 3);
        }
        base = level.data();
    }

    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    // A row of 258 texels is 774 bytes, not a multiple of GL's default 4-byte row alignment, which
    // would skew the image. The glPopClientAttrib after the last level undoes this push.
    pushTightRgbUnpack();
    int width = side, height = side;
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, width, height, 0, GL_RGB, GL_UNSIGNED_BYTE, base);
    // Each level halved from the one before, the base level read in place.
    const uint8_t* above = base;
    // Trilinear minification needs every level down to 1 x 1, or the texture is incomplete. A side
    // of 258 gives 129, 64, 32 and so on to 1, eight levels.
    for (int mipmap = 1; width > 1 || height > 1; ++mipmap) {
        const int halfWidth = std::max(1, width / 2), halfHeight = std::max(1, height / 2);
        // Two buffers take turns, so resizing and filling this level never disturbs the one it is
        // read from: level 2 goes into buffer 0 while level 1 is read from buffer 1.
        std::vector<uint8_t>& below = mipmapLevels[mipmap % 2];
        below.resize(size_t(halfWidth) * size_t(halfHeight) * 3);
        halveTexels(above, width, height, below.data());
        glTexImage2D(GL_TEXTURE_2D, mipmap, GL_RGB8, halfWidth, halfHeight, 0, GL_RGB, GL_UNSIGNED_BYTE, below.data());
        above = below.data();
        width = halfWidth;
        height = halfHeight;
    }
    glPopClientAttrib();
    return name;
}

void loadPageTextureMatrix(const PageTextureTransform& transform) {
    GLint mode = GL_MODELVIEW;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    glMatrixMode(GL_TEXTURE);
    // GL reads the matrix by columns, so the offsets in the last four values are the translation,
    // giving s = scaleS x + offsetS.
    const GLfloat matrix[16] = {transform.scaleS, 0, 0, 0, 0, transform.scaleT, 0, 0, 0, 0, 1, 0,
                                transform.offsetS, transform.offsetT, 0, 1};
    glLoadMatrixf(matrix);
    glMatrixMode(GLenum(mode));
}
