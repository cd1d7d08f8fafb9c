// The heightmap messages: the refusal line of each status and the default heightmap's hint.
#include "app/heightmap_messages.h"
<<<<<<< HEAD
#include "support/scratch_directory.h"
=======
>>>>>>> pipeline

#include <gtest/gtest.h>

#include <string>

namespace {

// The line of every status: the texts the program prints and the end-to-end tests expect, from
// the one text table.
TEST(HeightmapMessages, OneLinePerStatus) {
    struct Case {
        HeightmapStatus status;
        const char* reason;
    };
    const Case cases[] = {
        {HeightmapStatus::NoSuchFile, "no such file"},
        {HeightmapStatus::PermissionDenied, "permission denied"},
        {HeightmapStatus::SymbolicLinkLoop, "too many levels of symbolic links"},
        {HeightmapStatus::NotRegularFile, "not a regular file"},
        {HeightmapStatus::Empty, "file is empty"},
        {HeightmapStatus::NotAnImage, "not a TGA or PNG image"},
        {HeightmapStatus::CutShort, "file is cut short"},
        {HeightmapStatus::Corrupt, "file is corrupt"},
        {HeightmapStatus::TooManySamples, "image is too large (more than 67108864 samples)"},
        {HeightmapStatus::FileTooLarge, "file is too large (more than 1 GiB)"},
        {HeightmapStatus::TooSmall, "image is too small (fewer than 2 samples along a side)"},
        {HeightmapStatus::Unsupported, "unsupported image type"},
        {HeightmapStatus::OutOfMemory, "out of memory"},
    };
<<<<<<< HEAD
    for (const Case& c : cases)
        EXPECT_EQ(cannotReadHeightmapLine("maps/alps.png", c.problem),
                  std::string("terrain-viewer: cannot read heightmap 'maps/alps.png': ") + c.text);
}

TEST(HeightmapMessages, ForEachLoadStatusAndProgram) {
    struct Case {
        HeightmapFileStatus status;
        HeightmapProblem problem;
    };
    const Case cases[] = {
        {HeightmapFileStatus::CannotOpen, HeightmapProblem::Missing},
        {HeightmapFileStatus::NotRegularFile, HeightmapProblem::NotRegularFile},
        {HeightmapFileStatus::Empty, HeightmapProblem::Empty},
        {HeightmapFileStatus::NotAnImage, HeightmapProblem::NotAnImage},
        {HeightmapFileStatus::CutShort, HeightmapProblem::CutShort},
        {HeightmapFileStatus::Corrupt, HeightmapProblem::Corrupt},
        {HeightmapFileStatus::TooLarge, HeightmapProblem::TooLarge},
        {HeightmapFileStatus::Unsupported, HeightmapProblem::UnsupportedType},
        {HeightmapFileStatus::OutOfMemory, HeightmapProblem::OutOfMemory},
    };
    for (const Case& c : cases) EXPECT_EQ(heightmapProblemFor(c.status), c.problem) << int(c.status);
    EXPECT_EQ(cannotReadHeightmapLine("terrain-texgen", "alps.png", HeightmapProblem::CutShort),
              "terrain-texgen: cannot read heightmap 'alps.png': file is cut short");
}

TEST(HeightmapMessages, ChecksBeforeOpening) {
    test_support::ScratchDirectory root(test_support::ScratchDirectory::Enter::No);
    const std::string file = root.makeFile("map.tga");
    const std::string fifo = root.path() + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(checkHeightmapFile(file), std::nullopt);
    EXPECT_EQ(checkHeightmapFile(root.path() + "/none.png"), HeightmapProblem::Missing);
    EXPECT_EQ(checkHeightmapFile(file + "/below"), HeightmapProblem::Missing);
    EXPECT_EQ(checkHeightmapFile(""), HeightmapProblem::Missing);
    EXPECT_EQ(checkHeightmapFile(root.path()), HeightmapProblem::NotRegularFile);
    EXPECT_EQ(checkHeightmapFile(fifo), HeightmapProblem::NotRegularFile);   // returns at once, no writer needed
    EXPECT_EQ(checkHeightmapFile("/dev/null"), HeightmapProblem::NotRegularFile);
    if (geteuid() != 0) {   // root reads everything
        chmod(file.c_str(), 0);
        EXPECT_EQ(checkHeightmapFile(file), HeightmapProblem::PermissionDenied);
=======
    for (const Case& c : cases) {
        EXPECT_EQ(cannotReadHeightmapLine("terrain-viewer", "maps/alps.png", c.status),
                  std::string("terrain-viewer: cannot read heightmap 'maps/alps.png': ") + c.reason);
>>>>>>> pipeline
    }
    EXPECT_EQ(cannotReadHeightmapLine("terrain-texgen", "alps.png", HeightmapStatus::CutShort),
              "terrain-texgen: cannot read heightmap 'alps.png': file is cut short");
}

TEST(HeightmapMessages, HintForTheMissingDefaultHeightmap) {
    EXPECT_EQ(missingDefaultHeightmapHint("/home/u/maps"),
              "terrain-viewer: no 'heightmap/Four Big Mountains.tga' in the working directory '/home/u/maps'; "
              "name a HEIGHTMAP, or use --demo (see terrain-viewer --help)");
    EXPECT_EQ(missingDefaultHeightmapHint(""),
              "terrain-viewer: no 'heightmap/Four Big Mountains.tga' in the working directory; "
              "name a HEIGHTMAP, or use --demo (see terrain-viewer --help)");
}

}  // namespace
