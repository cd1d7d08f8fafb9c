// make-default-data <outdir>: writes the viewer's default data under outdir:
// "heightmap/Four Big Mountains.tga" and "textures/{steep,rock,grass,liquid_water}.bmp".
// The bytes are the same on every run and machine.
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "bmp_writer.h"
#include "heightmap.h"
#include "image/tga_writer.h"
#include "tiles.h"

namespace {

// Expects kTileSize x kTileSize RGB triples, bottom row first, as encodeBmp24 reads them. The
// whole image is encoded in memory before the file is touched, and a failure is reported here, so
// main only has to fold the result into its exit status.
bool writeTile(const std::filesystem::path& directory, const char* name, const std::vector<uint8_t>& pixels) {
    const std::string path = (directory / name).string();
    const bool written = defaultdata::writeFileBytes(
        path, defaultdata::encodeBmp24(defaultdata::kTileSize, defaultdata::kTileSize, pixels));
    if (!written) std::fprintf(stderr, "make-default-data: cannot write %s\n", path.c_str());
    return written;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-default-data <output directory>\n");
        return 2;
    }
    const std::filesystem::path root(argv[1]);
    const std::filesystem::path heightmapDirectory = root / "heightmap";
    const std::filesystem::path textureDirectory = root / "textures";
    // Passing an error_code selects the overloads that report failure without throwing. The value
    // isn't inspected: a directory that could not be made shows up as a failed write below, with
    // the path in the message.
    std::error_code error;
    std::filesystem::create_directories(heightmapDirectory, error);
    std::filesystem::create_directories(textureDirectory, error);

    bool ok = true;
    const std::string heightmapPath = (heightmapDirectory / "Four Big Mountains.tga").string();
    // writeTga takes the bottom row first, which is the order makeHeightmap returns.
    if (writeTga(heightmapPath.c_str(), defaultdata::kHeightmapSize, defaultdata::kHeightmapSize, 8,
                 defaultdata::makeHeightmap()) != TgaWriteStatus::Ok) {
        std::fprintf(stderr, "make-default-data: cannot write %s\n", heightmapPath.c_str());
        ok = false;
    }
    // The call stands left of && so that it runs even when ok is already false; the other way
    // round, one failed file would skip all the tiles after it.
    ok = writeTile(textureDirectory, "steep.bmp", defaultdata::makeSteepTile()) && ok;
    ok = writeTile(textureDirectory, "rock.bmp", defaultdata::makeRockTile()) && ok;
    ok = writeTile(textureDirectory, "grass.bmp", defaultdata::makeGrassTile()) && ok;
    ok = writeTile(textureDirectory, "liquid_water.bmp", defaultdata::makeWaterTile()) && ok;
    // Exit status 1 means at least one file failed, while 2 is kept for a wrong argument count.
    return ok ? 0 : 1;
}
