// Which parts of the toolkit's "-geometry" value the toolkit takes, so that the viewer sets only
// the window size and position that the command line leaves open. Pure: no toolkit call.
#pragma once

#include <string>

// The start-up window of the viewer when no -geometry says otherwise, in screen pixels.
constexpr int kStartupWindowX = 100;
constexpr int kStartupWindowY = 100;
constexpr int kStartupWindowWidth = 640;
constexpr int kStartupWindowHeight = 480;

struct WindowGeometryParts {
    bool size = false;       // a width and a height were given: the toolkit opens the window at that size
    bool position = false;   // an x and a y offset were given: the toolkit places the window there
};

// The parts of a "[=][W{xX}H][{+-}X{+-}Y]" value that freeglut's glutInit uses, read as the X
// library's geometry parser reads it: a value with anything left over, or a number with no digits
// after its 'x', gives neither part (the toolkit then ignores the whole value); a width without a
// height, or an x offset without a y offset, gives none of that part. An empty value gives none.
WindowGeometryParts windowGeometryParts(const std::string& geometry);
