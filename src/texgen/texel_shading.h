// The layer rules in the form one generation shades with (angles already turned into cosines),
// and the per-texel shading over that form. Internal to the texture synthesis.
#pragma once

#include "texgen/texture_layers.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

// Below this squared horizontal length of the normal the height bands are not shifted. Compared
// in double: the float sum is widened, not the constant narrowed.
constexpr double kOrientationThreshold = 0.00001;
constexpr double kDegreesToRadiansPi = 3.14159256;   // the pi of the degree conversion, divisor 180
constexpr double kSlopeFadeHalfPi = 1.57079628;      // the pi / 2 of the slope fade width
constexpr float kAmbientLight = 0.1f;
constexpr float kColourScale = 255.0f;

// The smallest float above the double 0.00001: for a float q, (double)q > 0.00001 exactly when
// q >= this, so the vector kernels test the orientation threshold in float lanes.
inline float orientationThresholdFloat() {
    float threshold = static_cast<float>(kOrientationThreshold);
    if (static_cast<double>(threshold) <= kOrientationThreshold)
        threshold = std::nextafter(threshold, std::numeric_limits<float>::infinity());
    return threshold;
}

// Degrees to radians, rounded to a float: (float)(degrees x 3.14159256 / 180), in double.
inline float layerAngleRadians(float degrees) {
    return static_cast<float>(static_cast<double>(degrees) * kDegreesToRadiansPi / 180.0);
}

// One layer with everything that does not depend on the texel worked out. Each value is the one
// the texel rule computes itself (same operations, same roundings), so shading with this form
// gives the same bytes as evaluating the rule from the record.
struct PreparedLayer {
    const RgbImage* tile = nullptr;   // not owned; null: flat colour
    float red = 0.0f, green = 0.0f, blue = 0.0f;
    float heightLow = 0.0f, heightHigh = 0.0f, heightFade = 0.0f;
    float orientationStrength = 0.0f;
    float orientationCosine = 0.0f;   // (float)cos(a), a the orientation in radians as a float
    float orientationSine = 0.0f;     // (float)sin(a)
    float slopeFadeWidth = 0.0f;      // w = (float)cos(1.57079628 - slopeFade in radians), cosine units
    float slopeCosineMin = 0.0f;      // the smaller of the band edges' cosines
    float slopeCosineMax = 0.0f;      // the larger
    float slopeCosineMinLessFade = 0.0f;   // slopeCosineMin - w
    float slopeCosineMaxPlusFade = 0.0f;   // slopeCosineMax + w
};

PreparedLayer prepareLayer(const TextureLayer& layer);
std::vector<PreparedLayer> prepareLayers(const std::vector<TextureLayer>& layers);

// Moves the layers' height bands onto a field drawn over low..high instead of 0..40 (see
// TextureSampling::layerHeightLow): the sampler reads a quarter of the drawn height, so a band edge
// e becomes low / 4 + e x (high - low) / 40, and fades and orientation strengths are stretched by
// (high - low) / 40. With low 0 and high 40 the layers are left as they are, bit for bit.
void mapLayerHeightBands(std::vector<PreparedLayer>& layers, float low, float high);

// The contribution of one layer to one texel.
struct LayerSample {
    float weight;
    float red, green, blue;   // 0..1
};

// The colours one layer gives a texel row in the vector kernels: a broadcast flat colour, or its
// tile's pixels for this row already expanded to one float per texel column.
struct LayerRowColour {
    const float* red = nullptr;   // null: flat colour of the layer
    const float* green = nullptr;
    const float* blue = nullptr;
};

// Byte value / 255 as a float, for each byte value: the division sampleTile makes.
extern const float kByteToUnit[256];

// Whether a texel's normal shifts the height bands, and by what inverse horizontal length.
struct OrientationShift {
    bool on = false;
    float inverse = 0.0f;   // (float)(1 / sqrt((double)(n.x^2 + n.z^2))) when on
};

inline OrientationShift orientationShift(const Vec3& normal) {
    OrientationShift shift;
    const float horizontal = normal.x * normal.x + normal.z * normal.z;
    if (static_cast<double>(horizontal) > kOrientationThreshold) {
        shift.on = true;
        shift.inverse = static_cast<float>(1.0 / std::sqrt(static_cast<double>(horizontal)));
    }
    return shift;
}

// The weight of one layer at a texel; false when the layer does not apply there (outside its
// height band or slope band widened by the fade widths).
inline bool layerWeight(const PreparedLayer& layer, float height, const Vec3& normal, const OrientationShift& shift,
                        float& weight) {
    weight = 1.0f;
    float low = layer.heightLow;
    float high = layer.heightHigh;
    if (shift.on) {
        // The normal's y component sits beside its x component here, while the inverse length
        // comes from x and z: with an orientation of 90 degrees this is the cotangent of the
        // slope angle.
        const float factor = (normal.x * layer.orientationCosine + normal.y * layer.orientationSine) * shift.inverse;
        low = low + factor * layer.orientationStrength;
        high = high + factor * layer.orientationStrength;
    }
    const float fade = layer.heightFade;
    if (high + fade < height || low - fade > height) return false;
    // A fade of 0 never gets here with height outside [low, high], so it is never a divisor.
    if (high < height) weight = 1.0f - (height - high) / fade;
    if (low > height) weight = 1.0f - (low - height) / fade;

    const float slopeCosine = normal.y;   // cosine of the terrain's slope angle
    if (layer.slopeCosineMinLessFade > slopeCosine || layer.slopeCosineMaxPlusFade < slopeCosine) return false;
    if (slopeCosine > layer.slopeCosineMax)
        weight = weight * (1.0f - (slopeCosine - layer.slopeCosineMax) / layer.slopeFadeWidth);
    if (slopeCosine < layer.slopeCosineMin)
        weight = weight * (1.0f - (layer.slopeCosineMin - slopeCosine) / layer.slopeFadeWidth);
    return true;
}

// Colour of one texel, red in bits 0-7, green 8-15, blue 16-23. samples has room for layerCount
// entries (scratch, overwritten). tileColour(layerIndex, red, green, blue) writes the tile colour
// of a layer whose tile is not null. light is the normalised light direction.
template <typename TileColour>
inline uint32_t shadePreparedTexel(const PreparedLayer* layers, size_t layerCount, LayerSample* samples,
                                   float height, const Vec3& normal, const Vec3& light, TileColour&& tileColour) {
    size_t sampleCount = 0;
    float total = 0.0f;
    const OrientationShift shift = orientationShift(normal);

    for (size_t index = 0; index < layerCount; ++index) {
        const PreparedLayer& layer = layers[index];
        float weight;
        if (!layerWeight(layer, height, normal, shift, weight)) continue;
        LayerSample& sample = samples[sampleCount++];
        sample.weight = weight;
        if (layer.tile != nullptr) {
            tileColour(index, sample.red, sample.green, sample.blue);
        } else {
            sample.red = layer.red;
            sample.green = layer.green;
            sample.blue = layer.blue;
        }
        total = total + weight;
    }

    float lightFactor = -(normal.x * light.x + normal.y * light.y + normal.z * light.z);
    if (lightFactor < 0.0f) lightFactor = 0.0f;
    lightFactor = lightFactor + kAmbientLight;

    // Each new sample goes to the front of the list, so the blend runs from the last applicable
    // layer back to the first; the sums are rounded in that order.
    float red = 0.0f, green = 0.0f, blue = 0.0f;
    if (total > 0.0f) {
        for (size_t position = sampleCount; position-- > 0;) {
            const LayerSample& sample = samples[position];
            const float share = sample.weight / total;
            red = red + share * sample.red;
            green = green + share * sample.green;
            blue = blue + share * sample.blue;
        }
    }
    red = red * lightFactor;
    green = green * lightFactor;
    blue = blue * lightFactor;

    // Truncated, limited to 255; the comparison first keeps the conversion in range (and maps a
    // NaN to 0) so it is always defined.
    const auto toByte = [](float value) -> uint32_t {
        const float scaled = value * kColourScale;
        if (!(scaled > 0.0f)) return 0;
        if (scaled >= 255.0f) return 255;
        return static_cast<uint32_t>(scaled);
    };
    return toByte(red) + 256u * toByte(green) + 65536u * toByte(blue);
}

// The texel normal from the four neighbour heights: the cross product of the row tangent
// (0, hU - hD, rowRun) and the column tangent (columnRun, hL - hR, 0), rowRun = 2 stepY and
// columnRun = 2 stepX, then multiplied by the float reciprocal of its length. Written out as the
// cross product does it (zero products included) so the result is the same to the bit.
inline Vec3 texelNormal(float up, float down, float left, float right, float rowRun, float columnRun) {
    const float rowRise = up - down;
    const float columnRise = left - right;
    Vec3 normal(rowRise * 0.0f - rowRun * columnRise, rowRun * columnRun - 0.0f * 0.0f,
                0.0f * columnRise - rowRise * columnRun);
    const float sumOfSquares = normal.x * normal.x + normal.y * normal.y + normal.z * normal.z;
    const float reciprocal = static_cast<float>(1.0 / std::sqrt(static_cast<double>(sumOfSquares)));
    normal.x = normal.x * reciprocal;
    normal.y = normal.y * reciprocal;
    normal.z = normal.z * reciprocal;
    return normal;
}
