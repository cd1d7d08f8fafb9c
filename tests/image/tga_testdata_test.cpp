// Runs every TGA row of tests/testdata/EXPECTED.tsv (files made by other programs) through
// loadTga and decodeTga and compares status, header fields and buffer digests.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "image/tga.h"
#include "support/file_bytes.h"
#include "support/md5.h"

namespace {

using Bytes = std::vector<uint8_t>;

using test_support::md5Hex;
using test_support::readFile;
using TgaPtr = std::unique_ptr<TgaImage>;

struct ExpectedRow {
    std::string file;
    bool open = false;                          // outcome not decided: only "no crash, some status"
    std::map<std::string, std::string> values;  // status, w, h, bpp, type, md5, grey_md5
};

std::vector<ExpectedRow> tgaRows() {
    std::ifstream table(std::string(TERRAIN_TESTDATA_DIR) + "/EXPECTED.tsv");
    std::vector<ExpectedRow> rows;
    std::string line;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string file, kind, expected;
        if (!std::getline(fields, file, '\t') || !std::getline(fields, kind, '\t') ||
            !std::getline(fields, expected, '\t') || file.rfind("tga/", 0) != 0) {
            continue;
        }
        ExpectedRow row;
        row.file = file;
        std::istringstream tokens(expected);
        std::string token;
        while (tokens >> token) {
            const size_t equals = token.find('=');
            if (token == "open") row.open = true;
            if (equals != std::string::npos) row.values[token.substr(0, equals)] = token.substr(equals + 1);
        }
        rows.push_back(row);
    }
    return rows;
}

size_t bufferSize(const TgaImage& image) {
    return static_cast<size_t>(image.width) * image.height * (image.bitsPerPixel / 8);
}

void checkRow(const ExpectedRow& row, TgaImage* image) {
    ASSERT_NE(image, nullptr);
    const TgaStatus statuses[] = {TgaStatus::Ok,           TgaStatus::Unsupported, TgaStatus::OutOfMemory,
                                  TgaStatus::ColourMapped, TgaStatus::ReadError,   TgaStatus::CannotOpen};
    EXPECT_NE(std::find(std::begin(statuses), std::end(statuses), image->status), std::end(statuses));
    if (row.open) return;
    const auto& v = row.values;
    // The table lists the reader's integer codes.
    ASSERT_EQ(static_cast<int>(image->status), std::stoi(v.at("status")));
    if (image->status != TgaStatus::Ok) return;
    EXPECT_EQ(image->width, std::stoi(v.at("w")));
    EXPECT_EQ(image->height, std::stoi(v.at("h")));
    EXPECT_EQ(image->bitsPerPixel, std::stoi(v.at("bpp")));
    EXPECT_EQ(image->imageType, std::stoi(v.at("type")));
    ASSERT_EQ(image->pixels.size(), bufferSize(*image));
    EXPECT_EQ(md5Hex(image->pixels), v.at("md5"));
    if (v.count("grey_md5") != 0) {
        ASSERT_TRUE(convertTgaToGreyscale(*image));
        ASSERT_EQ(image->pixels.size(), bufferSize(*image));
        EXPECT_EQ(md5Hex(image->pixels), v.at("grey_md5"));
    }
}

TEST(TgaTestData, EveryRowOfTheTable) {
    const std::vector<ExpectedRow> rows = tgaRows();
    ASSERT_FALSE(rows.empty()) << "no TGA rows read from EXPECTED.tsv";
    for (const ExpectedRow& row : rows) {
        SCOPED_TRACE(row.file);
        const std::string path = std::string(TERRAIN_TESTDATA_DIR) + "/" + row.file;
        TgaPtr loaded = loadTga(path.c_str());
        checkRow(row, loaded.get());
        // The same bytes from memory give the same outcome (a missing file has no bytes to decode).
        if (row.values.count("status") != 0 && std::stoi(row.values.at("status")) == int(TgaStatus::CannotOpen))
            continue;
        const Bytes bytes = readFile(path);
        TgaPtr decoded = decodeTga(bytes.data(), bytes.size());
        checkRow(row, decoded.get());
    }
}

TEST(TgaTestData, DirectoryGivesReadError) {
    TgaPtr image = loadTga(TERRAIN_TESTDATA_DIR "/tga");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->status, TgaStatus::ReadError);
}

TEST(TgaTestData, Md5MatchesKnownDigests) {
    EXPECT_EQ(md5Hex(nullptr, 0), "d41d8cd98f00b204e9800998ecf8427e");
    const std::string fox = "The quick brown fox jumps over the lazy dog";
    EXPECT_EQ(md5Hex(reinterpret_cast<const uint8_t*>(fox.data()), fox.size()), "9e107d9d372bb6826bd81d3542a419d6");
}

}  // namespace
