// The viewer of the process, file-private, and the GLUT callbacks: each forwards to the
// operation on the viewer record and holds no logic of its own.
#include "app/glut_callbacks.h"

#include "app/camera.h"
#include "app/command_line.h"
#include "app/display_modes.h"
#include "app/frame.h"
#include "app/startup.h"
#include "app/viewer.h"
#include "app/window_focus.h"
#include "terrain/height_field.h"
#include "timing/startup_times.h"

#include <GL/freeglut.h>

#include <cstdio>
#include <optional>

namespace {

Viewer viewer;

void keyboard(unsigned char key, int /*x*/, int /*y*/) { ::keyboard(viewer, key); }

void specialKeyDown(int key, int /*x*/, int /*y*/) { pressSpecialKey(viewer, key); }

void specialKeyUp(int key, int /*x*/, int /*y*/) { releaseSpecialKey(viewer, key); }

void mouseMotion(int x, int y) { ::mouseMotion(viewer.camera, x, y); }

void mouseButton(int button, int state, int x, int y) { ::mouseButton(viewer.camera, button, state, x, y); }

void display() { ::display(viewer); }

void idle() { ::idle(viewer); }

void reshape(int width, int height) { ::reshape(viewer, width, height); }

}  // namespace

void registerInputCallbacks() {
    // A held key yields one press and one release. The toolkit's way to drop repeats asks the
    // server whether a key is down when its release is handled, which mistakes a release handled
    // late, after a scene set-up, for a repeat whenever the key has been pressed again meanwhile,
    // and then drops the next press. Where the server reports repeats as presses alone, the
    // viewer drops them itself.
    glutIgnoreKeyRepeat(viewer.keyRepeatsArePresses ? 0 : 1);
    glutKeyboardFunc(keyboard);
    glutSpecialFunc(specialKeyDown);
    glutSpecialUpFunc(specialKeyUp);
    glutMotionFunc(mouseMotion);
    glutMouseFunc(mouseButton);
}

void registerCallbacks() {
    registerInputCallbacks();
    glutDisplayFunc(display);
    glutIdleFunc(idle);   // global: frames follow one another whenever the loop is idle
    glutReshapeFunc(reshape);
    initScene(viewer);
}

int runViewer(int argc, char** argv) {
    markStartupPhase("exec");
    // The command line, and a named heightmap with all it needs, are settled with no display.
    if (const std::optional<int> status = startBeforeToolkit(viewer, argc, argv, stdout, stderr)) return *status;

    // The toolkit takes its own options out of argv (and ends the process when it has no display).
    glutInit(&argc, argv);
    markStartupPhase("glut-init");

    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
    glutInitWindowPosition(100, 100);
    glutInitWindowSize(640, 480);
    viewer.startupWindow = glutCreateWindow("Heightmapped Terrain");
    viewer.keyRepeatsArePresses = reportKeyRepeatsAsPresses();
    markStartupPhase("window");

    // The default scene keeps its order of old: window first, then the load, fatal and silent.
    // Loaded and rescaled to 0..40, the normals computed once, after the rescale.
    const bool defaultScene = viewer.settings.source == SceneSource::DefaultScene;
    if (defaultScene && !loadViewerHeightField(viewer, stderr)) return kExitFailure;
    if (defaultScene) markStartupPhase("rescale+normals");

    registerCallbacks();
    glutMainLoop();
    return 0;
}
