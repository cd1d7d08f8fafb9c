// Checks of the default data that make-default-data writes: the heightmap's header, byte range,
// mountains and lakes, the tile images' headers, seamlessness and colours, read from the copy the
// build wrote next to the viewer; and that two more runs of the generator give those same bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <numeric>
#include <string>
#include <vector>

#include "image/bmp.h"
#include "image/tga.h"
#include "support/file_bytes.h"
#include "support/scratch_directory.h"

namespace {

namespace fs = std::filesystem;
using test_support::readFile;
using test_support::ScratchDirectory;

constexpr int kSize = 256;
const char* const kHeightmapName = "heightmap/Four Big Mountains.tga";
const char* const kTileNames[] = {"textures/steep.bmp", "textures/rock.bmp", "textures/grass.bmp",
                                  "textures/liquid_water.bmp"};

// The viewer scales bytes 0..255 to heights 0..40 and draws its water sheet at height 10, with
// ripples of up to 2 either way, over columns 60..211 and rows 45..196 (world x and z from -68 to
// 83.2; column = x + 128, row = 128 - z).
constexpr int kFloodedBelow = 64;  // 10 / 40 * 255 = 63.75
constexpr int kSheetFirstColumn = 60, kSheetLastColumn = 211;
constexpr int kSheetFirstRow = 45, kSheetLastRow = 196;

uint32_t littleEndian(const std::vector<uint8_t>& bytes, size_t at, int count) {
    uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i) value = (value << 8) | bytes[at + static_cast<size_t>(i)];
    return value;
}

bool runGenerator(const fs::path& directory) {
    const std::string command =
        std::string("\"") + TERRAIN_BINARY_DIR + "/make-default-data\" \"" + directory.string() + "\"";
    return std::system(command.c_str()) == 0;
}

// The data the build wrote into its own folder (the default-data target), as the viewer finds it
// when run from there.
class DefaultData : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const std::vector<uint8_t> file = readFile(directory_ / kHeightmapName);
        if (file.size() == 18 + static_cast<size_t>(kSize) * kSize) {
            heights_.assign(file.begin() + 18, file.end());
        }
    }

    void SetUp() override {
        ASSERT_EQ(heights_.size(), static_cast<size_t>(kSize) * kSize)
            << (directory_ / kHeightmapName) << " is missing or of the wrong size: build the default-data target";
    }

    // Byte of column c, row r (row 0 is the file's first, bottom row).
    static int heightAt(int column, int row) { return heights_[static_cast<size_t>(row) * kSize + static_cast<size_t>(column)]; }

    static const fs::path directory_;
    static std::vector<uint8_t> heights_;
};

const fs::path DefaultData::directory_ = TERRAIN_BINARY_DIR;
std::vector<uint8_t> DefaultData::heights_;

TEST_F(DefaultData, HeightmapIsAn8BitGreyTgaWithBottomLeftOrigin) {
    const std::vector<uint8_t> file = readFile(directory_ / kHeightmapName);
    EXPECT_EQ(file[0], 0);   // no image ID
    EXPECT_EQ(file[1], 0);   // no colour map
    EXPECT_EQ(file[2], 3);   // uncompressed greyscale
    EXPECT_EQ(littleEndian(file, 12, 2), 256u);
    EXPECT_EQ(littleEndian(file, 14, 2), 256u);
    EXPECT_EQ(file[16], 8);
    EXPECT_EQ(file[17], 0);  // bottom-left origin, no attribute bits

    // The viewer's own reader accepts it.
    const std::unique_ptr<TgaImage> image = decodeTga(file.data(), file.size());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->status, TgaStatus::Ok);
    EXPECT_EQ(image->width, 256);
    EXPECT_EQ(image->height, 256);
    EXPECT_EQ(image->bitsPerPixel, 8);
}

TEST_F(DefaultData, HeightmapBytesSpanExactly0To255) {
    EXPECT_EQ(*std::min_element(heights_.begin(), heights_.end()), 0);
    EXPECT_EQ(*std::max_element(heights_.begin(), heights_.end()), 255);
}

// A summit and its prominence: how far one must descend from it before climbing to higher ground.
struct Peak {
    int column;
    int row;
    int height;
    int prominence;
};

// Prominence of every local summit, by flooding the map from the top down: pixels are added in
// order of falling height; where two regions meet, the lower region's summit gets its
// prominence from the height of the meeting pixel (its highest pass to higher ground).
std::vector<Peak> findPeaks(const std::vector<uint8_t>& heights) {
    const int count = kSize * kSize;
    std::vector<int> order(static_cast<size_t>(count));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return heights[a] > heights[b]; });
    std::vector<int> parent(static_cast<size_t>(count), -1);  // -1: not yet flooded
    std::vector<int> summit(static_cast<size_t>(count), -1);  // summit of a region, kept at its root
    auto root = [&](int i) {
        while (parent[i] != i) i = parent[i] = parent[parent[i]];
        return i;
    };
    std::vector<Peak> peaks;
    for (int pixel : order) {
        parent[pixel] = pixel;
        summit[pixel] = pixel;
        const int column = pixel % kSize;
        const int row = pixel / kSize;
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                const int c = column + dx, r = row + dy;
                if ((dx == 0 && dy == 0) || c < 0 || r < 0 || c >= kSize || r >= kSize) continue;
                const int neighbour = r * kSize + c;
                if (parent[neighbour] < 0) continue;
                int a = root(pixel), b = root(neighbour);
                if (a == b) continue;
                // The region whose summit is higher (earlier in the order) absorbs the other.
                if (heights[summit[a]] < heights[summit[b]] ||
                    (heights[summit[a]] == heights[summit[b]] && summit[a] > summit[b])) {
                    std::swap(a, b);
                }
                const int lowerSummit = summit[b];
                if (lowerSummit != pixel) {
                    peaks.push_back({lowerSummit % kSize, lowerSummit / kSize, heights[lowerSummit],
                                     heights[lowerSummit] - heights[pixel]});
                }
                parent[b] = a;
            }
        }
    }
    const int highest = order.front();
    peaks.push_back({highest % kSize, highest / kSize, heights[highest], heights[highest]});
    return peaks;
}

TEST_F(DefaultData, HeightmapHasFourBigSeparateMountainsInTheStartView) {
    std::vector<Peak> mountains;
    for (const Peak& peak : findPeaks(heights_)) {
        // Big: a summit in the top third of the range, standing at least 40 bytes (about 6 world
        // units) above the pass that links it to any higher summit.
        if (peak.height >= 170 && peak.prominence >= 40) mountains.push_back(peak);
    }
    std::string found;
    for (const Peak& m : mountains) {
        found += " (" + std::to_string(m.column) + ", " + std::to_string(m.row) + ") height " +
                 std::to_string(m.height) + " prominence " + std::to_string(m.prominence) + ";";
    }
    ASSERT_EQ(mountains.size(), 4u) << found;
    for (size_t i = 0; i < mountains.size(); ++i) {
        for (size_t j = i + 1; j < mountains.size(); ++j) {
            const int dc = mountains[i].column - mountains[j].column;
            const int dr = mountains[i].row - mountains[j].row;
            EXPECT_GE(dc * dc + dr * dr, 30 * 30) << "summits " << i << " and " << j << " are too close";
        }
    }
    // The viewer starts at column 128, row 123 looking towards growing rows with a horizontal
    // half-angle of atan(tan(22.5 degrees) x 4/3), tan = 0.552: every summit is in that first view.
    for (const Peak& mountain : mountains) {
        const double ahead = mountain.row - 123.0;
        ASSERT_GT(ahead, 0.0) << "summit at column " << mountain.column << ", row " << mountain.row;
        EXPECT_LT(std::fabs(mountain.column - 128.0) / ahead, 0.552)
            << "summit at column " << mountain.column << ", row " << mountain.row << " is outside the start view;" << found;
    }
}

TEST_F(DefaultData, LowGroundIsFloodedIntoLakesInsideTheWaterSheet) {
    int flooded = 0;
    int floodedOutsideSheet = 0;
    for (int row = 0; row < kSize; ++row) {
        for (int column = 0; column < kSize; ++column) {
            if (heightAt(column, row) >= kFloodedBelow) continue;
            ++flooded;
            const bool underSheet = column >= kSheetFirstColumn && column <= kSheetLastColumn &&
                                    row >= kSheetFirstRow && row <= kSheetLastRow;
            if (!underSheet) ++floodedOutsideSheet;
        }
    }
    const double share = static_cast<double>(flooded) / (kSize * kSize);
    EXPECT_GT(share, 0.04);
    EXPECT_LT(share, 0.30);
    // Ground below the water line outside the sheet would show as a dry pit.
    EXPECT_LE(floodedOutsideSheet, flooded / 100);

    // Separate lakes: connected flooded areas of at least 200 samples.
    std::vector<bool> seen(heights_.size(), false);
    int lakes = 0;
    for (int start = 0; start < kSize * kSize; ++start) {
        if (seen[start] || heights_[start] >= kFloodedBelow) continue;
        int size = 0;
        std::vector<int> stack{start};
        seen[start] = true;
        while (!stack.empty()) {
            const int pixel = stack.back();
            stack.pop_back();
            ++size;
            const int column = pixel % kSize, row = pixel / kSize;
            const int neighbours[4][2] = {{column - 1, row}, {column + 1, row}, {column, row - 1}, {column, row + 1}};
            for (const auto& n : neighbours) {
                if (n[0] < 0 || n[1] < 0 || n[0] >= kSize || n[1] >= kSize) continue;
                const int next = n[1] * kSize + n[0];
                if (!seen[next] && heights_[next] < kFloodedBelow) {
                    seen[next] = true;
                    stack.push_back(next);
                }
            }
        }
        if (size >= 200) ++lakes;
    }
    EXPECT_GE(lakes, 2);
}

TEST_F(DefaultData, StartPointStandsAboveTheHighestRipple) {
    // The eye starts 1.75 above the sample at world (0, 0): column 128, row 128. The ripples reach
    // height 12, byte 76.5; the ground there must be dry.
    EXPECT_GT(heightAt(128, 128) * 40.0 / 255.0, 12.0);
}

// A tile's pixels as decoded by the viewer's loader: R, G, B, bottom row first.
std::vector<uint8_t> tilePixels(const std::vector<uint8_t>& file) {
    DibError error = DibError::None;
    std::unique_ptr<RgbImage> image = decodeDib(file.data(), file.size(), &error);
    if (!image || image->sizeX != kSize || image->sizeY != kSize) return {};
    return image->data;
}

TEST_F(DefaultData, TilesAre24BitBmpsWithTheInfoHeader) {
    for (const char* name : kTileNames) {
        SCOPED_TRACE(name);
        const std::vector<uint8_t> file = readFile(directory_ / name);
        ASSERT_EQ(file.size(), 54u + 256u * 256u * 3u);
        EXPECT_EQ(file[0], 'B');
        EXPECT_EQ(file[1], 'M');
        EXPECT_EQ(littleEndian(file, 2, 4), file.size());
        EXPECT_EQ(littleEndian(file, 10, 4), 54u);  // pixels right after the two headers
        EXPECT_EQ(littleEndian(file, 14, 4), 40u);  // info header
        EXPECT_EQ(littleEndian(file, 18, 4), 256u);
        EXPECT_EQ(littleEndian(file, 22, 4), 256u);  // positive: bottom row first
        EXPECT_EQ(littleEndian(file, 26, 2), 1u);    // planes
        EXPECT_EQ(littleEndian(file, 28, 2), 24u);
        EXPECT_EQ(littleEndian(file, 30, 4), 0u);    // no compression
        EXPECT_EQ(tilePixels(file).size(), 256u * 256u * 3u) << "the viewer's decoder refuses it";
    }
}

// Mean absolute difference per channel between pixel (x, y) and (x + dx, y + dy), wrapping.
double meanDifference(const std::vector<uint8_t>& pixels, int x, int y, int dx, int dy) {
    const int x2 = (x + dx) % kSize, y2 = (y + dy) % kSize;
    double sum = 0.0;
    for (int n = 0; n < 3; ++n) {
        sum += std::abs(pixels[(static_cast<size_t>(y) * kSize + static_cast<size_t>(x)) * 3 + static_cast<size_t>(n)] -
                        pixels[(static_cast<size_t>(y2) * kSize + static_cast<size_t>(x2)) * 3 + static_cast<size_t>(n)]);
    }
    return sum / 3.0;
}

TEST_F(DefaultData, TilesRepeatWithoutAVisibleEdge) {
    // The texture synthesis repeats each tile across the terrain, so the step from the last
    // column to the first (and the last row to the first) must look like any step inside.
    for (const char* name : kTileNames) {
        SCOPED_TRACE(name);
        const std::vector<uint8_t> pixels = tilePixels(readFile(directory_ / name));
        ASSERT_FALSE(pixels.empty());
        // Mean step across each line boundary: steps[k] is between line k and line k + 1, the
        // last one across the seam.
        std::vector<double> columnSteps(kSize, 0.0), rowSteps(kSize, 0.0);
        for (int k = 0; k < kSize; ++k) {
            for (int along = 0; along < kSize; ++along) {
                columnSteps[k] += meanDifference(pixels, k, along, 1, 0) / kSize;
                rowSteps[k] += meanDifference(pixels, along, k, 0, 1) / kSize;
            }
        }
        for (const std::vector<double>* steps : {&columnSteps, &rowSteps}) {
            const double innerMean = std::accumulate(steps->begin(), steps->end() - 1, 0.0) / (kSize - 1);
            // The seam may be as rough as the lines beside it or the tile on average, with a
            // quarter and half a grey level to spare; an image that does not wrap steps between
            // unrelated lines, several times rougher.
            const double reference = std::max({innerMean, (*steps)[kSize - 2], (*steps)[0]});
            EXPECT_LE(steps->back(), 1.25 * reference + 0.5)
                << (steps == &columnSteps ? "columns" : "rows") << ": inner mean " << innerMean;
        }
    }
}

TEST_F(DefaultData, TilesHaveTheColoursOfTheirNames) {
    struct Mean {
        double red = 0, green = 0, blue = 0;
    };
    auto meanColour = [&](const char* name) {
        const std::vector<uint8_t> pixels = tilePixels(readFile(directory_ / name));
        Mean mean;
        for (size_t i = 0; i + 2 < pixels.size(); i += 3) {
            mean.red += pixels[i];
            mean.green += pixels[i + 1];
            mean.blue += pixels[i + 2];
        }
        const double count = pixels.empty() ? 1.0 : static_cast<double>(pixels.size() / 3);
        mean.red /= count;
        mean.green /= count;
        mean.blue /= count;
        return mean;
    };
    const Mean steep = meanColour("textures/steep.bmp");
    const Mean rock = meanColour("textures/rock.bmp");
    const Mean grass = meanColour("textures/grass.bmp");
    const Mean water = meanColour("textures/liquid_water.bmp");
    // Sand and earth: warm, red over green over blue.
    EXPECT_GT(steep.red, steep.green);
    EXPECT_GT(steep.green, steep.blue + 20);
    // Rock: grey, channels close together, neither dark nor bright.
    EXPECT_LT(std::max({rock.red, rock.green, rock.blue}) - std::min({rock.red, rock.green, rock.blue}), 35.0);
    EXPECT_GT(rock.green, 80.0);
    EXPECT_LT(rock.green, 190.0);
    // Grass: green.
    EXPECT_GT(grass.green, grass.red + 20);
    EXPECT_GT(grass.green, grass.blue + 40);
    // Water: blue.
    EXPECT_GT(water.blue, water.green);
    EXPECT_GT(water.blue, water.red + 40);
}

TEST_F(DefaultData, EveryRunWritesTheSameBytes) {
    const ScratchDirectory first(ScratchDirectory::Enter::No), second(ScratchDirectory::Enter::No);
    ASSERT_FALSE(first.path().empty());
    ASSERT_FALSE(second.path().empty());
    ASSERT_TRUE(runGenerator(first.path())) << "make-default-data failed";
    ASSERT_TRUE(runGenerator(second.path())) << "make-default-data failed";
    std::vector<std::string> names{kHeightmapName};
    names.insert(names.end(), std::begin(kTileNames), std::end(kTileNames));
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const std::vector<uint8_t> built = readFile(directory_ / name);
        EXPECT_FALSE(built.empty());
        EXPECT_TRUE(readFile(first.file(name)) == built) << "a new run differs from the build's copy";
        EXPECT_TRUE(readFile(second.file(name)) == built) << "a second new run differs from the build's copy";
    }
}

}  // namespace
