// The default heightmap: four steep mountains (warped domes carved by ridged noise, with rock
// ledges) over a rolling lowland, droplet erosion for gullies and fans, then lake hollows carved
// inside the viewer's water sheet, all stretched to bytes 0..255.
#include "heightmap.h"

#include <cmath>
#include <cstddef>

#include "noise.h"

namespace defaultdata {

namespace {

constexpr int kSize = kHeightmapSize;

// Heights below are in byte-like units (about 0..255 before the final stretch).
struct Mountain {
    double column;
    double row;
    double radius;  // grid units where the dome reaches the lowland
    double height;  // added at the summit
};

// The viewer starts at column 128, row 123 looking towards growing rows, with a horizontal view
// of about +-29 degrees; the four summits sit inside that view, two nearer at the sides of the
// lake and two farther behind a pass. They are steep on purpose: the texture synthesis measures
// slopes on a quarter of the terrain height, so only faces steeper than about 55 degrees in the
// world get rock and strata, and moderate slopes get the white layer.
constexpr Mountain kMountains[4] = {
    {92.0, 194.0, 31.0, 175.0},
    {118.0, 232.0, 29.0, 190.0},
    {156.0, 230.0, 29.0, 184.0},
    {162.0, 190.0, 31.0, 168.0},
};

struct Lake {
    double column;
    double row;
    double radiusColumns;  // extent of the hollow; its inner half or so is flooded
    double radiusRows;
    double depth;
};

// The water sheet covers columns 60..211 and rows 45..196; the flooded part of every hollow lies
// inside it.
constexpr Lake kLakes[3] = {
    {130.0, 162.0, 70.0, 50.0, 75.0},
    {96.0, 84.0, 58.0, 48.0, 72.0},
    {174.0, 104.0, 36.0, 50.0, 70.0},
};

double squared(double value) { return value * value; }

// Summit profile over the distance t = d / radius in 0..1: a steep, slightly rounded top and
// concave flanks that run out flat, (1 - t)^2 (1 + t).
double coneProfile(double t) {
    if (t >= 1.0) return 0.0;
    const double rest = 1.0 - t;
    return rest * rest * (1.0 + t);
}

// Ridged multifractal noise in about 0..1: crests of 1 - |noise|, each octave weighted by the
// one before, so the fine detail gathers on the ridges and the valleys between stay smooth.
double ridgedMultifractal(double x, double y, double baseCell, int octaves, uint32_t seed) {
    double sum = 0.0;
    double norm = 0.0;
    double amplitude = 1.0;
    double weight = 1.0;
    double cell = baseCell;
    for (int octave = 0; octave < octaves; ++octave) {
        double signal = 1.0 - std::fabs(gradientNoise(x / cell, y / cell, seed + static_cast<uint32_t>(octave) * 71U, 0));
        if (signal < 0.0) signal = 0.0;
        signal *= signal * weight;
        weight = signal * 2.0;
        if (weight > 1.0) weight = 1.0;
        sum += signal * amplitude;
        norm += amplitude;
        amplitude *= 0.5;
        cell *= 0.5;
    }
    return sum / norm;
}

double composeHeight(int column, int row) {
    const double x = column;
    const double y = row;
    // Rolling lowland with hills, a little higher towards the rim of the map so that no dry
    // basin lies outside the water sheet.
    const double centreDistance = std::sqrt(squared(x - 128.0) + squared(y - 128.0));
    double height = 96.0 + 44.0 * fractalNoise(x, y, 128.0, 2, 0.5, 10U, 0) +
                    26.0 * fractalNoise(x, y, 64.0, 5, 0.5, 11U, 0) +
                    8.0 * fractalNoise(x, y, 32.0, 4, 0.5, 12U, 0);
    height += 22.0 * smoothStep((centreDistance - 80.0) / 60.0);

    // Each mountain is a dome, steepest at its foot, carved by ridged noise into spurs and
    // ravines, with a pointed summit on top. Warped distances make the outlines lobed; taking
    // the highest mountain, not the sum, leaves a pass between neighbouring summits.
    const double warpX = 16.0 * fractalNoise(x, y, 64.0, 4, 0.5, 21U, 0);
    const double warpY = 16.0 * fractalNoise(x, y, 64.0, 4, 0.5, 22U, 0);
    const double ridges = ridgedMultifractal(x + warpX, y + warpY, 28.0, 5, 31U);
    double mountainHeight = 0.0;
    for (const Mountain& mountain : kMountains) {
        const double d = std::sqrt(squared(x + warpX - mountain.column) + squared(y + warpY - mountain.row));
        const double t = d / mountain.radius;
        if (t >= 1.0) continue;
        const double dome = 1.0 - t * t;
        const double summit = coneProfile(1.8 * t);
        const double carved = dome * (1.0 + 1.8 * (1.0 - dome) * (ridges - 0.4));
        const double h = mountain.height * (0.62 * carved + 0.38 * summit);
        if (h > mountainHeight) mountainHeight = h;
    }
    // Rock strata: bands of ledges and steep risers over the mountains, their levels wavering
    // with noise, blended in part so the slopes keep their overall shape.
    if (mountainHeight > 0.0) {
        constexpr double kStep = 20.0;
        const double level = mountainHeight / kStep + 0.35 * fractalNoise(x, y, 24.0, 3, 0.5, 51U, 0);
        const double whole = std::floor(level);
        const double part = level - whole;
        const double riser = part * part * part * part;
        const double terraced = (whole + riser) * kStep;
        const double blend = 0.55 * smoothStep(mountainHeight / 30.0);
        mountainHeight += (terraced - mountainHeight) * blend;
    }
    height += mountainHeight;

    // Small-scale relief everywhere.
    height += 4.0 * fractalNoise(x, y, 16.0, 3, 0.5, 41U, 0);
    return height;
}

// Depth of the lake basins at a grid point, carved after erosion so that the sediment the drops
// leave does not fill them.
double lakeDepth(int column, int row) {
    const double x = column;
    const double y = row;
    const double warpX = 22.0 * fractalNoise(x, y, 40.0, 5, 0.55, 23U, 0);
    const double warpY = 22.0 * fractalNoise(x, y, 40.0, 5, 0.55, 24U, 0);
    double depth = 0.0;
    for (const Lake& lake : kLakes) {
        const double dx = (x + warpX - lake.column) / lake.radiusColumns;
        const double dy = (y + warpY - lake.row) / lake.radiusRows;
        const double t = std::sqrt(dx * dx + dy * dy);
        // A wide, gentle hollow whose lower half is flooded, and a deeper bowl under the water.
        depth += lake.depth * (0.7 * smoothStep(1.0 - t) + 0.5 * smoothStep((0.6 - t) / 0.45));
    }
    return depth;
}

// Heights and gradient at a position inside the grid, bilinear over the cell.
struct Sample {
    double height;
    double gradientX;
    double gradientY;
};

Sample sampleAt(const std::vector<double>& heights, double x, double y) {
    const int cellX = static_cast<int>(x);
    const int cellY = static_cast<int>(y);
    const double u = x - cellX;
    const double v = y - cellY;
    const size_t index = static_cast<size_t>(cellY) * kSize + static_cast<size_t>(cellX);
    const double h00 = heights[index];
    const double h10 = heights[index + 1];
    const double h01 = heights[index + kSize];
    const double h11 = heights[index + kSize + 1];
    Sample sample;
    sample.gradientX = (h10 - h00) * (1.0 - v) + (h11 - h01) * v;
    sample.gradientY = (h01 - h00) * (1.0 - u) + (h11 - h10) * u;
    sample.height = h00 * (1.0 - u) * (1.0 - v) + h10 * u * (1.0 - v) + h01 * (1.0 - u) * v + h11 * u * v;
    return sample;
}

// Droplet erosion: each drop runs downhill with some inertia, picks up material where it
// speeds up and carries less than it could, and drops it where it slows or climbs. Heights are
// handled in units of 1/kErosionScale of a byte step so the constants keep their usual sense.
void erode(std::vector<double>& heights, int dropCount) {
    constexpr double kErosionScale = 1.0 / 255.0;
    constexpr double kInertia = 0.05;
    constexpr double kCapacityFactor = 4.0;
    constexpr double kMinimumCapacity = 0.01;
    constexpr double kErodeRate = 0.3;
    constexpr double kDepositRate = 0.3;
    constexpr double kEvaporation = 0.015;
    constexpr double kGravity = 4.0;
    constexpr int kLifetime = 40;
    constexpr int kBrushRadius = 3;

    for (double& h : heights) h *= kErosionScale;

    // Brush of erosion weights, max(0, radius - distance), normalised to sum 1.
    struct BrushCell {
        int dx;
        int dy;
        double weight;
    };
    std::vector<BrushCell> brush;
    double weightSum = 0.0;
    for (int dy = -kBrushRadius; dy <= kBrushRadius; ++dy) {
        for (int dx = -kBrushRadius; dx <= kBrushRadius; ++dx) {
            const double distance = std::sqrt(static_cast<double>(dx * dx + dy * dy));
            if (distance < kBrushRadius) {
                brush.push_back({dx, dy, kBrushRadius - distance});
                weightSum += kBrushRadius - distance;
            }
        }
    }
    for (BrushCell& cell : brush) cell.weight /= weightSum;

    RandomSequence random(0x5eed0f4b16ULL);
    for (int drop = 0; drop < dropCount; ++drop) {
        double x = 1.0 + random.nextUnit() * (kSize - 3);
        double y = 1.0 + random.nextUnit() * (kSize - 3);
        double directionX = 0.0;
        double directionY = 0.0;
        double speed = 1.0;
        double water = 1.0;
        double sediment = 0.0;
        for (int step = 0; step < kLifetime; ++step) {
            const int cellX = static_cast<int>(x);
            const int cellY = static_cast<int>(y);
            const double u = x - cellX;
            const double v = y - cellY;
            const Sample here = sampleAt(heights, x, y);
            directionX = directionX * kInertia - here.gradientX * (1.0 - kInertia);
            directionY = directionY * kInertia - here.gradientY * (1.0 - kInertia);
            const double length = std::sqrt(directionX * directionX + directionY * directionY);
            if (length < 1e-12) break;
            directionX /= length;
            directionY /= length;
            x += directionX;
            y += directionY;
            if (x < 1.0 || y < 1.0 || x >= kSize - 2 || y >= kSize - 2) break;

            const double heightChange = sampleAt(heights, x, y).height - here.height;
            double capacity = -heightChange;
            if (capacity < kMinimumCapacity) capacity = kMinimumCapacity;
            capacity *= speed * water * kCapacityFactor;
            const size_t index = static_cast<size_t>(cellY) * kSize + static_cast<size_t>(cellX);
            if (sediment > capacity || heightChange > 0.0) {
                // Climbing: fill the pit behind, at most up to the new height.
                double deposit = heightChange > 0.0 ? (heightChange < sediment ? heightChange : sediment)
                                                    : (sediment - capacity) * kDepositRate;
                sediment -= deposit;
                if (heightChange > 0.0) {
                    heights[index] += deposit * (1.0 - u) * (1.0 - v);
                    heights[index + 1] += deposit * u * (1.0 - v);
                    heights[index + kSize] += deposit * (1.0 - u) * v;
                    heights[index + kSize + 1] += deposit * u * v;
                } else {
                    // Dropped load spreads like the erosion brush, so a drop running out over
                    // flat ground leaves a low fan, not a raised thread along its path.
                    double spread = 0.0;
                    for (const BrushCell& cell : brush) {
                        const int bx = cellX + cell.dx;
                        const int by = cellY + cell.dy;
                        if (bx < 0 || by < 0 || bx >= kSize || by >= kSize) continue;
                        heights[static_cast<size_t>(by) * kSize + static_cast<size_t>(bx)] += deposit * cell.weight;
                        spread += deposit * cell.weight;
                    }
                    sediment += deposit - spread;
                }
            } else {
                double amount = (capacity - sediment) * kErodeRate;
                if (amount > -heightChange) amount = -heightChange;
                for (const BrushCell& cell : brush) {
                    const int bx = cellX + cell.dx;
                    const int by = cellY + cell.dy;
                    if (bx < 0 || by < 0 || bx >= kSize || by >= kSize) continue;
                    double& target = heights[static_cast<size_t>(by) * kSize + static_cast<size_t>(bx)];
                    double taken = amount * cell.weight;
                    if (taken > target) taken = target;
                    target -= taken;
                    sediment += taken;
                }
            }
            const double speedSquared = speed * speed - heightChange * kGravity;
            speed = speedSquared > 0.0 ? std::sqrt(speedSquared) : 0.0;
            water *= 1.0 - kEvaporation;
        }
    }

    for (double& h : heights) h /= kErosionScale;
}

// Lowest byte of the ground where the viewer starts.
constexpr double kStartGround = 88.0;

}  // namespace

std::vector<uint8_t> makeHeightmap() {
    std::vector<double> heights(static_cast<size_t>(kSize) * kSize);
    for (int row = 0; row < kSize; ++row) {
        for (int column = 0; column < kSize; ++column) {
            heights[static_cast<size_t>(row) * kSize + static_cast<size_t>(column)] = composeHeight(column, row);
        }
    }
    // Heights must stay positive for the erosion's "take no more than is there" rule.
    double lowest = heights[0];
    for (double h : heights) lowest = h < lowest ? h : lowest;
    for (double& h : heights) h = h - lowest + 1.0;

    erode(heights, 250000);
    for (int row = 0; row < kSize; ++row) {
        for (int column = 0; column < kSize; ++column) {
            heights[static_cast<size_t>(row) * kSize + static_cast<size_t>(column)] -= lakeDepth(column, row);
        }
    }

    lowest = heights[0];
    double highest = heights[0];
    for (double h : heights) {
        lowest = h < lowest ? h : lowest;
        highest = h > highest ? h : highest;
    }
    // Stretch to exactly 0..255: the lowest sample becomes 0 and the highest 255; + 0.5 and the
    // truncation round to the nearest byte.
    std::vector<uint8_t> bytes(heights.size());
    for (size_t i = 0; i < heights.size(); ++i) {
        double scaled = (heights[i] - lowest) / (highest - lowest) * 255.0;
        // The viewer's eye starts above column 128, row 128 and looks across the lake from row
        // 123: keep that spot at least at byte 88 (height 13.8, above the ripples' 12), lifting a
        // small mound around it, far from the lowest and highest samples.
        const int column = static_cast<int>(i % kSize);
        const int row = static_cast<int>(i / kSize);
        const double startDistance = std::sqrt(squared(column - 128.0) + squared(row - 126.0));
        if (scaled < kStartGround) scaled += (kStartGround - scaled) * smoothStep(1.0 - startDistance / 10.0);
        scaled += 0.5;
        int value = static_cast<int>(scaled);
        if (value > 255) value = 255;
        bytes[i] = static_cast<uint8_t>(value);
    }
    return bytes;
}

}  // namespace defaultdata
