// The frame: the updates (camera motion, water ripples, frame-rate figure), then the drawing (the
// scene, the water and the text overlay), one whole frame per call of display; and reshape, the
// one writer of the stored window size. The decisions are frame_logic's; this is their GL side.
#pragma once

struct Scene;
struct Viewer;
struct ViewParameters;
struct ClipPlanes;
struct ChunkDrawStatistics;
struct ChunkSelection;

// Font of every overlay line: GLUT_BITMAP_8_BY_13.
void* overlayFont();

// One frame in the window on display (made current first), with that window's own scene: moves
// the camera (by time over a named map), animates the water and counts the frame, then draws the
// terrain (over a named map with the projection of clipPlanes, the fixed sun and any haze), the
// water and the overlay (a named map's with its extra line on a dark band), saves the picture when F12 is next in the key queue and swaps the buffers. The display
// callback.
void display(Viewer& viewer);

// The frame's view (frame_logic's frameView) on the model-view matrix: the identity, then
// gluLookAt from its eye to its target, up along +y.
void loadFrameView(const ViewParameters& view);

// The terrain under the frame's view: the scene's single list, or for a named heightmap the chunks
// the view's frustum meets, each at the coarsest level that stays within 1 pixel of error on the
// stored window size, drawn with their texture pages (levels tinted with --lod-tint). Records what
// was drawn in viewer.chunked.lastFrame. The model-view matrix must hold the view.
void drawTerrain(Viewer& viewer, const Scene& scene, const ViewParameters& view);

// The selection's nodes, each with its texture page (terrain_pages.h) in the current window's
// context, or its nearest made ancestor, or the scene's whole-map texture while none is made;
// then the frame's exchange with the page makers. The texture matrix is left the identity.
// Without pages (before a scene set-up made them) the whole-map texture alone.
ChunkDrawStatistics drawChunkedTerrainWithPages(Viewer& viewer, const Scene& scene, const ChunkSelection& selection);

// The perspective's near and far planes: 0.1 and 1000 for the default scene; for a named heightmap
// a far plane that reaches its whole map from any point of it and from wherever the eye is, with
// the near plane moved out as the eye leaves the map's bounds (flight.h's clipPlanesForEye).
ClipPlanes clipPlanes(const Viewer& viewer);

// Stores the size (height 0 taken as 1) when the current window is the one on display, then sets
// the viewport, a 45-degree perspective (planes as clipPlanes) and the frame's view.
// The one writer of viewer.windowSize.
void reshape(Viewer& viewer, int width, int height);

// Switches to overlay coordinates for a stored size of windowWidth x windowHeight (origin
// top-left, y down, one unit per stored pixel): saves the projection and the model-view matrix,
// loads the overlay's projection and an identity model-view, and leaves the model-view matrix
// selected.
void beginOverlay(int windowWidth, int windowHeight);

// Restores both matrices saved by beginOverlay; leaves the model-view matrix selected.
void endOverlay();

// One line of bitmap text, baseline starting at (x, y) in the current coordinates, in the
// current colour.
void drawText(float x, float y, void* font, const char* text);
