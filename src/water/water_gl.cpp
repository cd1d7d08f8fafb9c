// The water sheet's texture and drawing: a thin replay of waterCellVertices.
#include "water/water_gl.h"

#include "image/texture_upload.h"

#include <GL/gl.h>

#include <type_traits>

static_assert(std::is_same<GLuint, uint32_t>::value, "a WaterSurface keeps its GL texture name as uint32_t");

void initWater(WaterSurface& water, const std::string& texturesFolder) {
    // A failed load keeps the earlier name (0 at the first set-up): the grid is then drawn untextured.
    loadBmpTexture((texturesFolder + kWaterImageName).c_str(), water.texture);
    resetWater(water);
}

void drawWater(const WaterSurface& water, const WaterPlacement& placement) {
    glBindTexture(GL_TEXTURE_2D, water.texture);
    glDisable(GL_CULL_FACE);
    glDisable(GL_LIGHTING);
    // The sheet's placement, on a copy of the caller's model-view matrix.
    glPushMatrix();
    glTranslatef(placement.originX, placement.level, placement.originZ);
    glBegin(GL_TRIANGLES);
    WaterVertex cell[6];
    for (int i = 0; i < kWaterGridSize - 1; ++i) {
        for (int j = 0; j < kWaterGridSize - 1; ++j) {
            waterCellVertices(water, i, j, cell, placement);
            for (const WaterVertex& vertex : cell) {
                glTexCoord2f(vertex.s, vertex.t);
                glVertex3f(vertex.x, vertex.y, vertex.z);
            }
        }
    }
    glEnd();
    glPopMatrix();
    glEnable(GL_LIGHTING);
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
}
