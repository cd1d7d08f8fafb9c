// Replays the PNG heightmap fuzzer's seed corpus and findings through the decoder, so every build
// (the sanitizer build included) checks them.
#include <gtest/gtest.h>

#include <dirent.h>

#include <cstdio>

#include <string>
#include <vector>

#include "image/png_heightmap.h"
#include "support/file_bytes.h"

namespace {

// Decodes each corpus file from memory and, unless it is empty, again through a stream, requiring
// the same status, heights and colours from both. The result must then be consistent: a success
// has positive sizes and one height per grid point, and a failure leaves no heights behind. The
// two counters make the test fail when the folder is empty or nothing in it decodes.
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
        const HeightmapStatus status = decodePngHeightmap(bytes.data(), bytes.size(), map);
        // Read through a stream as the decoder goes, the same status and samples.
        if (!bytes.empty()) {
            // Wraps the same bytes, so they must outlive the stream. The cast only satisfies the
            // signature, as mode "rb" never writes to them. Empty input is kept out because
            // fmemopen may refuse a zero size.
            std::FILE* stream = fmemopen(const_cast<uint8_t*>(bytes.data()), bytes.size(), "rb");
            ASSERT_NE(stream, nullptr);
            DecodedHeightmap fromStream;
            EXPECT_EQ(decodePngHeightmapStream(stream, bytes.size(), fromStream), status);
            std::fclose(stream);
            EXPECT_EQ(fromStream.heights, map.heights);
            EXPECT_EQ(fromStream.colours, map.colours);
        }
        if (status == HeightmapStatus::Ok) {
            EXPECT_GT(map.width, 0);
            EXPECT_GT(map.depth, 0);
            EXPECT_EQ(map.heights.size(), size_t(map.width) * size_t(map.depth));
            // Colours are optional, but if present there are three per height: a 2 by 2 map has 4
            // heights and 0 or 12 colour values.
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
