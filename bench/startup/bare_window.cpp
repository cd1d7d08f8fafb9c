// The start-up benchmark's floor: a bare GLUT window opened as the viewer opens its own (same
// display mode, position, size and title) whose one callback, display and idle alike, clears and
// swaps. With TERRAIN_STARTUP_TIMES set it marks its phases as the viewer does and ends after its
// first frame; without it, it draws until it is closed.
#include "timing/startup_times.h"

#include <GL/freeglut.h>

#include <cstdlib>

namespace {

void display() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glutSwapBuffers();
    if (startupTimesEnabled()) {
        glFinish();
        markStartupPhase("first-frame");
        std::exit(0);
    }
}

}  // namespace

int main(int argc, char** argv) {
    markStartupPhase("exec");
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
    glutInitWindowPosition(100, 100);
    glutInitWindowSize(640, 480);
    markStartupPhase("glut-init");
    glutCreateWindow("Heightmapped Terrain");
    markStartupPhase("window");
    glutDisplayFunc(display);
    glutIdleFunc(display);
    glutMainLoop();
    return 0;
}
