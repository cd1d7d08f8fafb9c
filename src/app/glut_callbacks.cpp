// The viewer of the process, file-private, and the GLUT callbacks: each forwards to the
// operation on the viewer record and holds no logic of its own.
#include "app/glut_callbacks.h"

#include "app/camera.h"
#include "app/display_modes.h"
#include "app/frame.h"
#include "app/viewer.h"
#include "terrain/height_field.h"
#include "timing/startup_times.h"

#include <GL/freeglut.h>

#include <new>

namespace {

Viewer viewer;

void keyboard(unsigned char key, int /*x*/, int /*y*/) { ::keyboard(viewer, key); }

void specialKeyDown(int key, int /*x*/, int /*y*/) {
    if (actOnSpecialKey(viewer, key)) registerCallbacks();   // a full-screen window is current
    rebuildStatusText(viewer);
}

void specialKeyUp(int key, int /*x*/, int /*y*/) { arrowKeyUp(viewer.camera, key); }

void mouseMotion(int x, int y) { ::mouseMotion(viewer.camera, x, y); }

void mouseButton(int button, int state, int x, int y) { ::mouseButton(viewer.camera, button, state, x, y); }

void display() {
    ::display(viewer);
    markFirstFrameDrawn();
}

void reshape(int width, int height) { ::reshape(viewer, width, height); }

}  // namespace

void registerCallbacks() {
    glutIgnoreKeyRepeat(1);
    glutKeyboardFunc(keyboard);
    glutSpecialFunc(specialKeyDown);
    glutSpecialUpFunc(specialKeyUp);
    glutMotionFunc(mouseMotion);
    glutMouseFunc(mouseButton);
    glutDisplayFunc(display);
    glutIdleFunc(display);   // global: frames follow one another whenever the loop is idle
    glutReshapeFunc(reshape);
    initScene(viewer);
}

int runViewer(int argc, char** argv) {
    markStartupPhase("exec");
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
    glutInitWindowPosition(100, 100);
    glutInitWindowSize(640, 480);
    markStartupPhase("glut-init");
    viewer.startupWindow = glutCreateWindow("Heightmapped Terrain");
    markStartupPhase("window");

    // Fatal and silent here: whatever the loader reports is its own, its -3 for arrays it cannot
    // allocate included. Memory that runs out anywhere else on the way is reported.
    // Loaded with normals and rescaled to 0..40; the normals are computed once, after the rescale.
    HeightFieldStatus loaded = HeightFieldStatus::Ok;
    try {
        loaded = loadAndScaleHeightField(viewer.heightField, "heightmap/Four Big Mountains.tga", 1, 0.0f, 40.0f);
    } catch (const std::bad_alloc&) {
        exitOutOfMemory(viewer, "the height field");
    }
    if (loaded != HeightFieldStatus::Ok) return -1;
    markStartupPhase("rescale+normals");

    registerCallbacks();
    glutMainLoop();
    return 0;
}
