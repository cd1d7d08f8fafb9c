// A file from writeTga read back by ImageMagick, a reader that is not ours: size, depth,
// orientation and every pixel. ImageMagick is required; without it the test fails.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "image/tga_writer.h"
#include "support/scratch_directory.h"

namespace {

// Prefers Debian's binaries in /usr/bin over wrappers earlier in PATH.
std::string imageMagickTool(const std::string& name) {
    const std::string installed = "/usr/bin/" + name;
    if (access(installed.c_str(), X_OK) == 0) return installed;
    const std::string lookup = "command -v " + name + " 2>/dev/null";
    std::string found;
    if (FILE* pipe = popen(lookup.c_str(), "r")) {
        char line[4096];
        if (std::fgets(line, sizeof line, pipe) != nullptr) found = line;
        pclose(pipe);
    }
    while (!found.empty() && (found.back() == '\n' || found.back() == '\r')) found.pop_back();
    return found;
}

std::string run(const std::string& command, int* exitStatus) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        *exitStatus = -1;
        return output;
    }
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
    *exitStatus = pclose(pipe);
    return output;
}

TEST(TgaImageMagick, ReadsOurScreenshotFormat) {
    const std::string identify = imageMagickTool("identify");
    const std::string convert = imageMagickTool("convert");
    ASSERT_FALSE(identify.empty()) << "ImageMagick's identify is not installed (apt-get install imagemagick)";
    ASSERT_FALSE(convert.empty()) << "ImageMagick's convert is not installed (apt-get install imagemagick)";

    const test_support::ScratchDirectory directory(test_support::ScratchDirectory::Enter::No);
    const std::string file = directory.file("shot.tga");

    // 3 x 2, R, G, B, A, bottom row first, as glReadPixels returns a window.
    const std::vector<uint8_t> pixels = {10, 20, 30, 255, 40, 50, 60, 128, 70, 80, 90, 0,
                                         1,  2,  3,  4,   5,  6,  7,  8,   9,  10, 11, 12};
    ASSERT_EQ(writeTga(file.c_str(), 3, 2, 32, pixels), TgaWriteStatus::Ok);

    int status = 0;
    const std::string facts = run("'" + identify + "' -format '%w %h %z %[orientation]' '" + file + "'", &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(facts, "3 2 8 BottomLeft");

    // With -auto-orient, ImageMagick's row 0 is the top of the picture: our last row.
    const std::string text = run("'" + convert + "' '" + file + "' -auto-orient -depth 8 txt:-", &status);
    EXPECT_EQ(status, 0);
    int seen = 0;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        int x, y, r, g, b, a;
        if (std::sscanf(line.c_str(), "%d,%d: (%d,%d,%d,%d)", &x, &y, &r, &g, &b, &a) != 6) continue;
        SCOPED_TRACE(line);
        ASSERT_TRUE(x >= 0 && x < 3 && y >= 0 && y < 2);
        const size_t index = static_cast<size_t>(((1 - y) * 3 + x) * 4);
        EXPECT_EQ(r, pixels[index]);
        EXPECT_EQ(g, pixels[index + 1]);
        EXPECT_EQ(b, pixels[index + 2]);
        EXPECT_EQ(a, pixels[index + 3]);
        ++seen;
    }
    EXPECT_EQ(seen, 6) << text;
}

}  // namespace
