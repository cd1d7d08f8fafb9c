// Replays the BMP fuzz seed corpus through the decoder, so the sanitizer build checks it in CI.
#include "image/bmp.h"
#include "support/file_bytes.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Each regular file in the seed folder is read into memory and decoded, and the image pointer and
// error code must agree: an image with three bytes a pixel and no error, or no image and a reason.
TEST(BmpCorpus, EveryFileDecodesOrIsRefusedWithAReason) {
    const std::filesystem::path folder = std::filesystem::path(TERRAIN_SOURCE_DIR) / "fuzz" / "corpus" / "bmp";
    ASSERT_TRUE(std::filesystem::is_directory(folder)) << folder;
    bool any = false;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        any = true;
        std::vector<uint8_t> bytes = test_support::readFile(entry.path());
        DibError error = DibError::None;
        std::unique_ptr<RgbImage> image = decodeDib(bytes.data(), bytes.size(), &error);
        if (image) {
            EXPECT_EQ(error, DibError::None) << entry.path();
            EXPECT_EQ(image->data.size(), size_t(image->sizeX) * size_t(image->sizeY) * 3) << entry.path();
        } else {
            EXPECT_NE(error, DibError::None) << entry.path();
            // The bytes are already in memory here, so a refusal has to name a fault in the data,
            // not a failure to read it.
            EXPECT_NE(error, DibError::CannotRead) << entry.path();
        }
    }
    EXPECT_TRUE(any) << "empty corpus " << folder;
}

}  // namespace
