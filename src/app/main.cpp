// Process entry of the terrain viewer: window, heightmap, callbacks, then GLUT's event loop.
#include "app/camera.h"
#include "app/display_modes.h"
#include "app/viewer.h"
#include "terrain/height_field.h"

#include <GL/freeglut.h>

int main(int argc, char** argv) {
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
    glutInitWindowPosition(100, 100);
    glutInitWindowSize(640, 480);
    startupWindow = glutCreateWindow("Heightmapped Terrain");

    // Fatal and silent here: whatever the loader reports is its own.
    // Loaded with normals and rescaled to 0..40; the normals are computed once, after the rescale.
    if (loadAndScaleHeightField(heightField, "heightmap/Four Big Mountains.tga", 1, 0.0f, 40.0f) !=
        HeightFieldStatus::Ok)
        return -1;

    registerCallbacks();
    glutMainLoop();
    return 0;
}
