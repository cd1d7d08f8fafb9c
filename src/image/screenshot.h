// The screen grab: the GL read buffer read back and saved as the next numbered TGA file.
#pragma once

#include "image/tga_writer.h"

// Reads width x height RGBA pixels from the current GL read buffer at (x, y), the lower-left
// corner in window pixels, and writes them with writeNumberedTga as a 32-bit TGA, advancing
// screenshotCount as it does. Needs a current GL context. Returns the writer's result (Failed
// also for sizes that do not fit the format or a buffer that cannot be allocated; neither uses a
// number nor calls GL).
TgaWriteStatus saveScreenshot(const char* prefix, int& screenshotCount, int x, int y, int width, int height);
