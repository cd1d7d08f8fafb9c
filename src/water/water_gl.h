// The GL side of the water sheet: its texture and its immediate-mode drawing.
#pragma once

#include "water/map_water.h"
#include "water/water.h"

#include <string>

// The water's image in the textures folder.
constexpr const char* kWaterImageName = "liquid_water.bmp";

// Loads "liquid_water.bmp" of texturesFolder (a folder path ending in '/', the tiles' folder)
// into water.texture (kept when the load fails), then resetWater. Needs a current GL context.
void initWater(WaterSurface& water, const std::string& texturesFolder);

// Draws the sheet: binds the texture, culling and lighting off, 3,969 cells of two triangles
// translated to the placement's origin and level ((-68, 10, -68) by default) inside a pushed and
// popped model-view matrix, then lighting on, blending off, culling on. A sheet fitted to a map is
// drawn instead as mapWaterVertices gives it for an eye at world (eyeX, eyeZ) (remade into
// water.mapVertices), raised to the level, from a vertex array, the client's array state kept.
// Needs a current GL context.
void drawWater(WaterSurface& water, const WaterPlacement& placement = WaterPlacement(), float eyeX = 0.0f,
               float eyeZ = 0.0f);
