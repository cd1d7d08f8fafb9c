// Replays the TGA fuzzer's seed corpus and findings through the decoder, so every build (the
// sanitizer build included) checks them.
#include <gtest/gtest.h>

#include <dirent.h>

#include <memory>
#include <string>
#include <vector>

#include "image/tga.h"
#include "support/file_bytes.h"

namespace {

using Bytes = std::vector<uint8_t>;

using TgaPtr = std::unique_ptr<TgaImage>;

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
            convertTgaToGreyscale(*image);
        }
        ++replayed;
    }
    closedir(listing);
    EXPECT_GT(replayed, 0) << "empty corpus";
}

}  // namespace
