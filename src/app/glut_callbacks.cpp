// The process entry and the GLUT callbacks: each is registered with the viewer's address as its
// user data, decodes the toolkit's codes and forwards to the operation on the viewer record.
#include "app/glut_callbacks.h"

#include "app/camera.h"
#include "app/command_line.h"
#include "app/display_modes.h"
#include "app/display_switch.h"
#include "app/frame.h"
#include "app/startup.h"
#include "app/viewer.h"
#include "app/window_focus.h"
#include "app/window_geometry.h"
#include "terrain/height_field.h"
#include "timing/startup_times.h"

#include <GL/freeglut.h>

#include <cstdio>
#include <optional>

namespace {

Viewer& viewerOf(void* userData) { return *static_cast<Viewer*>(userData); }

void keyboard(unsigned char key, int /*x*/, int /*y*/, void* viewer) { pressNormalKey(viewerOf(viewer), key); }

void specialKeyDown(int key, int /*x*/, int /*y*/, void* viewer) { pressSpecialKey(viewerOf(viewer), key); }

void specialKeyUp(int key, int /*x*/, int /*y*/, void* viewer) { releaseSpecialKey(viewerOf(viewer), key); }

void mouseMotion(int x, int y, void* viewer) { ::mouseMotion(viewerOf(viewer).camera, x, y); }

void mouseButton(int button, int state, int x, int y, void* viewer) {
    // Over a named map the wheel sets the speed and is no button to drag with.
    Camera& camera = viewerOf(viewer).camera;
    if (camera.timed && wheelSteps(button) != 0) {
        if (isButtonPress(state)) flightWheel(camera, wheelSteps(button));
        return;
    }
    ::mouseButton(viewerOf(viewer).camera, decodeMouseButton(button), isButtonPress(state), x, y);
}

void display(void* viewer) { ::display(viewerOf(viewer)); }

void idle(void* viewer) { ::idle(viewerOf(viewer)); }

void reshape(int width, int height, void* viewer) { ::reshape(viewerOf(viewer), width, height); }

}  // namespace

void registerInputCallbacks(Viewer& viewer) {
    // A held key yields one press and one release. The toolkit's way to drop repeats asks the
    // server whether a key is down when its release is handled, which mistakes a release handled
    // late, after a scene set-up, for a repeat whenever the key has been pressed again meanwhile,
    // and then drops the next press. Where the server reports repeats as presses alone, the
    // viewer drops them itself.
    glutIgnoreKeyRepeat(viewer.displayModes.keyRepeatsArePresses() ? 0 : 1);
    glutKeyboardFuncUcall(keyboard, &viewer);
    glutSpecialFuncUcall(specialKeyDown, &viewer);
    glutSpecialUpFuncUcall(specialKeyUp, &viewer);
    glutMotionFuncUcall(mouseMotion, &viewer);
    glutMouseFuncUcall(mouseButton, &viewer);
}

void registerCallbacks(Viewer& viewer) {
    registerInputCallbacks(viewer);
    glutDisplayFuncUcall(display, &viewer);
    glutIdleFuncUcall(idle, &viewer);   // global: frames follow one another whenever the loop is idle
    glutReshapeFuncUcall(reshape, &viewer);
    initScene(viewer);
}

int runViewer(int argc, char** argv) {
    // Lives until the process ends: every way out of the event loop is std::exit.
    Viewer viewer;
    markStartupPhase("exec");
    // The command line, and a named heightmap with all it needs, are settled with no display.
    if (const std::optional<int> status = startBeforeToolkit(viewer, argc, argv, stdout, stderr)) return *status;

    // The toolkit takes its own options out of argv (and ends the process when it has no display).
    glutInit(&argc, argv);
    markStartupPhase("glut-init");

    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
    // glutInit has set what -geometry gives, and these calls would override it: each sets only
    // the part the command line leaves open.
    const WindowGeometryParts given = windowGeometryParts(viewer.settings.windowGeometry);
    if (!given.position) glutInitWindowPosition(kStartupWindowX, kStartupWindowY);
    if (!given.size) glutInitWindowSize(kStartupWindowWidth, kStartupWindowHeight);
    const int startupWindow = glutCreateWindow("Heightmapped Terrain");
    viewer.displayModes.start(startupWindow, reportKeyRepeatsAsPresses());
    markStartupPhase("window");

    // The default scene keeps its order of old: window first, then the load, fatal and silent.
    // Loaded and rescaled to 0..40, the normals computed once, after the rescale.
    const bool defaultScene = viewer.settings.source == SceneSource::DefaultScene;
    if (defaultScene && !loadViewerHeightField(viewer, stderr)) return kExitFailure;
    if (defaultScene) markStartupPhase("rescale+normals");

    registerCallbacks(viewer);
    glutMainLoop();
    return 0;
}
