// The animated water sheet: a 64 x 64 grid of heights, rings running out from its centre.
#pragma once

#include <GL/gl.h>

constexpr int kWaterGridSize = 64;

class WaterSurface {
public:
    GLuint texture = 0;                                 // GL name of the water image; 0 until one is made
    float heights[kWaterGridSize][kWaterGridSize] = {};  // world units above the water level, [row i][column j]
    float phases[kWaterGridSize][kWaterGridSize] = {};   // ripple phase per point
    float amplitude = 0.0f;                              // ripple height, world units
};

// One vertex of the drawn sheet, in the water's own frame (before the (-68, 10, -68) shift).
struct WaterVertex {
    float s, t;
    float x, y, z;
};

// Loads "textures/liquid_water.bmp" into water.texture (kept when the load fails), then resetWater.
void initWater(WaterSurface& water);

// amplitude 2, every phase 0.
void resetWater(WaterSurface& water);

// Advances every phase by one frame's step and recomputes every height.
void animateWater(WaterSurface& water);

// The six vertices of the cell between grid points (i, j) and (i + 1, j + 1), in drawing order.
void waterCellVertices(const WaterSurface& water, int i, int j, WaterVertex out[6]);

// Draws the sheet: binds the texture, culling and lighting off, translates the model-view
// matrix by (-68, 10, -68) and leaves it so, 3,969 cells of two triangles, then lighting on,
// blending off, culling on. Needs a current GL context.
void drawWater(const WaterSurface& water);
