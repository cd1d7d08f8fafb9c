// The frame: camera motion, the scene, the water, the frame-rate figure and the text overlay, one
// whole frame per call of display; and reshape, which keeps the viewport, projection and stored
// window size. The decisions are frame_logic's; this is their GL side.
#pragma once

struct Camera;
struct Scene;
struct Viewer;

// Font of every overlay line: GLUT_BITMAP_8_BY_13.
void* overlayFont();

// One frame in the window on display (made current first), with that window's own scene: moves
// the camera, draws the terrain and the water, counts the frame, draws the overlay, saves it when
// F12 is next in the key queue and swaps the buffers. The display callback.
void display(Viewer& viewer);

// The frame's view on the model-view matrix: the identity, then gluLookAt from the eye towards the
// eye plus ten lengths of the view direction, up along +y.
void loadFrameView(const Camera& camera);

// The terrain under the frame's view: the scene's single list, or for a named heightmap the chunks
// the view's frustum meets, each at the coarsest level that stays within 1 pixel of error on the
// stored window size, drawn with the scene's texture (levels tinted with --lod-tint). Records what
// was drawn in viewer.chunked.lastFrame. The model-view matrix must hold the frame's gluLookAt.
void drawTerrain(Viewer& viewer, const Scene& scene);

// The far plane of the perspective: 1000 for the default scene, for a named heightmap one that
// reaches its whole map from any point of it.
double farPlane(const Viewer& viewer);

// The idle callback: a frame (display), then the next queued function key acted on. Between two
// mode changes the toolkit thus makes a whole pass: the events, among them those still queued
// for the window a change replaced, its deferred work, and the closing of replaced windows.
void idle(Viewer& viewer);

// Stores the size (height 0 taken as 1) when the current window is the one on display, then sets
// the viewport, a 45-degree perspective (near 0.1, far plane as farPlane) and the camera's view.
void reshape(Viewer& viewer, int width, int height);

// Switches the projection to overlay coordinates for a stored size of windowWidth x windowHeight
// (origin top-left, y down, one unit per stored pixel), saving the previous projection; leaves
// the model-view matrix selected.
void beginOverlay(int windowWidth, int windowHeight);

// Restores the projection saved by beginOverlay; leaves the model-view matrix selected.
void endOverlay();

// One line of bitmap text, baseline starting at (x, y) in the current coordinates, in the
// current colour.
void drawText(float x, float y, void* font, const char* text);
