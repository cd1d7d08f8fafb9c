// The GL objects one window's scene set-up makes in that window's own rendering context: the
// terrain list, the terrain texture and the water texture. Each window keeps its
// own scene, so every window draws with objects of its own context. No GL calls here.
#pragma once

#include <GL/gl.h>

#include <deque>

struct Scene {
    int window = 0;              // GLUT window id whose context holds the objects
    GLuint terrainList = 0;      // display list of the terrain; 0 until set up
    GLuint terrainTexture = 0;   // synthesised terrain texture, bound inside terrainList
    GLuint waterTexture = 0;     // water image, drawn on the viewer's one water sheet
};

// The scenes by window.
class SceneTable {
public:
    // A fresh scene for window, replacing the one of an earlier set-up of that window. It is the
    // scene drawn next in any window that has none of its own. The reference stays valid for the
    // table's life.
    Scene& startScene(int window);

    // The scene to draw in window: its own; for a window without one, the one drawn last (an
    // empty scene before any set-up).
    Scene& sceneToDraw(int window);

    // The window's own scene, or null.
    const Scene* find(int window) const;

private:
    std::deque<Scene> scenes_;   // a deque: adding a scene moves none of the others
    int lastDrawnWindow_ = 0;
    Scene empty_;
};
