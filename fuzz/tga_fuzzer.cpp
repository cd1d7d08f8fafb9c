// libFuzzer target for the TGA reader: decode from memory, convert to grey when read, release.
#include <cstddef>
#include <cstdint>

#include "image/tga.h"

#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::unique_ptr<TgaImage> image = decodeTga(data, size);
    if (image != nullptr && image->status == TgaStatus::Ok) convertTgaToGreyscale(*image);
    return 0;
}
