// Every BMP row of tests/testdata/EXPECTED.tsv: files written by other programs, loaded through
// loadBmpImage, with the outcome, the sizes, the pixel digest and the message text checked.
#include "image/bmp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/md5.h"

namespace {

using test_support::md5Hex;

// Turns each table row whose first column starts with bmp/ into one parameterised test. bmpRows
// reads the table, rowName makes the test names, and LoadsAsExpected loads the file and branches
// on how the expected column begins. When an image comes back, field supplies the sizes and digest
// to compare; after a null result, allowedLines supplies the messages to accept. The last test
// covers what the suite relies on: a table with rows in it and a working md5Hex.
struct ExpectedRow {
    std::string file;      // relative to the test data folder
    std::string expected;  // the expected column
};

std::vector<ExpectedRow> bmpRows() {
    std::vector<ExpectedRow> rows;
    std::ifstream table(std::string(TERRAIN_TESTDATA_DIR) + "/EXPECTED.tsv");
    std::string line;
    std::getline(table, line);  // column names
    while (std::getline(table, line)) {
        std::vector<std::string> columns;
        std::stringstream fields(line);
        std::string field;
        while (std::getline(fields, field, '\t')) columns.push_back(field);
        if (columns.size() >= 3 && columns[0].rfind("bmp/", 0) == 0) rows.push_back({columns[0], columns[2]});
    }
    return rows;
}

// Value of key=... in the expected column ("" when absent); values end at a space.
std::string field(const std::string& expected, const std::string& key) {
    // The leading space stops key "w" from matching the tail of a longer key, so a key at the very
    // start of the column is not found.
    size_t at = expected.find(" " + key + "=");
    if (at == std::string::npos) return "";
    // Steps over the space, the key and the '='. In "accept w=3 h=2" the match for "w" is at 6,
    // the value starts at 9 and the next space is at 10, giving "3".
    at += key.size() + 2;
    // For the last value find returns npos, and the huge count left makes substr run to the end.
    return expected.substr(at, expected.find(' ', at) - at);
}

// The texts of refuse msg="A"|"B", each as the line loadBmpImage hands back.
std::vector<std::string> allowedLines(const std::string& expected, const std::string& path) {
    std::vector<std::string> texts;
    size_t at = expected.find("msg=");
    // A row that names no message accepts the text of each of these four failures.
    if (at == std::string::npos) {
        texts = {dibErrorMessage(DibError::CannotRead, path.c_str()), "Unknown DIB file format.",
                 "Image file conversion error.", "Out of memory."};
    } else {
        // The next opening quote is sought after the current closing one. In msg="A"|"B", counted
        // from the m, the pairs are 4 and 6, then 8 and 10.
        for (size_t open = expected.find('"', at); open != std::string::npos;
             open = expected.find('"', expected.find('"', open + 1) + 1)) {
            size_t close = expected.find('"', open + 1);
            texts.push_back(expected.substr(open + 1, close - open - 1));
        }
    }
    std::vector<std::string> lines;
    for (std::string text : texts) {
        size_t placeholder = text.find("%s");
        if (placeholder != std::string::npos) text.replace(placeholder, 2, path);
        lines.push_back("Error: " + text + (text.back() == '\n' ? "" : "\n"));
    }
    return lines;
}

class BmpTestData : public testing::TestWithParam<ExpectedRow> {};

TEST_P(BmpTestData, LoadsAsExpected) {
    const ExpectedRow& row = GetParam();
    const std::string path = std::string(TERRAIN_TESTDATA_DIR) + "/" + row.file;
    const std::string& expected = row.expected;
    std::string text;
    std::unique_ptr<RgbImage> image = loadBmpImage(path.c_str(), text);

    const bool open = expected.rfind("open", 0) == 0;
    const bool mustAccept = expected.rfind("accept", 0) == 0;
    // "open if-accept" also begins with "open", so either outcome passes, but an image that does
    // come back must match the row.
    const bool checkImage = mustAccept || expected.rfind("open if-accept", 0) == 0;
    // Returns early because the null branch below would demand an error line, and here the text
    // must be empty.
    if (expected.rfind("null nobox", 0) == 0) {
        EXPECT_EQ(image, nullptr);
        EXPECT_EQ(text, "");
        return;
    }
    if (mustAccept) {
        ASSERT_NE(image, nullptr) << "refused with: " << text;
    }
    if (expected.rfind("refuse", 0) == 0) {
        EXPECT_EQ(image, nullptr);
    } else if (!mustAccept && !open) {
        FAIL() << "unknown expectation " << expected;
    }

    if (image) {
        EXPECT_EQ(text, "");
        if (checkImage) {
            EXPECT_EQ(std::to_string(image->sizeX), field(expected, "w"));
            EXPECT_EQ(std::to_string(image->sizeY), field(expected, "h"));
            std::string md5 = field(expected, "md5");
            if (!md5.empty()) {
                EXPECT_EQ(md5Hex(image->data), md5);
            }
        }
        // Checked for plain "open" rows too: three bytes per pixel with no row padding.
        EXPECT_EQ(image->data.size(), size_t(image->sizeX) * size_t(image->sizeY) * 3);
    } else {
        std::vector<std::string> lines = allowedLines(expected, path);
        EXPECT_NE(std::find(lines.begin(), lines.end(), text), lines.end()) << "printed: " << text;
    }
}

std::string rowName(const testing::TestParamInfo<ExpectedRow>& info) {
    std::string name = info.param.file;
    // Test names may hold only letters, digits and underscores, so bmp/a-b.bmp becomes
    // bmp_a_b_bmp. Files that differ only in punctuation would clash.
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(ExpectedTsv, BmpTestData, testing::ValuesIn(bmpRows()), rowName);

TEST(BmpTestDataTable, HasBmpRowsAndMd5Works) {
    // An unopened table gives an empty list and so no parameterised cases to fail, which is why it
    // is caught here.
    EXPECT_FALSE(bmpRows().empty()) << "EXPECTED.tsv not found under " << TERRAIN_TESTDATA_DIR;
    EXPECT_EQ(md5Hex(nullptr, 0), "d41d8cd98f00b204e9800998ecf8427e");
    const std::string abc = "abc";
    EXPECT_EQ(md5Hex(reinterpret_cast<const uint8_t*>(abc.data()), abc.size()),
              "900150983cd24fb0d6963f7d28e17f72");
}

}  // namespace
