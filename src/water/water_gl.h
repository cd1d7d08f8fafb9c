// The GL side of the water sheet: its texture and its immediate-mode drawing.
#pragma once

#include "water/water.h"

#include <string>

// The water's image in the textures folder.
constexpr const char* kWaterImageName = "liquid_water.bmp";

// Loads "liquid_water.bmp" of texturesFolder (a folder path ending in '/', the tiles' folder)
// into water.texture (kept when the load fails), then resetWater. Needs a current GL context.
void initWater(WaterSurface& water, const std::string& texturesFolder);

// Draws the sheet: binds the texture, culling and lighting off, translates the model-view
// matrix to the placement's origin and level ((-68, 10, -68) by default) and leaves it so, 3,969
// cells of two triangles, then lighting on, blending off, culling on. Needs a current GL context.
void drawWater(const WaterSurface& water, const WaterPlacement& placement = WaterPlacement());
