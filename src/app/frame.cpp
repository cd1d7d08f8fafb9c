// Frame drawing, overlay and reshape: the GL side of the decisions in frame_logic.
#include "app/frame.h"

#include "app/camera.h"
#include "app/display_modes.h"
#include "app/viewer.h"
#include "water/water_gl.h"

#include <GL/freeglut.h>
#include <GL/glu.h>

int windowWidth = 0;
int windowHeight = 0;
float aspectRatio = 0.0f;
int frameCount = 0;
int lastFpsTime = 0;
char fpsText[kFpsTextSize] = "";
char statusText[kStatusTextSize] = "";

void* overlayFont() { return GLUT_BITMAP_8_BY_13; }

void display() {
    // The current window may have changed since the last frame (leaving a game mode, or the
    // toolkit redrawing the window underneath one): draw with that window's own GL names.
    restoreCurrentWindowScene();

    if (camera.moveSpeed != 0) moveCamera(camera.moveSpeed);
    if (camera.turnRate != 0) {
        camera.baseYaw = camera.baseYaw + camera.turnRate;
        turnCamera(camera.baseYaw);
    }

    glLoadIdentity();
    gluLookAt(camera.eyeX, camera.eyeY, camera.eyeZ, camera.eyeX + 10 * camera.dirX, camera.eyeY + 10 * camera.dirY,
              camera.eyeZ + 10 * camera.dirZ, 0, 1, 0);
    // No clear colour or depth is ever set: the initial black and 1.0.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glColor3f(1, 1, 1);
    glCallList(terrainList);

    animateWater(water);
    drawWater(water);

    countFrame(frameCount, lastFpsTime, glutGet(GLUT_ELAPSED_TIME), fpsText, sizeof fpsText);

    // Overlay: lighting and texturing off inside the saved attributes; depth testing stays on.
    glPushAttrib(GL_LIGHTING_BIT | GL_TEXTURE_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    beginOverlay();
    glLoadIdentity();   // also drops the translation drawWater leaves on the model-view matrix
    glColor3f(0.0f, 0.8f, 1.0f);
    glPushMatrix();
    for (const OverlayLine& line : overlayLines(fpsText, statusText)) {
        drawText(line.x, line.y, overlayFont(), line.text);
    }
    glPopMatrix();
    glPopAttrib();
    endOverlay();

    glutSwapBuffers();
}

void reshape(int width, int height) {
    // The stored size belongs to the window on display. The start-up window can be resized while
    // a full-screen window covers it (the toolkit's full-screen resize may land on it), and a
    // replaced full-screen window may still report; those do not change the sizes in use.
    if (displayedWindow != 0 && glutGetWindow() != displayedWindow) return;
    const ReshapeSize size = reshapeSize(width, height);
    windowWidth = size.width;
    windowHeight = size.height;
    aspectRatio = size.aspectRatio;

    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glViewport(0, 0, windowWidth, windowHeight);
    gluPerspective(45.0, aspectRatio, 0.1, 1000.0);

    // The next frame replaces this view with its own, which looks the same way.
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(camera.eyeX, camera.eyeY, camera.eyeZ, camera.eyeX + camera.dirX, camera.eyeY + camera.dirY,
              camera.eyeZ + camera.dirZ, 0, 1, 0);
}

void beginOverlay() {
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
