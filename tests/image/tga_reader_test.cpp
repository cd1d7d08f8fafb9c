// Tests of the TGA reader over in-memory fixtures: byte order, status codes, ID and colour-map
// skipping, origin bits, size checks before allocation, and the greyscale conversion.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "image/tga.h"
#include "support/file_bytes.h"
#include "support/scratch_directory.h"
#include "support/tga_builder.h"

namespace {

using Bytes = std::vector<uint8_t>;
using test_support::Tga;

Bytes firstBytes(const Bytes& bytes, size_t count) { return Bytes(bytes.begin(), bytes.begin() + count); }

using TgaPtr = std::unique_ptr<TgaImage>;

TgaPtr decode(const Bytes& file, uint64_t maxBufferBytes = kTgaNoBufferLimit) {
    return decodeTga(file.data(), file.size(), maxBufferBytes);
}

Bytes pixelsOf(const TgaImage& image) { return image.pixels; }

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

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
        EXPECT_EQ(image->status, TgaStatus::Ok);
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
        TgaStatus status;
    };
    const StatusCase cases[] = {
        {"empty file", {}, TgaStatus::ReadError},
        {"one byte", {0}, TgaStatus::ReadError},
        {"17 header bytes", firstBytes(whole, 17), TgaStatus::ReadError},
        {"cut header of type 1", firstBytes(Tga().imageType(1).file(), 12), TgaStatus::ReadError},
        {"type 1 colour-mapped", Tga().imageType(1).depth(8).file({0}), TgaStatus::ColourMapped},
        {"type 1 with zero width", Tga().imageType(1).width(0).file(), TgaStatus::ColourMapped},
        {"type 0", Tga().imageType(0).file({1, 2, 3}), TgaStatus::Unsupported},
        {"type 9", Tga().imageType(9).file({1, 2, 3}), TgaStatus::Unsupported},
        {"type 10", Tga().imageType(10).file({1, 2, 3}), TgaStatus::Unsupported},
        {"type 11", Tga().imageType(11).file({1, 2, 3}), TgaStatus::Unsupported},
        {"type 255", Tga().imageType(255).file({1, 2, 3}), TgaStatus::Unsupported},
        {"RLE type with no data refused before the data", Tga().imageType(10).file(), TgaStatus::Unsupported},
        {"zero width", Tga().width(0).file({1, 2, 3}), TgaStatus::Unsupported},
        {"zero height", Tga().height(0).file({1, 2, 3}), TgaStatus::Unsupported},
        {"7 bits per pixel", Tga().imageType(3).depth(7).file({1}), TgaStatus::Unsupported},
        {"0 bits per pixel", Tga().imageType(3).depth(0).file(), TgaStatus::Unsupported},
        {"zero width and no data: size before data", Tga().width(0).file(), TgaStatus::Unsupported},
        {"no pixel data", Tga().width(2).file(), TgaStatus::ReadError},
        {"last pixel byte missing", firstBytes(whole, whole.size() - 1), TgaStatus::ReadError},
        {"ends inside the ID", concat({Tga().idLength(5).file(), {1, 2}}), TgaStatus::ReadError},
        {"ends inside the colour map",
         concat({Tga().colourMapType(1).mapLength(3).entrySize(24).file(), {1, 2, 3, 4}}), TgaStatus::ReadError},
        {"complete", whole, TgaStatus::Ok},
    };
    for (const StatusCase& c : cases) {
        SCOPED_TRACE(c.name);
        TgaPtr image = decode(c.file);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->status, c.status);
        if (c.status != TgaStatus::Ok) {
            EXPECT_TRUE(image->pixels.empty());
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
        EXPECT_EQ(image->status, TgaStatus::Ok);
        EXPECT_EQ(pixelsOf(*image), expected);
    }
}

// With no room for any buffer, a header whose sizes the data cannot fill still gets ReadError:
// the size left is checked before the buffer is asked for. A source of unknown length is read in
// steps, and the buffer is asked for only once the data is there.
TEST(TgaReader, ChecksTheSizeLeftBeforeAllocating) {
    TgaPtr huge = decode(Tga().width(65535).height(65535).depth(32).file(Bytes(64, 1)), 0);
    ASSERT_NE(huge, nullptr);
    EXPECT_EQ(huge->status, TgaStatus::ReadError);
    EXPECT_TRUE(huge->pixels.empty());
    TgaPtr oneShort = decode(Tga().width(2).file(Bytes(5, 1)), 0);
    EXPECT_EQ(oneShort->status, TgaStatus::ReadError);

    const Bytes claimHuge = Tga().width(65535).height(65535).depth(32).file(Bytes(3000, 1));
    UnsizedSource unsized(claimHuge);
    TgaPtr fromPipe(readTga(unsized, 0));
    EXPECT_EQ(fromPipe->status, TgaStatus::ReadError);
    EXPECT_TRUE(fromPipe->pixels.empty());

    const Bytes small = Tga().width(2).file({1, 2, 3, 4, 5, 6});
    UnsizedSource complete(small);
    TgaPtr read(readTga(complete));
    EXPECT_EQ(read->status, TgaStatus::Ok);
    EXPECT_EQ(pixelsOf(*read), (Bytes{3, 2, 1, 6, 5, 4}));
    UnsizedSource tooLarge(small);
    EXPECT_EQ(readTga(tooLarge, 5)->status, TgaStatus::OutOfMemory);
}

TEST(TgaReader, InnerStepsRefuseAnUncheckedHeader) {
    const Bytes file = Tga().height(0).file({1, 2, 3});
    TgaMemorySource source(file.data(), file.size());
    TgaHeader header;
    ASSERT_EQ(readTgaHeader(source, header), TgaStatus::Ok);
    TgaImage image;
    EXPECT_EQ(readTgaPixels(source, header, image), TgaStatus::Unsupported);
    EXPECT_TRUE(image.pixels.empty());
    EXPECT_EQ(source.remaining(), 3);
}

// A buffer above the limit is refused as one that cannot be allocated would be.
TEST(TgaReader, ReportsAPixelBufferThatCannotBeAllocated) {
    const Bytes file = Tga().width(2).file({1, 2, 3, 4, 5, 6});
    TgaPtr image = decode(file, 5);
    EXPECT_EQ(image->status, TgaStatus::OutOfMemory);
    EXPECT_TRUE(image->pixels.empty());
    EXPECT_EQ(decode(file, 6)->status, TgaStatus::Ok);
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
        ASSERT_EQ(image->status, TgaStatus::Ok);
        EXPECT_EQ(pixelsOf(*image), expected);
    }

    // Whole 2-byte pixels move; the bytes inside a pixel keep their order.
    TgaPtr sixteen = decode(Tga().width(3).depth(16).descriptor(0x10).file({1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(pixelsOf(*sixteen), (Bytes{5, 6, 3, 4, 1, 2}));
}

TEST(TgaReader, DimensionsAreUnsigned16Bit) {
    TgaPtr wide = decode(Tga().imageType(3).width(65535).height(1).depth(8).file(Bytes(65535, 9)));
    ASSERT_EQ(wide->status, TgaStatus::Ok);
    EXPECT_EQ(wide->width, 65535);
    EXPECT_EQ(wide->height, 1);
    TgaPtr high = decode(Tga().imageType(3).width(1).height(40000).depth(8).file(Bytes(40000, 9)));
    ASSERT_EQ(high->status, TgaStatus::Ok);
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
    ASSERT_EQ(image->status, TgaStatus::Ok);
    ASSERT_TRUE(convertTgaToGreyscale(*image));
    EXPECT_EQ(image->imageType, 3);
    EXPECT_EQ(image->bitsPerPixel, 8);
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(image->pixels[i], cases[i].grey) << "pixel " << i;

    // The truncation darkens 67 of the 256 neutral greys by one level.
    Bytes levels;
    for (int level = 0; level < 256; ++level) levels.insert(levels.end(), 4, static_cast<uint8_t>(level));
    TgaPtr ramp = decode(Tga().width(256).depth(32).file(levels));
    ASSERT_TRUE(convertTgaToGreyscale(*ramp));
    int darker = 0;
    for (int level = 0; level < 256; ++level) {
        EXPECT_TRUE(ramp->pixels[level] == level || ramp->pixels[level] == level - 1) << level;
        darker += ramp->pixels[level] != level;
    }
    EXPECT_EQ(darker, 67);
}

TEST(TgaGreyscale, IgnoresAlphaAndLeavesEightBitAlone) {
    TgaPtr rgba = decode(Tga().width(2).depth(32).file({30, 20, 10, 0, 30, 20, 10, 255}));
    ASSERT_TRUE(convertTgaToGreyscale(*rgba));
    EXPECT_EQ(rgba->pixels[0], rgba->pixels[1]);

    TgaPtr grey = decode(Tga().imageType(3).width(2).depth(8).file({128, 3}));
    const uint8_t* before = grey->pixels.data();
    EXPECT_TRUE(convertTgaToGreyscale(*grey));
    EXPECT_EQ(grey->pixels.data(), before);
    EXPECT_EQ(pixelsOf(*grey), (Bytes{128, 3}));
}

TEST(TgaGreyscale, TellsTheCallerWhenTheImageStaysInColour) {
    TgaPtr sixteen = decode(Tga().width(2).depth(16).file({1, 2, 3, 4}));
    EXPECT_FALSE(convertTgaToGreyscale(*sixteen));
    EXPECT_EQ(sixteen->bitsPerPixel, 16);
    EXPECT_EQ(pixelsOf(*sixteen), (Bytes{1, 2, 3, 4}));

    TgaPtr colour = decode(Tga().width(2).file({10, 20, 30, 40, 50, 60}));
    EXPECT_FALSE(convertTgaToGreyscale(*colour, 1));   // the grey buffer needs 2 bytes
    EXPECT_EQ(colour->bitsPerPixel, 24);
    EXPECT_EQ(colour->imageType, 2);
    EXPECT_EQ(pixelsOf(*colour), (Bytes{30, 20, 10, 60, 50, 40}));
}

class TgaFileTest : public ::testing::Test {
protected:
    const test_support::ScratchDirectory scratch_{test_support::ScratchDirectory::Enter::No};
    const std::string directory_ = scratch_.path();
};

TEST_F(TgaFileTest, LoadTgaReadsFilesLikeDecodeTga) {
    const Bytes file = Tga().idLength(1).width(2).height(2).descriptor(0x20).file(
        {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    const std::string path = directory_ + "/image.tga";
    test_support::writeFile(path, file);

    TgaPtr loaded = loadTga(path.c_str());
    TgaPtr decoded = decode(file);
    ASSERT_EQ(loaded->status, TgaStatus::Ok);
    EXPECT_EQ(pixelsOf(*loaded), pixelsOf(*decoded));
    EXPECT_EQ(pixelsOf(*loaded), (Bytes{9, 8, 7, 12, 11, 10, 3, 2, 1, 6, 5, 4}));

    TgaPtr missing(loadTga((directory_ + "/missing.tga").c_str()));
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->status, TgaStatus::CannotOpen);
    EXPECT_TRUE(missing->pixels.empty());
    TgaPtr directory(loadTga(directory_.c_str()));
    EXPECT_EQ(directory->status, TgaStatus::ReadError);
    TgaPtr nullPath(loadTga(nullptr));
    EXPECT_EQ(nullPath->status, TgaStatus::CannotOpen);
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

    for (const std::string& path : {fifo, fedPipe, std::string("/dev/zero")}) {
        TgaPtr image(loadTga(path.c_str()));
        ASSERT_NE(image, nullptr) << path;
        EXPECT_EQ(image->status, TgaStatus::ReadError) << path;
        EXPECT_TRUE(image->pixels.empty()) << path;
    }
    close(ends[0]);
    close(ends[1]);
}

}  // namespace
