// PNG writing through libpng's simplified write interface, which handles its own errors (no
// longjmp reaches this code) and prints nothing.
#include "image/png_writer.h"

#include <png.h>

#include <cstring>
#include <new>
#include <stdexcept>

namespace {

// libpng's buffer-size bounds are computed in 32 bits for part of the way; pictures are kept far
// enough below that for the bounds to hold.
constexpr uint64_t kMaxPictureBytes = 0x7fffffff;

}  // namespace

std::vector<uint8_t> encodePngRgb8(int width, int height, const uint8_t* rgb) {
    if (width < 1 || height < 1 || rgb == nullptr) return {};
    if (uint64_t(width) * uint64_t(height) * 3u > kMaxPictureBytes) return {};

    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width);
    image.height = png_uint_32(height);
    image.format = PNG_FORMAT_RGB;

    // The bound is never reached, so one compression pass is enough; the vector is cut to the size
    // written afterwards.
    std::vector<uint8_t> file;
    try {
        file.resize(PNG_IMAGE_PNG_SIZE_MAX(image));
    } catch (const std::bad_alloc&) {
        return {};
    } catch (const std::length_error&) {
        return {};
    }
    png_alloc_size_t written = file.size();
    const bool ok = png_image_write_to_memory(&image, file.data(), &written, 0, rgb, 0, nullptr) != 0;
    png_image_free(&image);
    if (!ok || written > file.size()) return {};
    file.resize(written);
    file.shrink_to_fit();
    return file;
}
