// The process entry and the GLUT callbacks: each is registered with the viewer's address as its
// user data, decodes the toolkit's codes and forwards to the operation on the viewer record.
#include "app/glut_callbacks.h"

#include "app/camera.h"
#include "app/command_line.h"
#include "app/data_paths.h"
#include "app/display_switch.h"
#include "app/frame.h"
#include "app/heightmap_messages.h"
#include "app/scene_settings.h"
#include "app/startup.h"
#include "app/viewer.h"
#include "app/window_focus.h"
#include "terrain/height_field.h"
#include "timing/startup_times.h"

#include <GL/freeglut.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

Viewer& viewerOf(void* userData) { return *static_cast<Viewer*>(userData); }

void keyboard(unsigned char key, int /*x*/, int /*y*/, void* viewer) { pressNormalKey(viewerOf(viewer), key); }

void specialKeyDown(int key, int /*x*/, int /*y*/, void* viewer) { pressSpecialKey(viewerOf(viewer), key); }

void specialKeyUp(int key, int /*x*/, int /*y*/, void* viewer) { releaseSpecialKey(viewerOf(viewer), key); }

void mouseMotion(int x, int y, void* viewer) { ::mouseMotion(viewerOf(viewer).camera, x, y); }

void mouseButton(int button, int state, int x, int y, void* viewer) {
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
    // Help and version need no display: decided before the toolkit opens one.
    const ViewerCommandLine early = scanBeforeToolkit(argc, argv);
    if (early.action != CommandLineAction::Run) return printCommandLineOutcome(early, stdout, stderr);

    // The toolkit takes its own options out of argv (and ends the process when it has no display).
    glutInit(&argc, argv);
    const ViewerCommandLine commandLine = parseViewerCommandLine(argc, argv);
    if (commandLine.action != CommandLineAction::Run) return printCommandLineOutcome(commandLine, stdout, stderr);
    const ViewerOptions& options = commandLine.options;
    markStartupPhase("glut-init");

    // The demo works in its per-user folder: img.raw and the screenshots go there, while the
    // heightmap and the tiles are read in place from the data folder.
    if (options.demo) {
        const std::string problem = enterDemoFolder(demoFolderPath(std::getenv("XDG_DATA_HOME"), std::getenv("HOME")));
        if (!problem.empty()) {
            std::fprintf(stderr, "%s\n", problem.c_str());
            return kExitFailure;
        }
    }
    viewer.settings = sceneSettingsFor(options, executablePath(), pathExists);

    // A named heightmap (or the demo's) is loaded before the window opens, so a refused file
    // flashes no window. The default scene keeps its order of old: window first, then the load,
    // fatal and silent (whatever the loader reports is its own).
    const bool defaultScene = viewer.settings.source == SceneSource::DefaultScene;
    if (!defaultScene && !loadViewerHeightField(viewer, stderr)) return kExitFailure;
    if (!defaultScene) markStartupPhase("rescale+normals");
    // A named heightmap is drawn in chunks with levels of detail (the default scene and the demo
    // keep the single list), built once here: plain arrays, no window or GL needed.
    if (viewer.settings.source == SceneSource::NamedHeightmap &&
        useChunkedTerrain(viewer, options.lodTint) != kChunkedTerrainOk) {
        std::fprintf(stderr, "%s\n",
                     cannotReadHeightmapLine(viewer.settings.heightmapPath, HeightmapProblem::OutOfMemory).c_str());
        return kExitFailure;
    }
    if (viewer.chunked.active) markStartupPhase("chunks");

    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
    glutInitWindowPosition(100, 100);
    glutInitWindowSize(640, 480);
    const int startupWindow = glutCreateWindow("Heightmapped Terrain");
    viewer.displayModes.start(startupWindow, reportKeyRepeatsAsPresses());
    markStartupPhase("window");

    // Loaded with normals and rescaled to 0..40; the normals are computed once, after the rescale.
    if (defaultScene && !loadViewerHeightField(viewer, stderr)) return kExitFailure;
    if (defaultScene) markStartupPhase("rescale+normals");

    registerCallbacks(viewer);
    glutMainLoop();
    return 0;
}
