// Texture uploads: one function for every R, G, B image the viewer hands to OpenGL.
#include "image/texture_upload.h"

#include "image/bmp.h"

#include <memory>

void uploadRgbTexture(GLuint textureName, int width, int height, const uint8_t* pixels) {
    glBindTexture(GL_TEXTURE_2D, textureName);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    // Rows of 3 x width bytes with no padding, which the default alignment of 4 does not describe
    // unless the width is a multiple of 4.
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_SWAP_BYTES, GL_FALSE);
    glTexImage2D(GL_TEXTURE_2D, 0, 3, width, height, 0, GL_RGB, GL_UNSIGNED_BYTE, pixels);
    glPopClientAttrib();
}

bool loadBmpTexture(const char* path, GLuint& textureName) {
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, textureName);
    const std::unique_ptr<RgbImage> image = loadBmpImage(path);
    if (!image) return false;
    // The name held before is not deleted: it may still be bound in an earlier display list.
    glGenTextures(1, &textureName);
    uploadRgbTexture(textureName, image->sizeX, image->sizeY, image->data.data());
    return true;
}
