// The GL side of BMP loading: one decoded image uploaded as a linearly filtered texture object.
#include "image/bmp.h"

int loadBmpTexture(const char* path, GLuint& textureName) {
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, textureName);
    std::unique_ptr<RgbImage> image = loadBmpImage(path);
    if (!image) return 0;

    // The name held before is not deleted: it may still be bound in an earlier display list.
    glGenTextures(1, &textureName);
    glBindTexture(GL_TEXTURE_2D, textureName);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    // Rows are 3 x sizeX bytes with no padding, which the default alignment of 4 does not describe.
    GLint previousAlignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &previousAlignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, 3, image->sizeX, image->sizeY, 0, GL_RGB, GL_UNSIGNED_BYTE,
                 image->data.data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, previousAlignment);
    return 1;
}
