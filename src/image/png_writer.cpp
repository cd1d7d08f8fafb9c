// PNG encoding through libpng. libpng reports errors by longjmp, so the jump target lives in a
// function whose frame holds no object with a destructor, and the output callback turns a failed
// allocation into a libpng error instead of letting an exception cross C frames.
#include "image/png_writer.h"

#include <png.h>

#include <csetjmp>
#include <cstddef>
#include <new>

namespace {

struct PngOutput {
    std::vector<uint8_t>* bytes;
};

void appendBytes(png_structp png, png_bytep data, size_t length) {
    auto* output = static_cast<PngOutput*>(png_get_io_ptr(png));
    bool appended = true;
    try {
        output->bytes->insert(output->bytes->end(), data, data + length);
    } catch (const std::bad_alloc&) {
        appended = false;
    }
    if (!appended) png_error(png, "out of memory");
}

void flushNothing(png_structp) {}

[[noreturn]] void jumpOnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }

void ignoreWarning(png_structp, png_const_charp) {}

void writeImage(png_structp png, png_infop info, int width, int height, const uint8_t* rgb) {
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const size_t stride = size_t(width) * 3;
    for (int row = 0; row < height; ++row) png_write_row(png, rgb + size_t(row) * stride);
    png_write_end(png, nullptr);
}

// The only frame between setjmp and libpng: nothing here needs unwinding.
bool encodeGuarded(png_structp png, png_infop info, int width, int height, const uint8_t* rgb) {
    if (setjmp(png_jmpbuf(png))) return false;
    writeImage(png, info, width, height, rgb);
    return true;
}

}  // namespace

std::vector<uint8_t> encodePngRgb8(int width, int height, const uint8_t* rgb) {
    std::vector<uint8_t> bytes;
    if (rgb == nullptr || width < 1 || height < 1) return bytes;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, jumpOnError, ignoreWarning);
    if (png == nullptr) return bytes;
    png_infop info = png_create_info_struct(png);
    PngOutput output{&bytes};
    bool encoded = false;
    if (info != nullptr) {
        png_set_write_fn(png, &output, appendBytes, flushNothing);
        encoded = encodeGuarded(png, info, width, height, rgb);
    }
    png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
    if (!encoded) {
        bytes.clear();
        bytes.shrink_to_fit();
    }
    return bytes;
}
