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

static_assert(sizeof(WaterVertex) == 5 * sizeof(GLfloat), "a WaterVertex is GL_T2F_V3F's layout");

namespace {

// A named map's sheet: already in world x and z, raised to its level.
void drawMapWater(WaterSurface& water, const WaterPlacement& placement, float eyeX, float eyeZ) {
    // Every point's phase advances alike from 0, so any one is the sheet's clock.
    mapWaterVertices(placement, water.phases[0][0], eyeX, eyeZ, water.mapVertices);
    glPushMatrix();
    glTranslatef(0.0f, placement.level, 0.0f);
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glInterleavedArrays(GL_T2F_V3F, 0, water.mapVertices.data());
    glDrawArrays(GL_TRIANGLES, 0, GLsizei(water.mapVertices.size()));
    glPopClientAttrib();
    glPopMatrix();
}

}  // namespace

void drawWater(WaterSurface& water, const WaterPlacement& placement, float eyeX, float eyeZ) {
    glBindTexture(GL_TEXTURE_2D, water.texture);
    glDisable(GL_CULL_FACE);
    glDisable(GL_LIGHTING);
    if (placement.fittedToMap) {
        drawMapWater(water, placement, eyeX, eyeZ);
        glEnable(GL_LIGHTING);
        glDisable(GL_BLEND);
        glEnable(GL_CULL_FACE);
        return;
    }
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
