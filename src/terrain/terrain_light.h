// The one light the terrain is drawn under, for the viewer's scene set-up, the benchmarks and the
// GL tests alike.
#pragma once

// Light 0 with lighting on: ambient 0.3, diffuse and specular white, a local viewer, positioned
// 100 units along the up axis (w = 1: positional) under the current model-view matrix. The
// viewer calls it under the identity, so the light stays fixed in eye coordinates.
void setUpTerrainLight();
