// The heightmap messages: the refusal line of each status and the default heightmap's hint.
#include "app/heightmap_messages.h"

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
        {HeightmapStatus::NoRasterBand, "no raster band in the file"},
        {HeightmapStatus::NoHeights, "no heights in the file"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cannotReadHeightmapLine("terrain-viewer", "maps/alps.png", c.status),
                  std::string("terrain-viewer: cannot read heightmap 'maps/alps.png': ") + c.reason);
    }
    EXPECT_EQ(cannotReadHeightmapLine("terrain-texgen", "alps.png", HeightmapStatus::CutShort),
              "terrain-texgen: cannot read heightmap 'alps.png': file is cut short");
    // GDAL's own words about an elevation file follow the reason.
    EXPECT_EQ(cannotReadHeightmapLine("terrain-viewer", "dem.tif", HeightmapStatus::Corrupt, "dem.tif: bad tile"),
              "terrain-viewer: cannot read heightmap 'dem.tif': file is corrupt (dem.tif: bad tile)");
    // A named map's refusal quotes the limit its load applied; other reasons read the same.
    EXPECT_EQ(cannotReadHeightmapLine("terrain-viewer", "big.png", HeightmapStatus::TooManySamples, "",
                                      kMaxNamedMapSamples),
              "terrain-viewer: cannot read heightmap 'big.png': image is too large (more than 268435456 samples)");
    EXPECT_EQ(cannotReadHeightmapLine("terrain-viewer", "big.png", HeightmapStatus::CutShort, "", kMaxNamedMapSamples),
              "terrain-viewer: cannot read heightmap 'big.png': file is cut short");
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
