// The GL side of the water sheet: its texture and its immediate-mode drawing.
#pragma once

#include "water/water.h"

// Loads "textures/liquid_water.bmp" into water.texture (kept when the load fails), then resetWater.
// Needs a current GL context.
void initWater(WaterSurface& water);

// Draws the sheet: binds the texture, culling and lighting off, translates the model-view
// matrix by (-68, 10, -68) and leaves it so, 3,969 cells of two triangles, then lighting on,
// blending off, culling on. Needs a current GL context.
void drawWater(const WaterSurface& water);
