// libFuzzer target for the DIB decoder: any bytes must give an image of consistent size or a
// refusal with a reason, without reading out of bounds or allocating out of proportion.
#include "image/bmp.h"

#include <cstdlib>

// A smaller cap than the default keeps run-length inputs that describe large images fast;
// the code path is the same.
constexpr uint64_t kFuzzMaxImageBytes = uint64_t(1) << 22;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    DibError error = DibError::None;
    std::unique_ptr<RgbImage> image = decodeDib(data, size, &error, kFuzzMaxImageBytes);
    if (image) {
        if (error != DibError::None || image->sizeX <= 0 || image->sizeY <= 0 ||
            image->data.size() != size_t(image->sizeX) * size_t(image->sizeY) * 3)
            std::abort();
    } else if (error == DibError::None || error == DibError::CannotRead) {
        std::abort();
    }
    return 0;
}
