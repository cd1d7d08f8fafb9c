// Bridges from the viewer's state to the module functions that still read and write module
// values (the terrain module's heightField, the generator's terrainTexture and the writer's
// screenshotCount): each value is handed over for the one call and taken back after it.
#include "app/module_calls.h"

#include "image/tga_writer.h"
#include "terrain/terrain_mesh.h"
#include "texgen/texture_generation.h"

#include <utility>

namespace {

// Swaps the viewer's field into the terrain module's heightField for one scope, and back: the
// vectors change hands, nothing is copied.
class LentHeightField {
public:
    explicit LentHeightField(HeightField& field) : field_(field) { std::swap(heightField, field_); }
    ~LentHeightField() { std::swap(heightField, field_); }
    LentHeightField(const LentHeightField&) = delete;
    LentHeightField& operator=(const LentHeightField&) = delete;

private:
    HeightField& field_;
};

}  // namespace

GLuint generateSceneTexture(HeightField& field) {
    const LentHeightField lent(field);
    generateTerrainTexture();
    return terrainTexture;
}

GLuint buildSceneTerrainList(HeightField& field, GLuint texture) {
    const LentHeightField lent(field);
    terrainTexture = texture;
    return buildTerrainList(0.0f, 0.0f, 0.0f);
}

int saveViewerScreenshot(int& count, const char* prefix, int x, int y, int width, int height) {
    screenshotCount = count;
    const int result = saveScreenshot(prefix, x, y, width, height);
    count = screenshotCount;
    return result;
}
