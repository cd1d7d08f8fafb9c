// Frame drawing, overlay and reshape: the GL side of the decisions in frame_logic.
#include "app/frame.h"

#include "app/display_switch.h"
#include "app/flight_gl.h"
#include "app/frame_phases.h"
#include "app/test_hooks.h"
#include "app/viewer.h"
#include "timing/startup_times.h"
#include "water/water_gl.h"

#include <GL/freeglut.h>
#include <GL/glu.h>

#include <chrono>
#include <cstdio>
#include <thread>
#include <string>
#include <utility>

namespace {

// Over a named map with the page lines on (test_hooks.h), the time since the last mark to phase.
void markPhase(Viewer& viewer, FramePhase phase) {
    if (viewer.chunked.active && testPrintsPageLines()) viewer.chunked.phaseClock.mark(phase, steadyMicroseconds());
}

// With the start-up marks on (timing/startup_times.h), waits for the frame just swapped to be
// drawn and marks the first frame, once per process; otherwise does nothing.
void markFirstFrameDrawn(FrameRate& rate) {
    if (rate.firstFrameMarked || !startupTimesEnabled()) return;
    rate.firstFrameMarked = true;
    // The swap only queues the frame: wait until it is drawn.
    glFinish();
    markStartupPhase("first-frame");
}

}  // namespace

void* overlayFont() { return GLUT_BITMAP_8_BY_13; }

void display(Viewer& viewer) {
    // The toolkit makes current the window of each event and redraw it hands on, the hidden
    // start-up window's too while a game mode is active: every frame goes to the window on
    // display instead, with that window's own scene.
    const int window = viewer.displayModes.windowOnDisplay();
    if (window != 0 && glutGetWindow() != window) glutSetWindow(window);
    Scene& scene = viewer.scenes.sceneToDraw(glutGetWindow());
    const bool pageLines = viewer.chunked.active && testPrintsPageLines();
    if (pageLines) viewer.chunked.phaseClock.startFrame(steadyMicroseconds());

    // Updates.
    const double seconds = frameSeconds(viewer.frameRate, glutGet(GLUT_ELAPSED_TIME));
    if (viewer.camera.timed) {
        stepCameraByTime(viewer.camera, viewer.heightField, seconds);
    } else {
        stepCamera(viewer.camera, viewer.heightField);
    }
    if (viewer.settings.water) {
        viewer.water.texture = scene.waterTexture;
        animateWater(viewer.water);
    }
    countFrame(viewer.frameRate, glutGet(GLUT_ELAPSED_TIME));

    // Drawing. No clear colour or depth is ever set (the end-to-end tests' hook aside,
    // test_hooks.h): the initial black and 1.0.
    const ClipPlanes planes = clipPlanes(viewer);
    const ViewParameters view = frameView(viewer.camera, viewer.windowSize.aspectRatio, planes.farPlane, planes.nearPlane);
    // A flight's planes follow the eye: its projection is loaded every frame.
    if (viewer.flight.active) loadFlightPerspective(viewer.windowSize.aspectRatio, planes);
    loadFrameView(view);
    if (viewer.flight.active) placeSunAndHaze(viewer);
    markPhase(viewer, FramePhase::Camera);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glColor3f(1, 1, 1);
    markPhase(viewer, FramePhase::Clear);
    drawTerrain(viewer, scene, view);
    if (viewer.settings.water) drawWater(viewer.water, viewer.waterPlacement, viewer.camera.eyeX, viewer.camera.eyeZ);

    // Overlay: lighting and texturing off inside the saved attributes; depth testing stays on.
    glPushAttrib(GL_LIGHTING_BIT | GL_TEXTURE_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    beginOverlay(viewer.windowSize.width, viewer.windowSize.height);
    if (viewer.flight.active) {
        drawFlightOverlay(viewer);
    } else {
        glColor3f(0.0f, 0.8f, 1.0f);
        for (const OverlayLine& line : overlayLines(viewer.frameRate.fpsText, viewer.displayModes.statusText())) {
            drawText(line.x, line.y, overlayFont(), line.text);
        }
    }
    if (viewer.chunked.tintLevels) {
        const std::string text = lodOverlayText(viewer.chunked.errorBound, viewer.chunked.lastFrame.triangles);
        drawText(kLodOverlayLine.x, kLodOverlayLine.y, overlayFont(), text.c_str());
    }
    endOverlay();
    glPopAttrib();

    saveQueuedScreenshot(viewer);   // F12 reads the frame just drawn, before the swap
    markPhase(viewer, FramePhase::Overlay);
    glutSwapBuffers();
    markFirstFrameDrawn(viewer.frameRate);
    if (pageLines) {
        ChunkedTerrainState& chunked = viewer.chunked;
        chunked.phaseClock.mark(FramePhase::Swap, steadyMicroseconds());
        if (chunked.pageLineDue) {
            const FramePhaseTimes& times = chunked.phaseClock.frame();
            const PageDrawCounts& counts = chunked.lastFramePages;
            std::printf("pages %d %d %d at %.3f ms triangles %lld%s\n", counts.exact, counts.ancestor,
                        counts.wholeMap, double(times.startMicroseconds) / 1000.0,
                        static_cast<long long>(chunked.lastFrame.triangles), framePhaseText(times).c_str());
        }
        chunked.pageLineDue = false;
    }
    if (const int delay = testFrameDelayMs()) std::this_thread::sleep_for(std::chrono::milliseconds(delay));
}

void loadFrameView(const ViewParameters& view) {
    glLoadIdentity();
    gluLookAt(view.eyeX, view.eyeY, view.eyeZ, view.targetX, view.targetY, view.targetZ, view.upX, view.upY,
              view.upZ);
}

ChunkDrawStatistics drawChunkedTerrainWithPages(Viewer& viewer, const Scene& scene, const ChunkSelection& selection) {
    ChunkedTerrainState& chunked = viewer.chunked;
    // The scene's window is the one whose context is current: its set-up made its page textures.
    const int window = scene.window;
    const auto own = chunked.pageTextures.find(window);
    TexturePageCache* const pages = chunked.pageCache.get();
    if (pages == nullptr || own == chunked.pageTextures.end() || !own->second) {
        chunked.lastFramePages = PageDrawCounts();
        return drawChunkedTerrain(chunked.terrain, selection, scene.terrainTexture, chunked.tintLevels);
    }
    TexturePageTextures& textures = *own->second;
    pages->beginFrame();
    textures.beginFrame();
    markPhase(viewer, FramePhase::Draw);
    textures.dropEvicted(*pages);
    // Back in a window after another drew: the pages evicted meanwhile went to the other's list.
    if (chunked.pageWindow != window) textures.dropUnheld(*pages);
    chunked.pageWindow = window;
    markPhase(viewer, FramePhase::Evict);

    // Vertex texture coordinates are fractions of the map; the page transforms take samples.
    const double width = double(chunked.terrain.width), depth = double(chunked.terrain.depth);
    PageDrawCounts counts;
    bool pageMatrix = false;
    const ChunkTexturer texturer = [&](int node) {
        const TexturePageKey key = pageForNode(chunked.terrain.nodes[size_t(node)], chunked.terrain.chunkQuads,
                                               chunked.pageLayout);
        markPhase(viewer, FramePhase::Draw);
        const size_t uploaded = textures.textureCount();
        const PageTexture page = textures.textureFor(*pages, key);
        if (textures.textureCount() != uploaded) {
            markPhase(viewer, FramePhase::Upload);
            if (testPrintsPageLines()) chunked.phaseClock.countUpload();
        } else {
            markPhase(viewer, FramePhase::Lookup);
        }
        if (!page.found) {
            ++counts.wholeMap;
            glBindTexture(GL_TEXTURE_2D, scene.terrainTexture);
            if (pageMatrix) {
                glMatrixMode(GL_TEXTURE);
                glLoadIdentity();
                glMatrixMode(GL_MODELVIEW);
                pageMatrix = false;
            }
            return;
        }
        if (page.page == key) {
            ++counts.exact;
        } else {
            ++counts.ancestor;
        }
        PageTextureTransform transform = page.transform;
        transform.scaleS = float(double(transform.scaleS) * width);
        transform.scaleT = float(double(transform.scaleT) * depth);
        loadPageTextureMatrix(transform);
        pageMatrix = true;
    };
    const ChunkDrawStatistics statistics =
        drawChunkedTerrain(chunked.terrain, selection, scene.terrainTexture, chunked.tintLevels, texturer);
    if (pageMatrix) {
        glMatrixMode(GL_TEXTURE);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
    }
    markPhase(viewer, FramePhase::Draw);
    // What was made is stored for the next frame, and this frame's requests are taken.
    if (chunked.pageMaker) chunked.pageMaker->exchange(*pages);
    markPhase(viewer, FramePhase::Exchange);
    chunked.lastFramePages = counts;
    chunked.pageLineDue = true;
    return statistics;
}

void drawTerrain(Viewer& viewer, const Scene& scene, const ViewParameters& view) {
    ChunkedTerrainState& chunked = viewer.chunked;
    if (!chunked.active) {
        glCallList(scene.terrainList);
        return;
    }
    // The frustum and the levels are those of the projection reshape set and the view loaded.
    LevelOfDetailParameters levelOfDetail;
    levelOfDetail.viewportWidth = viewer.windowSize.width;
    levelOfDetail.viewportHeight = viewer.windowSize.height;
    levelOfDetail.fieldOfViewY = kFieldOfViewY;
    chunked.errorBound =
        frameErrorBound(chunked.terrain, view, levelOfDetail, chunked.errorBoundSettings, chunked.errorBound);
    levelOfDetail.pixelError = chunked.errorBound;
    // What the builders finished is drawn from this frame on; what is missing is asked for, and
    // its parent drawn meanwhile.
    ChunkCache& cache = *chunked.cache;
    markPhase(viewer, FramePhase::Selection);
    cache.collectFinished();
    markPhase(viewer, FramePhase::Collect);
    ChunkSelection selection =
        selectChunksForView(chunked.terrain, view, levelOfDetail, [&cache](int node) { return cache.find(node); });
    markPhase(viewer, FramePhase::Selection);
    cache.request(selection.wanted);
    markPhase(viewer, FramePhase::Collect);
    const double pixelsPerUnit = errorPixelsPerUnit(levelOfDetail);
    for (const ChunkDraw& draw : selection.draws) {
        morphChunk(chunked.terrain, draw.node, *draw.vertices, view.eyeX, view.eyeY, view.eyeZ, pixelsPerUnit,
                   chunked.errorBound);
    }
    markPhase(viewer, FramePhase::Morph);
    chunked.lastFrame = drawChunkedTerrainWithPages(viewer, scene, selection);
    markPhase(viewer, FramePhase::Draw);
    cache.endFrame();
    chunked.lastSelection = std::move(selection);
    markPhase(viewer, FramePhase::EndFrame);
}

ClipPlanes clipPlanes(const Viewer& viewer) {
    ClipPlanes planes;
    planes.nearPlane = kNearPlane;
    planes.farPlane = kDefaultFarPlane;
    if (viewer.chunked.active) planes.farPlane = viewer.chunked.farPlane;
    if (!viewer.flight.active) return planes;
    const Camera& camera = viewer.camera;
    return clipPlanesForEye(viewer.flight.bounds, camera.eyeX, camera.eyeY, camera.eyeZ, planes.farPlane);
}

void reshape(Viewer& viewer, int width, int height) {
    // The stored size belongs to the window on display. The start-up window can be resized while
    // a full-screen window covers it (the toolkit's full-screen resize may land on it), and a
    // replaced full-screen window may still report; those do not change the sizes in use.
    const int displayed = viewer.displayModes.displayedWindow();
    if (displayed != 0 && glutGetWindow() != displayed) return;
    viewer.windowSize = reshapeSize(width, height);
    const WindowSize& size = viewer.windowSize;

    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glViewport(0, 0, size.width, size.height);
    const ClipPlanes planes = clipPlanes(viewer);
    gluPerspective(kFieldOfViewY, size.aspectRatio, planes.nearPlane, planes.farPlane);

    // The next frame loads this view again, after moving the camera.
    glMatrixMode(GL_MODELVIEW);
    loadFrameView(frameView(viewer.camera, size.aspectRatio, planes.farPlane, planes.nearPlane));
}

void beginOverlay(int windowWidth, int windowHeight) {
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    gluOrtho2D(0, windowWidth, 0, windowHeight);
    // Origin at the top-left corner, y growing downward.
    glScalef(1, -1, 1);
    glTranslatef(0, float(-windowHeight), 0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
}

void endOverlay() {
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

void drawText(float x, float y, void* font, const char* text) {
    glRasterPos2f(x, y);
    for (const char* c = text; *c != '\0'; ++c) glutBitmapCharacter(font, (unsigned char)*c);
}
