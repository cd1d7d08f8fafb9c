// Process entry of the terrain viewer.
#include "app/glut_callbacks.h"

int main(int argc, char** argv) { return runViewer(argc, argv); }
