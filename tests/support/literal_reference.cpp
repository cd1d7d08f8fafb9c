// The texel rule and the generation loop written out directly from their description: a
// trigonometric function per layer per texel, a floor and a remainder per height read.
#include "support/literal_reference.h"

#include <cmath>
#include <cstddef>
#include <utility>

namespace literal {

// Adding the size once before the remainder wraps indices down to minus one field size: with depth
// 4, row -1 reads row 3 and row 4 reads row 0.
float heightAt(const HeightField& field, int column, int row) {
    return field.heights[((row + field.depth) % field.depth) * field.width + ((column + field.width) % field.width)] /
           40.0f;
}

float sampleHeight(const HeightField& field, float x, float y) {
    // floor rather than a plain cast keeps the fractions from going negative left of the origin: x
    // = -0.25 gives ix = -1 and fx = 0.75.
    const int ix = static_cast<int>(std::floor(x));
    const int iy = static_cast<int>(std::floor(y));
    const float fx = x - ix;
    const float fy = y - iy;
    const float s = heightAt(field, ix, iy) * (1 - fx) * (1 - fy) + heightAt(field, ix + 1, iy) * fx * (1 - fy) +
                    heightAt(field, ix, iy + 1) * (1 - fx) * fy + heightAt(field, ix + 1, iy + 1) * fx * fy;
    // Four corners of height 20 give s = 0.5, q = 0.125 and a result of 5.
    const float q = s * 0.25f;
    return q > 1 ? 40 : q * 40;
}

float radians(float degrees) { return static_cast<float>(degrees * 3.14159256 / 180); }

void readTile(const RgbImage& tile, int X, int Y, float& red, float& green, float& blue) {
    // The remainder takes the sign of X, so the size is added and the remainder taken again: X =
    // -1 on a tile 4 wide gives -1, then 3.
    const int column = (X % tile.sizeX + tile.sizeX) % tile.sizeX;
    const int row = (Y % tile.sizeY + tile.sizeY) % tile.sizeY;
    const uint8_t* pixel = &tile.data[(row * tile.sizeX + column) * 3];
    red = pixel[0] / 255.0f;
    green = pixel[1] / 255.0f;
    blue = pixel[2] / 255.0f;
}

// Gathers the layers whose height and slope bands admit the texel, blends their colours by weight,
// then lights the result.
uint32_t shade(const std::vector<TextureLayer>& layers, float height, const Vec3& n, float x, float y,
               const Vec3& light, int tileShiftX, int tileShiftY) {
    struct Sample {
        float weight, red, green, blue;
    };
    // The sample list, newest at the front; on the stack for the usual few layers, so that the
    // yardstick measures the rule rather than the allocator.
    Sample stackList[16];
    std::vector<Sample> heapList(layers.size() > 16 ? layers.size() : 0);
    Sample* list = layers.size() > 16 ? heapList.data() : stackList;
    size_t count = 0;
    float total = 0;
    const float q = n.x * n.x + n.z * n.z;
    // A nearly vertical normal has almost no horizontal direction, so below this threshold the
    // height bands stay unshifted and the division by sqrt(q) is skipped.
    const bool shifted = q > 0.00001;
    float inv = 0;
    if (shifted) inv = static_cast<float>(1.0 / std::sqrt(static_cast<double>(q)));
    for (const TextureLayer& layer : layers) {
        float weight = 1;
        float lo = layer.heightLow;
        float hi = layer.heightHigh;
        if (shifted) {
            const float a = radians(layer.orientation);
            const float cosA = static_cast<float>(std::cos(static_cast<double>(a)));
            const float sinA = static_cast<float>(std::sin(static_cast<double>(a)));
            const float s = (n.x * cosA + n.y * sinA) * inv;
            lo = lo + s * layer.orientationStrength;
            hi = hi + s * layer.orientationStrength;
        }
        const float f = layer.heightFade;
        // Past this test the distance beyond a limit is at most about f, so the weight fades from
        // 1 towards 0, and a fade of 0 does not reach the divisions. With hi = 10, f = 4 and
        // height = 11 the weight is 0.75.
        if (hi + f < height || lo - f > height) continue;
        if (hi < height) weight = 1 - (height - hi) / f;
        if (lo > height) weight = 1 - (lo - height) / f;
        // The cosine of 90 degrees minus the fade is the fade's sine, which makes w a width on the
        // scale of n.y: 30 degrees give about 0.5.
        const float w = static_cast<float>(std::cos(1.57079628 - radians(layer.slopeFade)));
        float cMin = static_cast<float>(std::cos(static_cast<double>(radians(layer.slopeLow))));
        float cMax = static_cast<float>(std::cos(static_cast<double>(radians(layer.slopeHigh))));
        // Cosine falls as the angle grows: slopes of 0 and 60 degrees give 1 and 0.5, which must
        // be swapped for the range tests below.
        if (cMin > cMax) std::swap(cMin, cMax);
        const float ny = n.y;
        if (cMin - w > ny || cMax + w < ny) continue;
        if (ny > cMax) weight = weight * (1 - (ny - cMax) / w);
        if (ny < cMin) weight = weight * (1 - (cMin - ny) / w);
        Sample sample{weight, layer.red, layer.green, layer.blue};
        if (layer.tile != nullptr)
            readTile(*layer.tile, static_cast<int>(x) + tileShiftX, static_cast<int>(y) + tileShiftY, sample.red,
                     sample.green, sample.blue);
        // Colours are therefore summed from the last matching layer to the first, while total
        // grows in layer order. Float sums depend on order, so changing either can alter the last
        // bits.
        for (size_t k = count; k > 0; --k) list[k] = list[k - 1];   // to the front of the list
        list[0] = sample;
        ++count;
        total = total + weight;
    }
    float l = -dot(n, light);
    if (l < 0) l = 0;
    // The added 0.1 keeps texels that face away from the light from going black, and lets l reach
    // 1.1 with unit vectors, one reason toByte caps at 255.
    l = l + 0.1f;
    float r = 0, g = 0, b = 0;
    // When no layer matches, total is 0; skipping the division leaves the colour black.
    if (total > 0) {
        for (size_t index = 0; index < count; ++index) {
            const Sample& sample = list[index];
            const float k = sample.weight / total;
            r = r + k * sample.red;
            g = g + k * sample.green;
            b = b + k * sample.blue;
        }
    }
    r = r * l;
    g = g * l;
    b = b * l;
    const auto toByte = [](float value) {
        const int c = static_cast<int>(value * 255);
        return static_cast<uint32_t>(c > 255 ? 255 : c);
    };
    return toByte(r) + 256 * toByte(g) + 65536 * toByte(b);
}

// Texel (i, j) of the generation over field from origin (originX, originY), as R + 256 G + 65536 B.
uint32_t texel(const std::vector<TextureLayer>& layers, const HeightField& field, float originX, float originY,
               int i, int j, const Vec3& light, int tileShiftX, int tileShiftY) {
    return texel(layers, field, originX, originY, 0.25f, 0.25f, i, j, light, tileShiftX, tileShiftY);
}

uint32_t texel(const std::vector<TextureLayer>& layers, const HeightField& field, float originX, float originY,
               float stepX, float stepY, int i, int j, const Vec3& light, int tileShiftX, int tileShiftY) {
    const float x = j * stepX + originX;
    const float y = i * stepY + originY;
    const float h = sampleHeight(field, x, y);
    const float hU = sampleHeight(field, x, y - stepY);
    const float hD = sampleHeight(field, x, y + stepY);
    const float hL = sampleHeight(field, x - stepX, y);
    const float hR = sampleHeight(field, x + stepX, y);
    // In this operand order the normal's y is 4 * stepX * stepY before scaling, positive for
    // positive steps, so a flat field faces straight up; swapping the operands would turn it down.
    const Vec3 rowTangent(0, hU - hD, 2 * stepY);
    const Vec3 columnTangent(2 * stepX, hL - hR, 0);
    Vec3 n = cross(rowTangent, columnTangent);
    n.normalizeByReciprocal();
    // The tiles keep the quarter step whatever the field's steps.
    return shade(layers, h, n, j * 0.25f + originX, i * 0.25f + originY, light, tileShiftX, tileShiftY);
}

}  // namespace literal
