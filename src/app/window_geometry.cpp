// The toolkit's -geometry value, read for which of its parts are given.
#include "app/window_geometry.h"

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// An optional sign and the digits after it; false when nothing at all could be read (a sign alone
// counts as read, as it does for the X library).
bool skipInteger(const char*& text) {
    const char* start = text;
    if (*text == '+' || *text == '-') ++text;
    while (isDigit(*text)) ++text;
    return text != start;
}

}  // namespace

WindowGeometryParts windowGeometryParts(const std::string& geometry) {
    const char* text = geometry.c_str();
    if (*text == '=') ++text;
    bool width = false, height = false, x = false, y = false;
    if (*text != '\0' && *text != '+' && *text != '-' && *text != 'x' && *text != 'X') {
        if (!skipInteger(text)) return {};
        width = true;
    }
    if (*text == 'x' || *text == 'X') {
        ++text;
        if (!skipInteger(text)) return {};
        height = true;
    }
    if (*text == '+' || *text == '-') {
        if (!skipInteger(text)) return {};
        x = true;
        if (*text == '+' || *text == '-') {
            if (!skipInteger(text)) return {};
            y = true;
        }
    }
    if (*text != '\0') return {};
    return WindowGeometryParts{width && height, x && y};
}
