// TGA reader: header, pixel data of uncompressed types 2 and 3, and the greyscale conversion.
// Every size in the header is checked against what the source still holds before memory is taken.
#include "image/tga.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace {

uint8_t* allocateWithNew(size_t count) { return new (std::nothrow) uint8_t[count]; }

// Descriptor bits that say where the first stored pixel lies.
constexpr uint8_t kRightOrigin = 0x10;
constexpr uint8_t kTopOrigin = 0x20;

// Largest read handed to a source at once when its size is unknown, so a lying header costs
// no more memory than the data that actually arrives, plus one step.
constexpr size_t kChunkBytes = 1 << 20;

uint16_t littleEndian16(const uint8_t* bytes) {
    return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
}

// Reads and drops count bytes. False when the source ends first.
bool skipBytes(TgaByteSource& source, uint64_t count) {
    uint8_t scratch[4096];
    while (count > 0) {
        const size_t step = static_cast<size_t>(std::min<uint64_t>(count, sizeof scratch));
        if (source.read(scratch, step) != step) return false;
        count -= step;
    }
    return true;
}

// Puts the rows bottom first and each row left to right, whatever corner the file starts at.
void applyOrigin(uint8_t* pixels, size_t width, size_t height, size_t bytesPerPixel, uint8_t descriptor) {
    const size_t rowBytes = width * bytesPerPixel;
    if (descriptor & kTopOrigin) {
        for (size_t top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
            std::swap_ranges(pixels + top * rowBytes, pixels + (top + 1) * rowBytes, pixels + bottom * rowBytes);
        }
    }
    if (descriptor & kRightOrigin) {
        for (size_t row = 0; row < height; ++row) {
            uint8_t* rowStart = pixels + row * rowBytes;
            for (size_t left = 0, right = width - 1; left < right; ++left, --right) {
                std::swap_ranges(rowStart + left * bytesPerPixel, rowStart + (left + 1) * bytesPerPixel,
                                 rowStart + right * bytesPerPixel);
            }
        }
    }
}

}  // namespace

uint8_t* (*tgaAllocateBytes)(size_t count) = allocateWithNew;

size_t TgaMemorySource::read(uint8_t* destination, size_t count) {
    const size_t available = size_ - position_;
    const size_t taken = std::min(count, available);
    if (taken > 0) std::memcpy(destination, bytes_ + position_, taken);
    position_ += taken;
    return taken;
}

int64_t TgaMemorySource::remaining() const { return static_cast<int64_t>(size_ - position_); }

size_t TgaFileSource::read(uint8_t* destination, size_t count) {
    return std::fread(destination, 1, count, stream_);
}

int64_t TgaFileSource::remaining() const {
    struct stat info;
    if (fstat(fileno(stream_), &info) != 0 || !S_ISREG(info.st_mode)) return -1;
    const off_t position = ftello(stream_);
    if (position < 0) return -1;
    return info.st_size > position ? static_cast<int64_t>(info.st_size - position) : 0;
}

int readTgaHeader(TgaByteSource& source, TgaHeader& header) {
    uint8_t bytes[18];
    if (source.read(bytes, sizeof bytes) != sizeof bytes) return kTgaReadError;
    header.idLength = bytes[0];
    header.colourMapType = bytes[1];
    header.imageType = bytes[2];
    header.colourMapFirstEntry = littleEndian16(bytes + 3);
    header.colourMapLength = littleEndian16(bytes + 5);
    header.colourMapEntrySize = bytes[7];
    header.xOrigin = littleEndian16(bytes + 8);
    header.yOrigin = littleEndian16(bytes + 10);
    header.width = littleEndian16(bytes + 12);
    header.height = littleEndian16(bytes + 14);
    header.pixelDepth = bytes[16];
    header.descriptor = bytes[17];
    return kTgaOk;
}

int checkTgaHeader(const TgaHeader& header) {
    if (header.imageType == 1) return kTgaColourMapped;
    if (header.imageType != 2 && header.imageType != 3) return kTgaUnsupported;
    if (header.width == 0 || header.height == 0 || header.pixelDepth < 8) return kTgaUnsupported;
    return kTgaOk;
}

int readTgaPixels(TgaByteSource& source, const TgaHeader& header, TgaImage& image) {
    // Callers check first; repeated here so no header can reach the loops below with a zero size.
    const int headerStatus = checkTgaHeader(header);
    if (headerStatus != kTgaOk) return headerStatus;

    // The ID comes first, then (colour map type 1 only) the colour map, whose entries take whole
    // bytes; the first-entry index does not change its length.
    uint64_t skipped = header.idLength;
    if (header.colourMapType == 1) {
        skipped += static_cast<uint64_t>(header.colourMapLength) * ((header.colourMapEntrySize + 7u) / 8u);
    }
    if (!skipBytes(source, skipped)) return kTgaReadError;

    const size_t width = header.width;
    const size_t height = header.height;
    const size_t bytesPerPixel = header.pixelDepth / 8u;  // 15 bits give 1
    // At most 65535 x 65535 x 31 bytes: fits 64 bits, not necessarily size_t.
    const uint64_t size = static_cast<uint64_t>(width) * height * bytesPerPixel;
    const int64_t available = source.remaining();
    if (available >= 0 && static_cast<uint64_t>(available) < size) return kTgaReadError;
    if (size > SIZE_MAX) return kTgaOutOfMemory;

    uint8_t* pixels = nullptr;
    if (available >= 0) {
        pixels = tgaAllocateBytes(static_cast<size_t>(size));
        if (pixels == nullptr) return kTgaOutOfMemory;
        image.pixels = pixels;
        const size_t got = source.read(pixels, static_cast<size_t>(size));
        if (got != size) {
            // The source shrank or failed under us: the buffer stays with the record, defined.
            std::memset(pixels + got, 0, static_cast<size_t>(size) - got);
            return kTgaReadError;
        }
    } else {
        // Unknown length: gather the data in steps, allocating the buffer only once it is all there.
        std::vector<uint8_t> gathered;
        try {
            while (gathered.size() < size) {
                const size_t step = static_cast<size_t>(std::min<uint64_t>(size - gathered.size(), kChunkBytes));
                const size_t start = gathered.size();
                gathered.resize(start + step);
                if (source.read(gathered.data() + start, step) != step) return kTgaReadError;
            }
        } catch (const std::bad_alloc&) {
            return kTgaOutOfMemory;
        }
        pixels = tgaAllocateBytes(static_cast<size_t>(size));
        if (pixels == nullptr) return kTgaOutOfMemory;
        std::memcpy(pixels, gathered.data(), static_cast<size_t>(size));
        image.pixels = pixels;
    }

    applyOrigin(pixels, width, height, bytesPerPixel, header.descriptor);
    // Stored B, G, R (, A): exchange bytes 0 and 2 so the buffer reads R, G, B (, A).
    if (bytesPerPixel >= 3) {
        for (size_t i = 0; i < size; i += bytesPerPixel) std::swap(pixels[i], pixels[i + 2]);
    }
    return kTgaOk;
}

TgaImage* readTga(TgaByteSource& source) {
    TgaImage* image = new (std::nothrow) TgaImage;
    if (image == nullptr) return nullptr;
    TgaHeader header;
    int status = readTgaHeader(source, header);
    if (status == kTgaOk) {
        image->imageType = header.imageType;
        image->bitsPerPixel = header.pixelDepth;
        image->width = header.width;
        image->height = header.height;
        status = checkTgaHeader(header);
    }
    if (status == kTgaOk) status = readTgaPixels(source, header, *image);
    image->status = status;
    return image;
}

TgaImage* decodeTga(const uint8_t* bytes, size_t size) {
    TgaMemorySource source(bytes, bytes == nullptr ? 0 : size);
    return readTga(source);
}

static TgaImage* recordWithStatus(int status) {
    TgaImage* image = new (std::nothrow) TgaImage;
    if (image != nullptr) image->status = status;
    return image;
}

TgaImage* loadTga(const char* path) {
    // The open does not wait for a writer, so a FIFO in place of the heightmap cannot hold
    // start-up. Only regular files are read: a FIFO or a device has no size to check a header
    // against and could feed bytes without end. A directory opens on Linux; its first read
    // fails, which gives kTgaReadError like any unreadable file.
    const int descriptor = path == nullptr ? -1 : open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) return recordWithStatus(kTgaCannotOpen);
    struct stat info;
    if (fstat(descriptor, &info) != 0 || !(S_ISREG(info.st_mode) || S_ISDIR(info.st_mode))) {
        close(descriptor);
        return recordWithStatus(kTgaReadError);
    }
    FILE* stream = fdopen(descriptor, "rb");
    if (stream == nullptr) {
        close(descriptor);
        return recordWithStatus(kTgaReadError);
    }
    TgaFileSource source(stream);
    TgaImage* image = readTga(source);
    std::fclose(stream);
    return image;
}

void freeTga(TgaImage* image) {
    if (image == nullptr) return;
    delete[] image->pixels;
    delete image;
}

bool convertTgaToGreyscale(TgaImage* image) {
    if (image == nullptr) return false;
    if (image->bitsPerPixel == 8) return true;
    const size_t bytesPerPixel = image->bitsPerPixel / 8u;
    if (bytesPerPixel < 3 || image->pixels == nullptr || image->width <= 0 || image->height <= 0) return false;
    const size_t count = static_cast<size_t>(image->width) * static_cast<size_t>(image->height);
    uint8_t* grey = tgaAllocateBytes(count);
    if (grey == nullptr) return false;
    const uint8_t* source = image->pixels;
    for (size_t i = 0; i < count; ++i, source += bytesPerPixel) {
        // Double precision in this order, truncated: (128, 128, 128) gives 127. Below 256 always.
        const double level = (0.3 * source[0] + 0.59 * source[1]) + 0.11 * source[2];
        grey[i] = static_cast<uint8_t>(static_cast<int>(level));
    }
    delete[] image->pixels;
    image->pixels = grey;
    image->bitsPerPixel = 8;
    image->imageType = 3;
    return true;
}
