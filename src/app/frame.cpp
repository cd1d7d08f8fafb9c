// Frame drawing, overlay and reshape: the GL side of the decisions in frame_logic.
#include "app/frame.h"

#include "app/display_modes.h"
#include "app/viewer.h"
#include "water/water_gl.h"

#include <GL/freeglut.h>
#include <GL/glu.h>

void* overlayFont() { return GLUT_BITMAP_8_BY_13; }

void display(Viewer& viewer) {
    // The toolkit makes current the window of each event and redraw it hands on, the hidden
    // start-up window's too while a game mode is active: every frame goes to the window on
    // display instead, with that window's own scene.
    const int window = windowOnDisplay(viewer);
    if (window != 0 && glutGetWindow() != window) glutSetWindow(window);
    Scene& scene = viewer.scenes.sceneToDraw(glutGetWindow());

    stepCamera(viewer.camera, viewer.heightField);
    loadFrameView(viewer.camera);
    // No clear colour or depth is ever set (the end-to-end tests' hook aside, test_hooks.h): the
    // initial black and 1.0.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glColor3f(1, 1, 1);
    drawTerrain(viewer, scene);

    if (viewer.settings.water) {
        viewer.water.texture = scene.waterTexture;
        animateWater(viewer.water);
        drawWater(viewer.water, viewer.waterPlacement);
    }

    countFrame(viewer.frameCount, viewer.lastFpsTime, glutGet(GLUT_ELAPSED_TIME), viewer.fpsText,
               sizeof viewer.fpsText);

    // Overlay: lighting and texturing off inside the saved attributes; depth testing stays on.
    glPushAttrib(GL_LIGHTING_BIT | GL_TEXTURE_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    beginOverlay(viewer.windowWidth, viewer.windowHeight);
    glLoadIdentity();   // also drops the translation drawWater leaves on the model-view matrix
    glColor3f(0.0f, 0.8f, 1.0f);
    glPushMatrix();
    for (const OverlayLine& line : overlayLines(viewer.fpsText, viewer.statusText)) {
        drawText(line.x, line.y, overlayFont(), line.text);
    }
    glPopMatrix();
    glPopAttrib();
    endOverlay();

    saveQueuedScreenshot(viewer);   // F12 reads the frame just drawn, before the swap
    glutSwapBuffers();
    markFirstFrameDrawn();
}

void loadFrameView(const Camera& camera) {
    glLoadIdentity();
    gluLookAt(camera.eyeX, camera.eyeY, camera.eyeZ, camera.eyeX + 10 * camera.dirX, camera.eyeY + 10 * camera.dirY,
              camera.eyeZ + 10 * camera.dirZ, 0, 1, 0);
}

void drawTerrain(Viewer& viewer, const Scene& scene) {
    ChunkedTerrainState& chunked = viewer.chunked;
    if (!chunked.active) {
        glCallList(scene.terrainList);
        return;
    }
    // The frustum and the levels are those of the projection reshape set and the view just loaded.
    LevelOfDetailParameters levelOfDetail;
    levelOfDetail.viewportWidth = viewer.windowWidth;
    levelOfDetail.viewportHeight = viewer.windowHeight;
    levelOfDetail.fieldOfViewY = kFieldOfViewY;
    const ViewParameters view = frameViewParameters(viewer.camera, viewer.aspectRatio, chunked.farPlane);
    const ChunkSelection selection = selectChunksForView(chunked.terrain, view, levelOfDetail);
    chunked.lastFrame = drawChunkedTerrain(chunked.terrain, selection, scene.terrainTexture, chunked.tintLevels);
}

double farPlane(const Viewer& viewer) { return viewer.chunked.active ? viewer.chunked.farPlane : kDefaultFarPlane; }

void idle(Viewer& viewer) {
    display(viewer);
    // Only here, never from a redraw: the toolkit runs redraws in its pass over the windows'
    // deferred work, where a new full-screen window's first redraw would act on the next key
    // before the events sent to the replaced window were read.
    actOnQueuedKey(viewer);
}

void reshape(Viewer& viewer, int width, int height) {
    // The stored size belongs to the window on display. The start-up window can be resized while
    // a full-screen window covers it (the toolkit's full-screen resize may land on it), and a
    // replaced full-screen window may still report; those do not change the sizes in use.
    if (viewer.displayedWindow != 0 && glutGetWindow() != viewer.displayedWindow) return;
    const ReshapeSize size = reshapeSize(width, height);
    viewer.windowWidth = size.width;
    viewer.windowHeight = size.height;
    viewer.aspectRatio = size.aspectRatio;

    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glViewport(0, 0, viewer.windowWidth, viewer.windowHeight);
    gluPerspective(kFieldOfViewY, viewer.aspectRatio, kNearPlane, farPlane(viewer));

    // The next frame replaces this view with its own, which looks the same way.
    const Camera& camera = viewer.camera;
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(camera.eyeX, camera.eyeY, camera.eyeZ, camera.eyeX + camera.dirX, camera.eyeY + camera.dirY,
              camera.eyeZ + camera.dirZ, 0, 1, 0);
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
}

void endOverlay() {
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}

void drawText(float x, float y, void* font, const char* text) {
    glRasterPos2f(x, y);
    for (const char* c = text; *c != '\0'; ++c) glutBitmapCharacter(font, (unsigned char)*c);
}
