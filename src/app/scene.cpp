// Per-window scene table.
#include "app/scene.h"

// Keeps one scene per window in a deque, searched front to back by window id. Set-up and drawing
// both write lastDrawnWindow_, which picks the scene that a window without its own falls back to.
Scene& SceneTable::startScene(int window) {
    lastDrawnWindow_ = window;
    for (Scene& scene : scenes_) {
        if (scene.window == window) {
            // Reset in place, so references handed out earlier now see zeroed names; no GL object
            // is deleted here.
            scene = Scene();
            scene.window = window;
            return scene;
        }
    }
    scenes_.emplace_back();
    scenes_.back().window = window;
    return scenes_.back();
}

Scene& SceneTable::sceneToDraw(int window) {
    for (Scene& scene : scenes_) {
        if (scene.window == window) {
            lastDrawnWindow_ = window;
            return scene;
        }
    }
    for (Scene& scene : scenes_) {
        if (scene.window == lastDrawnWindow_) return scene;
    }
    return empty_;
}

const Scene* SceneTable::find(int window) const {
    for (const Scene& scene : scenes_) {
        if (scene.window == window) return &scene;
    }
    return nullptr;
}
