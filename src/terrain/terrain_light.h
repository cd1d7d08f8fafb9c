// The one light the terrain is drawn under, for the viewer's scene set-up, the benchmarks and the
// GL tests alike.
#pragma once

// Light 0 with lighting on: ambient 0.3, diffuse and specular white, a local viewer, positioned
// 100 units along the up axis (w = 1: positional) under the current model-view matrix. The
// viewer calls it under the identity, so the light stays fixed in eye coordinates.
void setUpTerrainLight();

// Light 0 made a directional light shining from (towardsX, towardsY, towardsZ) under the current
// model-view matrix (w = 0). Given the frame's view each frame, it stays put in the world: a sun.
void placeTerrainSun(float towardsX, float towardsY, float towardsZ);

// The sun's light over a named map: light 0 as setUpTerrainLight leaves it, but with diffuse 0.75
// and the material's ambient reflectance 0.8 instead of 0.2, so that slopes turned away from a
// sun fixed in the world keep 40 % of their colour instead of going black, and those facing it
// do not wash out.
void setUpTerrainSunLight();
