// libFuzzer target for the PNG heightmap decoder. Each input is decoded as it is, which exercises
// the CRC checks, and again with every chunk's CRC made correct, so mutations reach the chunk
// contents and the pixel decoding behind those checks. A decoded map must be self-consistent, and
// the same bytes read through a stream must decode to the same status and samples.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <zlib.h>

#include "image/png_heightmap.h"

namespace {

void decodeAndCheck(const uint8_t* data, size_t size) {
    DecodedHeightmap map;
    const HeightmapStatus status = decodePngHeightmap(data, size, map);
    if (status != HeightmapStatus::Ok) {
        if (map.width != 0 || map.depth != 0 || !map.heights.empty() || !map.colours.empty()) std::abort();
        return;
    }
    const size_t count = size_t(map.width) * size_t(map.depth);
    if (map.width <= 0 || map.depth <= 0 || count > kMaxPngHeightmapSamples || map.heights.size() != count) std::abort();
    if (!map.colours.empty() && map.colours.size() != 3 * count) std::abort();
    for (float height : map.heights) {
        if (!(height >= 0.0f && height <= 1.0f)) std::abort();
    }
    for (float colour : map.colours) {
        if (!(colour >= 0.0f && colour <= 1.0f)) std::abort();
    }
}

void decodeBothWays(const uint8_t* data, size_t size) {
    decodeAndCheck(data, size);
    if (size == 0) return;
    DecodedHeightmap fromBytes, fromStream;
    const HeightmapStatus status = decodePngHeightmap(data, size, fromBytes);
    std::FILE* stream = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (stream == nullptr) return;
    const HeightmapStatus streamStatus = decodePngHeightmapStream(stream, size, fromStream);
    std::fclose(stream);
    if (streamStatus != status || fromStream.heights != fromBytes.heights || fromStream.colours != fromBytes.colours)
        std::abort();
}

// Rewrites the CRC of every whole chunk after the signature. False when nothing changed.
bool repairCrcs(std::vector<uint8_t>& file) {
    bool changed = false;
    size_t at = 8;
    while (at + 12 <= file.size()) {
        const uint64_t length = (uint64_t(file[at]) << 24) | (uint64_t(file[at + 1]) << 16) |
                                (uint64_t(file[at + 2]) << 8) | uint64_t(file[at + 3]);
        if (length > file.size() - at - 12) break;
        const size_t crcAt = at + 8 + size_t(length);
        const uint32_t crc = uint32_t(crc32(crc32(0, nullptr, 0), file.data() + at + 4, uInt(length + 4)));
        for (int n = 0; n < 4; ++n) {
            const uint8_t byte = uint8_t(crc >> (24 - 8 * n));
            if (file[crcAt + size_t(n)] != byte) changed = true;
            file[crcAt + size_t(n)] = byte;
        }
        at = crcAt + 4;
    }
    return changed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    decodeBothWays(data, size);
    if (hasPngSignature(data, size)) {
        std::vector<uint8_t> repaired(data, data + size);
        if (repairCrcs(repaired)) decodeBothWays(repaired.data(), repaired.size());
    }
    return 0;
}
