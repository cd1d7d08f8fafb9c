// TGA reader: header, pixel data of uncompressed types 2 and 3, and the greyscale conversion.
// Every size in the header is checked against what the source still holds before memory is taken.
#include "image/tga.h"

#include "image/file_io.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>
#include <vector>

namespace {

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

// Sizes count bytes of buffer, within the limit; false where it cannot be had.
bool allocate(std::vector<uint8_t>& buffer, uint64_t count, uint64_t maxBufferBytes) {
    if (count > maxBufferBytes || count > SIZE_MAX) return false;
    try {
        buffer.resize(static_cast<size_t>(count));
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
    return true;
}

std::unique_ptr<TgaImage> recordWithStatus(TgaStatus status) {
    std::unique_ptr<TgaImage> image(new (std::nothrow) TgaImage);
    if (image != nullptr) image->status = status;
    return image;
}

}  // namespace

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

TgaStatus readTgaHeader(TgaByteSource& source, TgaHeader& header) {
    uint8_t bytes[18];
    if (source.read(bytes, sizeof bytes) != sizeof bytes) return TgaStatus::ReadError;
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
    return TgaStatus::Ok;
}

TgaStatus checkTgaHeader(const TgaHeader& header) {
    if (header.imageType == 1) return TgaStatus::ColourMapped;
    if (header.imageType != 2 && header.imageType != 3) return TgaStatus::Unsupported;
    if (header.width == 0 || header.height == 0 || header.pixelDepth < 8) return TgaStatus::Unsupported;
    return TgaStatus::Ok;
}

namespace {

// Skips what lies between the header and the pixels: the ID, then (colour map type 1 only) the
// colour map, whose entries take whole bytes; the first-entry index does not change its length.
bool skipToPixels(TgaByteSource& source, const TgaHeader& header) {
    uint64_t skipped = header.idLength;
    if (header.colourMapType == 1) {
        skipped += static_cast<uint64_t>(header.colourMapLength) * ((header.colourMapEntrySize + 7u) / 8u);
    }
    return skipBytes(source, skipped);
}

}  // namespace

TgaStatus readTgaPixels(TgaByteSource& source, const TgaHeader& header, TgaImage& image, uint64_t maxBufferBytes) {
    // Callers check first; repeated here so no header can reach the loops below with a zero size.
    const TgaStatus headerStatus = checkTgaHeader(header);
    if (headerStatus != TgaStatus::Ok) return headerStatus;

    if (!skipToPixels(source, header)) return TgaStatus::ReadError;

    const size_t width = header.width;
    const size_t height = header.height;
    const size_t bytesPerPixel = header.pixelDepth / 8u;  // 15 bits give 1
    // At most 65535 x 65535 x 31 bytes: fits 64 bits, not necessarily size_t.
    const uint64_t size = static_cast<uint64_t>(width) * height * bytesPerPixel;
    const int64_t available = source.remaining();
    if (available >= 0 && static_cast<uint64_t>(available) < size) return TgaStatus::ReadError;
    if (size > SIZE_MAX) return TgaStatus::OutOfMemory;

    std::vector<uint8_t>& pixels = image.pixels;
    if (available >= 0) {
        if (!allocate(pixels, size, maxBufferBytes)) return TgaStatus::OutOfMemory;
        const size_t got = source.read(pixels.data(), static_cast<size_t>(size));
        if (got != size) {
            // The source shrank or failed under us: the buffer stays with the record, defined
            // (the bytes not read are the zeros it was made with).
            return TgaStatus::ReadError;
        }
    } else {
        // Unknown length: gather the data in steps, so a lying header costs no more memory than
        // the data that arrives; the buffer counts as taken once it is all there.
        std::vector<uint8_t> gathered;
        try {
            while (gathered.size() < size) {
                const size_t step = static_cast<size_t>(std::min<uint64_t>(size - gathered.size(), kChunkBytes));
                const size_t start = gathered.size();
                gathered.resize(start + step);
                if (source.read(gathered.data() + start, step) != step) return TgaStatus::ReadError;
            }
        } catch (const std::bad_alloc&) {
            return TgaStatus::OutOfMemory;
        }
        if (size > maxBufferBytes) return TgaStatus::OutOfMemory;
        pixels = std::move(gathered);
    }

    applyOrigin(pixels.data(), width, height, bytesPerPixel, header.descriptor);
    // Stored B, G, R (, A): exchange bytes 0 and 2 so the buffer reads R, G, B (, A).
    if (bytesPerPixel >= 3) {
        for (size_t i = 0; i < size; i += bytesPerPixel) std::swap(pixels[i], pixels[i + 2]);
    }
    return TgaStatus::Ok;
}

TgaStatus readTgaRows(TgaByteSource& source, const TgaHeader& header, TgaRowSink& sink) {
    const TgaStatus headerStatus = checkTgaHeader(header);
    if (headerStatus != TgaStatus::Ok) return headerStatus;
    if (!skipToPixels(source, header)) return TgaStatus::ReadError;

    const size_t width = header.width;
    const size_t height = header.height;
    const size_t bytesPerPixel = header.pixelDepth / 8u;
    // At most 65535 x 65535 x 31 bytes.
    const uint64_t size = static_cast<uint64_t>(width) * height * bytesPerPixel;
    const int64_t available = source.remaining();
    if (available >= 0 && static_cast<uint64_t>(available) < size) return TgaStatus::ReadError;

    // At most 65535 x 31 bytes.
    const size_t rowBytes = width * bytesPerPixel;
    std::vector<uint8_t> row;
    if (!allocate(row, rowBytes, kTgaNoBufferLimit)) return TgaStatus::OutOfMemory;
    if (!sink.begin()) return TgaStatus::OutOfMemory;
    for (size_t stored = 0; stored < height; ++stored) {
        if (source.read(row.data(), rowBytes) != rowBytes) return TgaStatus::ReadError;
        // One row as applyOrigin and the exchange of R and B leave it in the whole buffer.
        applyOrigin(row.data(), width, 1, bytesPerPixel, static_cast<uint8_t>(header.descriptor & kRightOrigin));
        if (bytesPerPixel >= 3) {
            for (size_t i = 0; i < rowBytes; i += bytesPerPixel) std::swap(row[i], row[i + 2]);
        }
        sink.row((header.descriptor & kTopOrigin) ? height - 1 - stored : stored, row.data());
    }
    return TgaStatus::Ok;
}

uint8_t tgaGreyLevel(const uint8_t* rgb) {
    // Double precision in this order, truncated. Below 256 always.
    const double level = (0.3 * rgb[0] + 0.59 * rgb[1]) + 0.11 * rgb[2];
    return static_cast<uint8_t>(static_cast<int>(level));
}

std::unique_ptr<TgaImage> readTga(TgaByteSource& source, uint64_t maxBufferBytes) {
    std::unique_ptr<TgaImage> image = recordWithStatus(TgaStatus::Ok);
    if (image == nullptr) return nullptr;
    TgaHeader header;
    TgaStatus status = readTgaHeader(source, header);
    if (status == TgaStatus::Ok) {
        image->imageType = header.imageType;
        image->bitsPerPixel = header.pixelDepth;
        image->width = header.width;
        image->height = header.height;
        status = checkTgaHeader(header);
    }
    if (status == TgaStatus::Ok) status = readTgaPixels(source, header, *image, maxBufferBytes);
    image->status = status;
    return image;
}

std::unique_ptr<TgaImage> decodeTga(const uint8_t* bytes, size_t size, uint64_t maxBufferBytes) {
    TgaMemorySource source(bytes, bytes == nullptr ? 0 : size);
    return readTga(source, maxBufferBytes);
}

std::unique_ptr<TgaImage> loadTga(const char* path, uint64_t maxBufferBytes) {
    // Only regular files are read (openRegularFile does not wait for a FIFO's writer either). A
    // name that does not open is CannotOpen; a directory, FIFO or device is ReadError, as the
    // first read of a directory would be.
    OpenFailure failure = OpenFailure::None;
    const FileHandle file = openRegularFile(path, &failure);
    if (!file) {
        return recordWithStatus(failure == OpenFailure::CannotOpen ? TgaStatus::CannotOpen : TgaStatus::ReadError);
    }
    TgaFileSource source(file.get());
    return readTga(source, maxBufferBytes);
}

bool convertTgaToGreyscale(TgaImage& image, uint64_t maxBufferBytes) {
    if (image.bitsPerPixel == 8) return true;
    const size_t bytesPerPixel = image.bitsPerPixel / 8u;
    if (bytesPerPixel < 3 || image.width <= 0 || image.height <= 0) return false;
    const size_t count = static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
    if (image.pixels.size() < count * bytesPerPixel) return false;
    std::vector<uint8_t> grey;
    if (!allocate(grey, count, maxBufferBytes)) return false;
    const uint8_t* source = image.pixels.data();
    for (size_t i = 0; i < count; ++i, source += bytesPerPixel) grey[i] = tgaGreyLevel(source);
    image.pixels = std::move(grey);
    image.bitsPerPixel = 8;
    image.imageType = 3;
    return true;
}
