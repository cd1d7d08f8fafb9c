// libFuzzer target for the TGA reader: decode from memory, convert to grey when read, release.
#include <cstddef>
#include <cstdint>

#include "image/tga.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TgaImage* image = decodeTga(data, size);
    if (image != nullptr && image->status == kTgaOk) convertTgaToGreyscale(image);
    freeTga(image);
    return 0;
}
