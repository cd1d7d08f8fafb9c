// Texture uploads: one function for every R, G, B image the viewer hands to OpenGL.
#include "image/texture_upload.h"

#include "image/bmp.h"

#include <cstdio>
#include <memory>
#include <string>

namespace {

// Whether the current context can hold the texture; prints the refusal when it cannot.
bool fitsTexture(int width, int height) {
    GLint maxTextureSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize);
    const std::string problem = textureSizeProblem(width, height, maxTextureSize);
    if (problem.empty()) return true;
    std::fprintf(stderr, "Error: %s\n", problem.c_str());
    return false;
}

}  // namespace

std::string textureSizeProblem(int width, int height, int maxTextureSize) {
    if (width <= maxTextureSize && height <= maxTextureSize) return "";
    char text[160];
    std::snprintf(text, sizeof text, "Image of %d x %d pixels is larger than the largest texture, %d x %d.", width,
                  height, maxTextureSize, maxTextureSize);
    return text;
}

void pushTightRgbUnpack() {
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_SWAP_BYTES, GL_FALSE);
}

bool uploadRgbTexture(GLuint textureName, int width, int height, const uint8_t* pixels) {
    if (!fitsTexture(width, height)) return false;
    glBindTexture(GL_TEXTURE_2D, textureName);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    // Rows of 3 x width bytes with no padding, which the default alignment of 4 does not describe
    // unless the width is a multiple of 4.
    pushTightRgbUnpack();
    glTexImage2D(GL_TEXTURE_2D, 0, 3, width, height, 0, GL_RGB, GL_UNSIGNED_BYTE, pixels);
    glPopClientAttrib();
    return true;
}

bool loadBmpTexture(const char* path, GLuint& textureName) {
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, textureName);
    std::string message;
    const std::unique_ptr<RgbImage> image = loadBmpImage(path, message);
    std::fputs(message.c_str(), stderr);
    // Checked before a name is made, so a refused image leaves the slot as it was.
    if (!image || !fitsTexture(image->sizeX, image->sizeY)) return false;
    // The name held before is not deleted: it may still be bound in an earlier display list.
    glGenTextures(1, &textureName);
    return uploadRgbTexture(textureName, image->sizeX, image->sizeY, image->data.data());
}
