// Replays the PNG heightmap fuzzer's seed corpus and findings through the decoder, so every build
// (the sanitizer build included) checks them.
#include <gtest/gtest.h>

#include <dirent.h>

#include <string>
#include <vector>

#include "image/png_heightmap.h"
#include "support/file_bytes.h"

namespace {

TEST(PngHeightmapFuzzCorpus, EveryInputDecodesWithoutFault) {
    const std::string directory = std::string(TERRAIN_SOURCE_DIR) + "/fuzz/corpus/png";
    DIR* listing = opendir(directory.c_str());
    ASSERT_NE(listing, nullptr) << directory;
    int replayed = 0;
    int decoded = 0;
    while (const dirent* entry = readdir(listing)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        SCOPED_TRACE(name);
        const std::vector<uint8_t> bytes = test_support::readFile(directory + "/" + name);
        DecodedHeightmap map;
        if (decodePngHeightmap(bytes.data(), bytes.size(), map) == HeightmapStatus::Ok) {
            EXPECT_GT(map.width, 0);
            EXPECT_GT(map.depth, 0);
            EXPECT_EQ(map.heights.size(), size_t(map.width) * size_t(map.depth));
            EXPECT_TRUE(map.colours.empty() || map.colours.size() == 3 * map.heights.size());
            ++decoded;
        } else {
            EXPECT_TRUE(map.heights.empty());
        }
        ++replayed;
    }
    closedir(listing);
    EXPECT_GT(replayed, 0) << "empty corpus";
    EXPECT_GT(decoded, 0) << "no seed decodes";
}

}  // namespace
