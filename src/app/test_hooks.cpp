// The end-to-end tests' environment hooks.
#include "app/test_hooks.h"

#include "app/command_line.h"

#include <algorithm>
#include <cstdlib>
#include <string>

// Turns environment variables into test settings, where unset or malformed text gives the hook's
// off value. The on/off hooks compare with exactly "1", so "true" or "01" leaves them off. Apart
// from the page-lines hook, which keeps its first answer, each call reads the environment again.
std::optional<ClearColour> parseClearColour(const char* text) {
    if (text == nullptr) return std::nullopt;
    float channels[3] = {};
    int count = 0;
    const std::string value = text;
    size_t at = 0;
    while (at < value.size()) {
        if (value[at] == ' ') {
            ++at;
            continue;
        }
        // The last number has no space after it; find then gives npos, which min cuts to the
        // text's length.
        const size_t end = std::min(value.find(' ', at), value.size());
        // Tested before the store below, so a fourth number is refused and never written past
        // channels[2].
        if (count == 3) return std::nullopt;
        const std::string number = value.substr(at, end - at);
        float channel = 0.0f;
        // The negated range test refuses NaN as well, since NaN fails both comparisons.
        if (!parseFloatValue(number.c_str(), channel) || !(channel >= 0.0f && channel <= 1.0f)) return std::nullopt;
        channels[count++] = channel;
        at = end;
    }
    if (count != 3) return std::nullopt;
    return ClearColour{channels[0], channels[1], channels[2]};
}

std::optional<ClearColour> testClearColour() { return parseClearColour(std::getenv(kTestClearColourVariable)); }

bool testFailsSwitchInFullScreen() {
    const char* value = std::getenv(kTestFailSwitchVariable);
    return value != nullptr && std::string(value) == "1";
}

int testFrameDelayMs() {
    const char* value = std::getenv(kTestFrameDelayVariable);
    unsigned delay = 0;
    if (value == nullptr || !parseCountValue(value, 1, 1000, delay)) return 0;
    return int(delay);
}

bool testPrintsCameraLines() {
    const char* value = std::getenv(kTestCameraLinesVariable);
    return value != nullptr && std::string(value) == "1";
}

bool testUsesDefaultStartView() {
    const char* value = std::getenv(kTestDefaultStartViewVariable);
    return value != nullptr && std::string(value) == "1";
}

bool testUsesDefaultLight() {
    const char* value = std::getenv(kTestDefaultLightVariable);
    return value != nullptr && std::string(value) == "1";
}

bool testPrintsPageLines() {
    // Evaluated on the first call only; a later change of the variable goes unnoticed.
    static const bool prints = [] {
        const char* value = std::getenv(kTestPageLinesVariable);
        return value != nullptr && std::string(value) == "1";
    }();
    return prints;
}
