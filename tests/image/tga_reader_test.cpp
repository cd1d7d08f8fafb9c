// Tests of the TGA reader over in-memory fixtures: byte order, status codes, ID and colour-map
// skipping, origin bits, size checks before allocation, and the greyscale conversion.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "image/tga.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Header fields of a fixture, set by name: Tga().width(3).depth(16).file(body).
class Tga {
public:
    Tga& idLength(uint8_t v) { return put8(0, v); }
    Tga& colourMapType(uint8_t v) { return put8(1, v); }
    Tga& imageType(uint8_t v) { return put8(2, v); }
    Tga& firstEntry(uint16_t v) { return put16(3, v); }
    Tga& mapLength(uint16_t v) { return put16(5, v); }
    Tga& entrySize(uint8_t v) { return put8(7, v); }
    Tga& width(uint16_t v) { return put16(12, v); }
    Tga& height(uint16_t v) { return put16(14, v); }
    Tga& depth(uint8_t v) { return put8(16, v); }
    Tga& descriptor(uint8_t v) { return put8(17, v); }
    // The 18 header bytes followed by body (ID, colour map and pixels as stored).
    Bytes file(const Bytes& body = {}) const {
        Bytes all = bytes_;
        all.insert(all.end(), body.begin(), body.end());
        return all;
    }

private:
    Tga& put8(size_t offset, uint8_t v) {
        bytes_[offset] = v;
        return *this;
    }
    Tga& put16(size_t offset, uint16_t v) {
        bytes_[offset] = static_cast<uint8_t>(v & 0xFF);  // little-endian
        bytes_[offset + 1] = static_cast<uint8_t>(v >> 8);
        return *this;
    }
    // Defaults: type 2, 1 x 1, 24 bits, descriptor 0.
    Bytes bytes_ = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 24, 0};
};

Bytes firstBytes(const Bytes& bytes, size_t count) { return Bytes(bytes.begin(), bytes.begin() + count); }

struct TgaDeleter {
    void operator()(TgaImage* image) const { freeTga(image); }
};
using TgaPtr = std::unique_ptr<TgaImage, TgaDeleter>;

TgaPtr decode(const Bytes& file) { return TgaPtr(decodeTga(file.data(), file.size())); }

Bytes pixelsOf(const TgaImage& image) {
    const size_t size = static_cast<size_t>(image.width) * image.height * (image.bitsPerPixel / 8);
    return image.pixels == nullptr ? Bytes{} : Bytes(image.pixels, image.pixels + size);
}

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Replaces the reader's allocator for one scope; counts calls, and fails them when asked.
class AllocatorOverride {
public:
    explicit AllocatorOverride(bool fail) {
        calls = 0;
        failing = fail;
        saved_ = tgaAllocateBytes;
        tgaAllocateBytes = [](size_t count) -> uint8_t* {
            ++calls;
            return failing ? nullptr : new (std::nothrow) uint8_t[count];
        };
    }
    ~AllocatorOverride() { tgaAllocateBytes = saved_; }
    static inline int calls = 0;
    static inline bool failing = false;

private:
    uint8_t* (*saved_)(size_t);
};

// A source that cannot tell its length, as a pipe.
class UnsizedSource : public TgaByteSource {
public:
    explicit UnsizedSource(const Bytes& bytes) : inner_(bytes.data(), bytes.size()) {}
    size_t read(uint8_t* destination, size_t count) override { return inner_.read(destination, count); }
    int64_t remaining() const override { return -1; }

private:
    TgaMemorySource inner_;
};

struct PixelCase {
    const char* name;
    Bytes file;
    uint8_t imageType;
    uint8_t bitsPerPixel;
    Bytes pixels;
};

TEST(TgaReader, StoresPixelsInRgbOrderAndKeepsSmallPixels) {
    const PixelCase cases[] = {
        {"24-bit B,G,R becomes R,G,B", Tga().file({10, 20, 30}), 2, 24, {30, 20, 10}},
        {"32-bit alpha stays last", Tga().depth(32).file({10, 20, 30, 40}), 2, 32, {30, 20, 10, 40}},
        {"8-bit unchanged", Tga().imageType(3).width(3).depth(8).file({7, 8, 9}), 3, 8, {7, 8, 9}},
        {"16-bit two bytes, unswapped", Tga().width(2).depth(16).file({1, 2, 3, 4}), 2, 16, {1, 2, 3, 4}},
        {"15-bit one byte per pixel", Tga().imageType(3).width(2).depth(15).file({5, 6}), 3, 15, {5, 6}},
        {"bytes after the pixels ignored", Tga().file({1, 2, 3, 99, 99}), 2, 24, {3, 2, 1}},
    };
    for (const PixelCase& c : cases) {
        SCOPED_TRACE(c.name);
        TgaPtr image = decode(c.file);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->status, kTgaOk);
        EXPECT_EQ(image->imageType, c.imageType);
        EXPECT_EQ(image->bitsPerPixel, c.bitsPerPixel);
        EXPECT_EQ(pixelsOf(*image), c.pixels);
    }
}

TEST(TgaReader, RefusesInTheOrderHeaderTypeSizeData) {
    const Bytes whole = Tga().width(2).file({1, 2, 3, 4, 5, 6});
    struct StatusCase {
        const char* name;
        Bytes file;
        int status;
    };
    const StatusCase cases[] = {
        {"empty file", {}, kTgaReadError},
        {"one byte", {0}, kTgaReadError},
        {"17 header bytes", firstBytes(whole, 17), kTgaReadError},
        {"cut header of type 1", firstBytes(Tga().imageType(1).file(), 12), kTgaReadError},
        {"type 1 colour-mapped", Tga().imageType(1).depth(8).file({0}), kTgaColourMapped},
        {"type 1 with zero width", Tga().imageType(1).width(0).file(), kTgaColourMapped},
        {"type 0", Tga().imageType(0).file({1, 2, 3}), kTgaUnsupported},
        {"type 9", Tga().imageType(9).file({1, 2, 3}), kTgaUnsupported},
        {"type 10", Tga().imageType(10).file({1, 2, 3}), kTgaUnsupported},
        {"type 11", Tga().imageType(11).file({1, 2, 3}), kTgaUnsupported},
        {"type 255", Tga().imageType(255).file({1, 2, 3}), kTgaUnsupported},
        {"RLE type with no data refused before the data", Tga().imageType(10).file(), kTgaUnsupported},
        {"zero width", Tga().width(0).file({1, 2, 3}), kTgaUnsupported},
        {"zero height", Tga().height(0).file({1, 2, 3}), kTgaUnsupported},
        {"7 bits per pixel", Tga().imageType(3).depth(7).file({1}), kTgaUnsupported},
        {"0 bits per pixel", Tga().imageType(3).depth(0).file(), kTgaUnsupported},
        {"zero width and no data: size before data", Tga().width(0).file(), kTgaUnsupported},
        {"no pixel data", Tga().width(2).file(), kTgaReadError},
        {"last pixel byte missing", firstBytes(whole, whole.size() - 1), kTgaReadError},
        {"ends inside the ID", concat({Tga().idLength(5).file(), {1, 2}}), kTgaReadError},
        {"ends inside the colour map",
         concat({Tga().colourMapType(1).mapLength(3).entrySize(24).file(), {1, 2, 3, 4}}), kTgaReadError},
        {"complete", whole, kTgaOk},
    };
    for (const StatusCase& c : cases) {
        SCOPED_TRACE(c.name);
        TgaPtr image = decode(c.file);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->status, c.status);
        if (c.status != kTgaOk) {
            EXPECT_EQ(image->pixels, nullptr);
        }
    }
}

TEST(TgaReader, PixelDataFollowsTheIdAndAnyColourMap) {
    const Bytes pixel = {10, 20, 30};
    const Bytes expected = {30, 20, 10};
    struct SkipCase {
        const char* name;
        Bytes file;
    };
    const SkipCase cases[] = {
        {"ID length 5", concat({Tga().idLength(5).file(), {1, 2, 3, 4, 5}, pixel})},
        {"ID length 255", concat({Tga().idLength(255).file(), Bytes(255, 7), pixel})},
        {"map of 3 x 24-bit entries", concat({Tga().colourMapType(1).mapLength(3).entrySize(24).file(),
                                              Bytes(9, 7), pixel})},
        {"map of 2 x 15-bit entries take 2 bytes each",
         concat({Tga().colourMapType(1).mapLength(2).entrySize(15).file(), Bytes(4, 7), pixel})},
        {"map of 2 x 32-bit entries", concat({Tga().colourMapType(1).mapLength(2).entrySize(32).file(),
                                              Bytes(8, 7), pixel})},
        {"first-entry index does not shorten the map",
         concat({Tga().colourMapType(1).firstEntry(2).mapLength(3).entrySize(8).file(), Bytes(3, 7),
                 pixel})},
        {"ID then map", concat({Tga().idLength(2).colourMapType(1).mapLength(1).entrySize(16).file(),
                                Bytes(4, 7), pixel})},
        {"map fields without colour map type 1 are not a map",
         concat({Tga().colourMapType(0).mapLength(3).entrySize(24).file(), pixel})},
    };
    for (const SkipCase& c : cases) {
        SCOPED_TRACE(c.name);
        TgaPtr image = decode(c.file);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->status, kTgaOk);
        EXPECT_EQ(pixelsOf(*image), expected);
    }
}

TEST(TgaReader, ChecksTheSizeLeftBeforeAllocating) {
    AllocatorOverride allocator(false);
    TgaPtr huge = decode(Tga().width(65535).height(65535).depth(32).file(Bytes(64, 1)));
    ASSERT_NE(huge, nullptr);
    EXPECT_EQ(huge->status, kTgaReadError);
    EXPECT_EQ(huge->pixels, nullptr);
    TgaPtr oneShort = decode(Tga().width(2).file(Bytes(5, 1)));
    EXPECT_EQ(oneShort->status, kTgaReadError);
    EXPECT_EQ(AllocatorOverride::calls, 0);

    // A source of unknown length is read in steps: the buffer comes only once the data is there.
    const Bytes claimHuge = Tga().width(65535).height(65535).depth(32).file(Bytes(3000, 1));
    UnsizedSource unsized(claimHuge);
    TgaPtr fromPipe(readTga(unsized));
    EXPECT_EQ(fromPipe->status, kTgaReadError);
    EXPECT_EQ(fromPipe->pixels, nullptr);
    EXPECT_EQ(AllocatorOverride::calls, 0);

    const Bytes small = Tga().width(2).file({1, 2, 3, 4, 5, 6});
    UnsizedSource complete(small);
    TgaPtr read(readTga(complete));
    EXPECT_EQ(read->status, kTgaOk);
    EXPECT_EQ(pixelsOf(*read), (Bytes{3, 2, 1, 6, 5, 4}));
}

TEST(TgaReader, InnerStepsRefuseAnUncheckedHeader) {
    const Bytes file = Tga().height(0).file({1, 2, 3});
    TgaMemorySource source(file.data(), file.size());
    TgaHeader header;
    ASSERT_EQ(readTgaHeader(source, header), kTgaOk);
    TgaImage image;
    EXPECT_EQ(readTgaPixels(source, header, image), kTgaUnsupported);
    EXPECT_EQ(image.pixels, nullptr);
    EXPECT_EQ(source.remaining(), 3);
}

TEST(TgaReader, ReportsAPixelBufferThatCannotBeAllocated) {
    AllocatorOverride allocator(true);
    TgaPtr image = decode(Tga().width(2).file({1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(image->status, kTgaOutOfMemory);
    EXPECT_EQ(image->pixels, nullptr);
}

// Picture of 3 x 2 pixels, pixel p (bottom row first) stored as B, G, R = p, p + 10, p + 20.
TEST(TgaReader, OriginBitsGiveBottomRowFirstLeftToRight) {
    auto stored = [](std::initializer_list<int> order) {
        Bytes body;
        for (int p : order) body.insert(body.end(), {static_cast<uint8_t>(p), static_cast<uint8_t>(p + 10),
                                                     static_cast<uint8_t>(p + 20)});
        return body;
    };
    const Bytes expected = {20, 10, 0, 21, 11, 1, 22, 12, 2, 23, 13, 3, 24, 14, 4, 25, 15, 5};
    struct OriginCase {
        const char* name;
        uint8_t descriptor;
        Bytes body;
    };
    const OriginCase cases[] = {
        {"bottom left", 0x00, stored({0, 1, 2, 3, 4, 5})},
        {"bottom left with attribute bits", 0x08, stored({0, 1, 2, 3, 4, 5})},
        {"top left", 0x20, stored({3, 4, 5, 0, 1, 2})},
        {"bottom right", 0x10, stored({2, 1, 0, 5, 4, 3})},
        {"top right", 0x30, stored({5, 4, 3, 2, 1, 0})},
    };
    for (const OriginCase& c : cases) {
        SCOPED_TRACE(c.name);
        TgaPtr image = decode(Tga().width(3).height(2).descriptor(c.descriptor).file(c.body));
        ASSERT_EQ(image->status, kTgaOk);
        EXPECT_EQ(pixelsOf(*image), expected);
    }

    // Whole 2-byte pixels move; the bytes inside a pixel keep their order.
    TgaPtr sixteen = decode(Tga().width(3).depth(16).descriptor(0x10).file({1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(pixelsOf(*sixteen), (Bytes{5, 6, 3, 4, 1, 2}));
}

TEST(TgaReader, DimensionsAreUnsigned16Bit) {
    TgaPtr wide = decode(Tga().imageType(3).width(65535).height(1).depth(8).file(Bytes(65535, 9)));
    ASSERT_EQ(wide->status, kTgaOk);
    EXPECT_EQ(wide->width, 65535);
    EXPECT_EQ(wide->height, 1);
    TgaPtr high = decode(Tga().imageType(3).width(1).height(40000).depth(8).file(Bytes(40000, 9)));
    ASSERT_EQ(high->status, kTgaOk);
    EXPECT_EQ(high->height, 40000);
    EXPECT_EQ(high->pixels[39999], 9);
}

TEST(TgaGreyscale, WeightsInDoublePrecisionTruncated) {
    struct GreyCase {
        Bytes rgb;
        uint8_t grey;
    };
    const GreyCase cases[] = {
        {{128, 128, 128}, 127}, {{1, 1, 1}, 0},  {{100, 100, 100}, 100}, {{255, 255, 255}, 255},
        {{255, 0, 0}, 76},      {{0, 255, 0}, 150}, {{0, 0, 255}, 28},   {{0, 0, 0}, 0},
    };
    Bytes stored;
    for (const GreyCase& c : cases) stored.insert(stored.end(), {c.rgb[2], c.rgb[1], c.rgb[0]});
    TgaPtr image = decode(Tga().width(static_cast<uint16_t>(std::size(cases))).file(stored));
    ASSERT_EQ(image->status, kTgaOk);
    ASSERT_TRUE(convertTgaToGreyscale(image.get()));
    EXPECT_EQ(image->imageType, 3);
    EXPECT_EQ(image->bitsPerPixel, 8);
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(image->pixels[i], cases[i].grey) << "pixel " << i;

    // The truncation darkens 67 of the 256 neutral greys by one level.
    Bytes levels;
    for (int level = 0; level < 256; ++level) levels.insert(levels.end(), 4, static_cast<uint8_t>(level));
    TgaPtr ramp = decode(Tga().width(256).depth(32).file(levels));
    ASSERT_TRUE(convertTgaToGreyscale(ramp.get()));
    int darker = 0;
    for (int level = 0; level < 256; ++level) {
        EXPECT_TRUE(ramp->pixels[level] == level || ramp->pixels[level] == level - 1) << level;
        darker += ramp->pixels[level] != level;
    }
    EXPECT_EQ(darker, 67);
}

TEST(TgaGreyscale, IgnoresAlphaAndLeavesEightBitAlone) {
    TgaPtr rgba = decode(Tga().width(2).depth(32).file({30, 20, 10, 0, 30, 20, 10, 255}));
    ASSERT_TRUE(convertTgaToGreyscale(rgba.get()));
    EXPECT_EQ(rgba->pixels[0], rgba->pixels[1]);

    TgaPtr grey = decode(Tga().imageType(3).width(2).depth(8).file({128, 3}));
    uint8_t* before = grey->pixels;
    EXPECT_TRUE(convertTgaToGreyscale(grey.get()));
    EXPECT_EQ(grey->pixels, before);
    EXPECT_EQ(pixelsOf(*grey), (Bytes{128, 3}));
}

TEST(TgaGreyscale, TellsTheCallerWhenTheImageStaysInColour) {
    TgaPtr sixteen = decode(Tga().width(2).depth(16).file({1, 2, 3, 4}));
    EXPECT_FALSE(convertTgaToGreyscale(sixteen.get()));
    EXPECT_EQ(sixteen->bitsPerPixel, 16);
    EXPECT_EQ(pixelsOf(*sixteen), (Bytes{1, 2, 3, 4}));

    TgaPtr colour = decode(Tga().width(2).file({10, 20, 30, 40, 50, 60}));
    {
        AllocatorOverride allocator(true);
        EXPECT_FALSE(convertTgaToGreyscale(colour.get()));
        EXPECT_EQ(AllocatorOverride::calls, 1);
    }
    EXPECT_EQ(colour->bitsPerPixel, 24);
    EXPECT_EQ(colour->imageType, 2);
    EXPECT_EQ(pixelsOf(*colour), (Bytes{30, 20, 10, 60, 50, 40}));

    EXPECT_FALSE(convertTgaToGreyscale(nullptr));
    freeTga(nullptr);
}

class TgaFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/tga_reader_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        directory_ = pattern;
    }
    void TearDown() override {
        if (!directory_.empty()) std::filesystem::remove_all(directory_);
    }
    std::string directory_;
};

TEST_F(TgaFileTest, LoadTgaReadsFilesLikeDecodeTga) {
    const Bytes file = Tga().idLength(1).width(2).height(2).descriptor(0x20).file(
        {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    const std::string path = directory_ + "/image.tga";
    FILE* out = std::fopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fwrite(file.data(), 1, file.size(), out);
    std::fclose(out);

    TgaPtr loaded(loadTga(path.c_str()));
    TgaPtr decoded = decode(file);
    ASSERT_EQ(loaded->status, kTgaOk);
    EXPECT_EQ(pixelsOf(*loaded), pixelsOf(*decoded));
    EXPECT_EQ(pixelsOf(*loaded), (Bytes{9, 8, 7, 12, 11, 10, 3, 2, 1, 6, 5, 4}));

    TgaPtr missing(loadTga((directory_ + "/missing.tga").c_str()));
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->status, kTgaCannotOpen);
    EXPECT_EQ(missing->pixels, nullptr);
    TgaPtr directory(loadTga(directory_.c_str()));
    EXPECT_EQ(directory->status, kTgaReadError);
    TgaPtr nullPath(loadTga(nullptr));
    EXPECT_EQ(nullPath->status, kTgaCannotOpen);
}

// Only regular files are read: a FIFO without a writer is refused at once rather than waited
// on, and a pipe or device that could feed bytes without end is refused before any read.
TEST_F(TgaFileTest, LoadTgaRefusesFifosPipesAndDevices) {
    const std::string fifo = directory_ + "/fifo.tga";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const Bytes header = Tga().width(65535).height(65535).depth(32).file(Bytes(5000, 1));
    ASSERT_EQ(write(ends[1], header.data(), header.size()), static_cast<ssize_t>(header.size()));
    const std::string fedPipe = "/proc/self/fd/" + std::to_string(ends[0]);

    AllocatorOverride allocator(false);
    for (const std::string& path : {fifo, fedPipe, std::string("/dev/zero")}) {
        TgaPtr image(loadTga(path.c_str()));
        ASSERT_NE(image, nullptr) << path;
        EXPECT_EQ(image->status, kTgaReadError) << path;
        EXPECT_EQ(image->pixels, nullptr) << path;
    }
    EXPECT_EQ(AllocatorOverride::calls, 0);
    close(ends[0]);
    close(ends[1]);
}

}  // namespace
