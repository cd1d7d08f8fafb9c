// Screen grab: reads the GL read buffer back and hands it to the numbered TGA writer.
#include "image/screenshot.h"

#include <GL/gl.h>

#include <cstddef>
#include <new>
#include <utility>
#include <vector>

TgaWriteStatus saveScreenshot(const char* prefix, int& screenshotCount, int x, int y, int width, int height) {
    // The TGA header holds unsigned 16-bit sizes.
    if (prefix == nullptr || width <= 0 || height <= 0 || width > 65535 || height > 65535)
        return TgaWriteStatus::Failed;
    std::vector<uint8_t> pixels;
    try {
        pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    } catch (const std::bad_alloc&) {
        return TgaWriteStatus::Failed;
    }
    // Rows come back bottom first, R, G, B, A, with no gap (4-byte pixels). The pack state is
    // pinned to its defaults so state changed elsewhere cannot make GL write past the buffer.
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_SKIP_ROWS, 0);
    glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_PACK_SWAP_BYTES, GL_FALSE);
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glPopClientAttrib();
    return writeNumberedTga(prefix, screenshotCount, width, height, 32, std::move(pixels));
}
