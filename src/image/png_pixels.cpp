// PNG pixels to heights: grey samples over the largest sample, RGB through the grey level of the
// 24-bit TGA map's conversion, an alpha that varies as the heights with the colours beside them.
#include "image/png_pixels.h"

namespace {

// Grey level of an RGB pixel, as the 24-bit TGA map's conversion: double precision in this
// order, truncated toward zero. Below 2^16 for 16-bit samples, below 256 for 8-bit ones.
int greyLevel(double red, double green, double blue) {
    const double level = (0.3 * red + 0.59 * green) + 0.11 * blue;
    return static_cast<int>(level);
}

float unitValue(double sample, double maximum) { return static_cast<float>(sample / maximum); }

// Sample n of pixel i of rows packed as libpng delivers them (16-bit samples big-endian).
unsigned storedSample(const uint8_t* data, size_t channels, bool sixteenBits, size_t i, size_t n) {
    const size_t index = i * channels + n;
    return sixteenBits ? (unsigned(data[2 * index]) << 8) | unsigned(data[2 * index + 1]) : unsigned(data[index]);
}

}  // namespace

int storedChannels(int colourType) {
    switch (colourType) {
        case PNG_COLOR_TYPE_GRAY: return 1;
        case PNG_COLOR_TYPE_RGB: return 3;
        case PNG_COLOR_TYPE_PALETTE: return 1;
        case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
        case PNG_COLOR_TYPE_RGB_ALPHA: return 4;
        default: return 0;
    }
}

void convertRow(const PngPixelLayout& layout, const uint8_t* pixels, size_t count, float* heights) {
    const size_t channels = size_t(storedChannels(layout.colourType));
    const bool sixteenBits = layout.bitDepth == 16;
    const bool hasColour = (layout.colourType & PNG_COLOR_MASK_COLOR) != 0;
    const double maximum = double((1u << layout.bitDepth) - 1u);
    for (size_t i = 0; i < count; ++i) {
        if (hasColour) {
            heights[i] = unitValue(greyLevel(storedSample(pixels, channels, sixteenBits, i, 0),
                                             storedSample(pixels, channels, sixteenBits, i, 1),
                                             storedSample(pixels, channels, sixteenBits, i, 2)),
                                   maximum);
        } else {
            heights[i] = unitValue(storedSample(pixels, channels, sixteenBits, i, 0), maximum);
        }
    }
}

HeightmapStatus makeHeights(const PngPixelLayout& layout, const std::vector<uint8_t>& pixels, DecodedHeightmap& out) {
    const size_t count = size_t(layout.width) * size_t(layout.height);
    out.width = static_cast<int32_t>(layout.width);
    out.depth = static_cast<int32_t>(layout.height);
    out.heights.assign(count, 0.0f);

    if (layout.colourType == PNG_COLOR_TYPE_PALETTE) {
        // Indices are one byte each after unpacking; palette colours and alphas are 8-bit.
        const double maximum = 255.0;
        for (size_t i = 0; i < count; ++i) {
            if (pixels[i] >= layout.paletteSize) return HeightmapStatus::Corrupt;
        }
        const png_byte firstAlpha = layout.paletteAlpha[pixels[0]];
        bool alphaVaries = false;
        for (size_t i = 1; i < count && !alphaVaries; ++i) alphaVaries = layout.paletteAlpha[pixels[i]] != firstAlpha;
        if (alphaVaries) out.colours.assign(count * 3, 0.0f);
        for (size_t i = 0; i < count; ++i) {
            const png_color& colour = layout.palette[pixels[i]];
            if (alphaVaries) {
                out.heights[i] = unitValue(layout.paletteAlpha[pixels[i]], maximum);
                out.colours[3 * i] = unitValue(colour.red, maximum);
                out.colours[3 * i + 1] = unitValue(colour.green, maximum);
                out.colours[3 * i + 2] = unitValue(colour.blue, maximum);
            } else {
                out.heights[i] = unitValue(greyLevel(colour.red, colour.green, colour.blue), maximum);
            }
        }
        return HeightmapStatus::Ok;
    }

    const size_t channels = size_t(storedChannels(layout.colourType));
    const bool sixteenBits = layout.bitDepth == 16;
    const bool hasColour = (layout.colourType & PNG_COLOR_MASK_COLOR) != 0;
    const bool hasAlpha = (layout.colourType & PNG_COLOR_MASK_ALPHA) != 0;
    const double maximum = double((1u << layout.bitDepth) - 1u);
    const uint8_t* data = pixels.data();
    // Sample n of pixel i; rows follow one another with no gap (rowBytes is width x channels x 1 or 2).
    auto sample = [data, channels, sixteenBits](size_t i, size_t n) -> unsigned {
        return storedSample(data, channels, sixteenBits, i, n);
    };

    bool alphaVaries = false;
    if (hasAlpha) {
        const unsigned firstAlpha = sample(0, channels - 1);
        for (size_t i = 1; i < count && !alphaVaries; ++i) alphaVaries = sample(i, channels - 1) != firstAlpha;
    }
    if (!alphaVaries) {
        convertRow(layout, data, count, out.heights.data());
        return HeightmapStatus::Ok;
    }

    out.colours.assign(count * 3, 0.0f);
    for (size_t i = 0; i < count; ++i) {
        out.heights[i] = unitValue(sample(i, channels - 1), maximum);
        for (size_t n = 0; n < 3; ++n) out.colours[3 * i + n] = unitValue(sample(i, hasColour ? n : 0), maximum);
    }
    return HeightmapStatus::Ok;
}
