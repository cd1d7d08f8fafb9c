// The bytes of a BMP fixture, field by field, little-endian.
#include "support/bmp_builder.h"

#include <cstddef>

namespace test_support {

std::vector<uint8_t> BmpFixture::bytes() const {
    std::vector<uint8_t> out;
    // Only the low 16 bits of the argument survive, so u32 can pass its upper half as it is and a
    // negative width comes out in two's complement.
    auto u16 = [&out](uint32_t v) { out.push_back(uint8_t(v)); out.push_back(uint8_t(v >> 8)); };
    auto u32 = [&](uint32_t v) { u16(v & 0xFFFF); u16(v >> 16); };
    const bool core = headerSize == 12;
    const uint32_t entryBytes = core ? 3 : 4;
    uint32_t bodyBytes = headerSize + 4 * uint32_t(masks.size()) + entryBytes * uint32_t(palette.size());
    if (fileHeader) {
        out.push_back('B');
        out.push_back('M');
        // With the default 40-byte header, no masks or palette and 4 pixel bytes this writes 14 +
        // 40 + 4 = 58, and the pixel offset below is 54.
        u32(14 + bodyBytes + uint32_t(pixels.size()));
        u32(0);
        u32(uint32_t(int64_t(14 + bodyBytes) + offsetAdjust));
    }
    size_t headerStart = out.size();
    u32(headerSize);
    if (core) {
        u16(uint32_t(width));
        u16(uint32_t(height));
        u16(1);
        u16(bits);
    } else {
        u32(uint32_t(width));
        u32(uint32_t(height));
        u16(1);
        u16(bits);
        u32(compression);
        u32(uint32_t(pixels.size()));
        u32(2835);
        u32(2835);
        u32(colourCount);
        u32(0);
    }
    // Forces the header to headerSize before the masks follow: a longer one gains zeros, a shorter
    // one loses the fields that do not fit.
    out.resize(headerStart + headerSize, 0);
    for (uint32_t mask : masks) u32(mask);
    for (const Colour& c : palette) {
        out.push_back(c[2]);
        out.push_back(c[1]);
        out.push_back(c[0]);
        if (!core) out.push_back(0);
    }
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
}

std::vector<uint8_t> paddedRows(const std::vector<std::vector<uint8_t>>& rows) {
    std::vector<uint8_t> out;
    for (const auto& row : rows) {
        // The padding looks at the total size, which works because each earlier row left it a
        // multiple of 4.
        out.insert(out.end(), row.begin(), row.end());
        while (out.size() % 4 != 0) out.push_back(0);
    }
    return out;
}

}  // namespace test_support
