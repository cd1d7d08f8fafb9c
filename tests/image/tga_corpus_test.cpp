// Replays the TGA fuzzer's seed corpus and findings through the decoder, so every build (the
// sanitizer build included) checks them.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "image/tga.h"
#include "support/file_bytes.h"

namespace {

using Bytes = std::vector<uint8_t>;

using TgaPtr = std::unique_ptr<TgaImage>;

// Collects the rows readTgaRows gives, each in its place, and counts them.
class CollectedRows : public TgaRowSink {
public:
    CollectedRows(size_t rowBytes, size_t rows) : rowBytes_(rowBytes), pixels_(rowBytes * rows), seen_(rows, 0) {}
    bool begin() override {
        ++begins_;
        return true;
    }
    void row(size_t bottomUpIndex, const uint8_t* pixels) override {
        ASSERT_LT(bottomUpIndex, seen_.size());
        ++seen_[bottomUpIndex];
        std::copy(pixels, pixels + rowBytes_, pixels_.begin() + std::ptrdiff_t(bottomUpIndex * rowBytes_));
    }
    const Bytes& pixels() const { return pixels_; }
    const std::vector<int>& seen() const { return seen_; }
    int begins() const { return begins_; }

private:
    size_t rowBytes_;
    Bytes pixels_;
    std::vector<int> seen_;
    int begins_ = 0;
};

// The row reader over the same bytes: the same status as the whole image's read (but for the
// memory the whole image could not get), and on success every row once, the image's pixels.
void expectRowsAgreeWithTheWholeImage(const Bytes& bytes, const TgaImage& image) {
    TgaMemorySource source(bytes.data(), bytes.size());
    TgaHeader header;
    if (readTgaHeader(source, header) != TgaStatus::Ok || checkTgaHeader(header) != TgaStatus::Ok) return;
    const size_t rowBytes = size_t(header.width) * (header.pixelDepth / 8u);
    // Rows of fixtures are small; a header claiming more than the bytes hold is refused before begin.
    if (uint64_t(rowBytes) * header.height > bytes.size()) {
        CollectedRows none(0, 0);
        EXPECT_EQ(readTgaRows(source, header, none), TgaStatus::ReadError);
        EXPECT_EQ(none.begins(), 0);
        return;
    }
    CollectedRows rows(rowBytes, header.height);
    const TgaStatus status = readTgaRows(source, header, rows);
    EXPECT_EQ(status, image.status);
    if (status != TgaStatus::Ok) return;
    EXPECT_EQ(rows.seen(), std::vector<int>(header.height, 1));
    EXPECT_EQ(rows.pixels(), image.pixels);
}

TEST(TgaFuzzCorpus, EveryInputDecodesWithoutFault) {
    const std::string directory = std::string(TERRAIN_SOURCE_DIR) + "/fuzz/corpus/tga";
    DIR* listing = opendir(directory.c_str());
    ASSERT_NE(listing, nullptr) << directory;
    int replayed = 0;
    while (const dirent* entry = readdir(listing)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        SCOPED_TRACE(name);
        const Bytes bytes = test_support::readFile(directory + "/" + name);
        TgaPtr image = decodeTga(bytes.data(), bytes.size());
        ASSERT_NE(image, nullptr);
        EXPECT_LE(int(image->status), int(TgaStatus::Ok));
        EXPECT_GE(int(image->status), int(TgaStatus::ReadError));
        if (image->status == TgaStatus::Ok) {
            EXPECT_FALSE(image->pixels.empty());
        }
        expectRowsAgreeWithTheWholeImage(bytes, *image);
        if (image->status == TgaStatus::Ok) convertTgaToGreyscale(*image);
        ++replayed;
    }
    closedir(listing);
    EXPECT_GT(replayed, 0) << "empty corpus";
}

}  // namespace
