// The viewer's command line: the help-and-version scan, the full parse and the texts.
#include "app/command_line.h"


#include <charconv>
#include <cstdio>
#include <cmath>
#include <cstring>
#include <string>
#include <system_error>

namespace {

// GLUT's own options and how many values follow each. glutInit takes them out of argv; the scan
// before it steps over them so that a value such as a display name is never read as an option.
struct ToolkitOption {
    const char* name;
    // Arguments the scans must step over after the name. A wrong count would make a value look
    // like an option, or an option look like a value.
    int valueCount;
};
constexpr ToolkitOption kToolkitOptions[] = {
    {"-display", 1}, {"-geometry", 1}, {"-iconic", 0}, {"-direct", 0},
    {"-indirect", 0}, {"-gldebug", 0}, {"-sync", 0},
};

// A lone "-" counts as an option too, while an empty string does not. A negative number such as -5
// also matches, so values have to be stepped over by count before this test sees them.
bool isOption(const char* argument) { return argument[0] == '-'; }
bool same(const char* argument, const char* name) { return std::strcmp(argument, name) == 0; }

// How many values follow one of this program's options.
int viewerValueCount(const char* option) {
    // Both the help scan and the full parse advance by this count, so it must equal the number of
    // values the option's reader takes. An option with values that is left out here would have its
    // first value read as the next option or as the heightmap name.
    if (same(option, "--height-range")) return 2;
    if (same(option, "--water-level")) return 1;
    if (same(option, "--exaggeration")) return 1;
    if (same(option, "--output-dir")) return 1;
    if (same(option, "--speed")) return 1;
    if (same(option, "--sun")) return 2;
    if (same(option, "--max-pixel-error") || same(option, "--triangle-budget")) return 1;
    if (same(option, "--texture-cache")) return 1;
    // Flags without values and unknown names both end here; the full parse is what refuses the
    // unknown ones.
    return 0;
}

// How many values follow one of the toolkit's options (0 for any other argument).
int toolkitValueCount(const char* option) {
    for (const ToolkitOption& toolkitOption : kToolkitOptions)
        if (same(option, toolkitOption.name)) return toolkitOption.valueCount;
    return 0;
}

// Values after an argument in the viewer's pre-scan: its own options' and the toolkit's.
int viewerOrToolkitValueCount(const char* argument) { return viewerValueCount(argument) + toolkitValueCount(argument); }

bool isToolkitOption(const char* argument) {
    // The value count cannot answer this, since -iconic and an unknown option both give 0.
    for (const ToolkitOption& toolkitOption : kToolkitOptions)
        if (same(argument, toolkitOption.name)) return true;
    return false;
}

std::string quoted(const char* text) { return std::string("'") + text + "'"; }

// What refuses a command line: the rule's id and the line that explains it.
struct Refusal {
    // None stands for acceptance, so the readers below return a default Refusal on success.
    UsageProblem problem = UsageProblem::None;
    std::string error;
    bool refused() const { return problem != UsageProblem::None; }
};

Refusal refuse(UsageProblem problem, const std::string& text) {
    // The program name is added here, so the text passed in must not carry it already.
    return Refusal{problem, "terrain-viewer: " + text};
}

Refusal readHeightRange(int argc, const char* const* argv, int k, float& low, float& high) {
    std::string error;
    // low and high are written only when both values pass, so a refusal leaves them as they were.
    const UsageProblem problem = readHeightRangeValues(argc, argv, k, low, high, error);
    if (problem == UsageProblem::None) return Refusal{};
    return refuse(problem, error);
}

Refusal readWaterLevel(int argc, const char* const* argv, int k, float& level) {
    // argc - k - 1 is the number of arguments after argv[k]: with argc 3 and the option at k = 2
    // it is 0, and argv[k + 1] must not be read as text.
    if (argc - k - 1 < 1) return refuse(UsageProblem::MissingValue, "--water-level needs a FRACTION");
    const char* text = argv[k + 1];
    float value;
    if (!parseFloatValue(text, value))
        return refuse(UsageProblem::BadNumber, "--water-level: " + quoted(text) + " is not a number");
    // Both ends are allowed: 0 and 1 pass, 1.01 is refused.
    if (!(value >= 0.0f && value <= 1.0f))
        return refuse(UsageProblem::OutOfRange, "--water-level: " + quoted(text) + " is not from 0 to 1");
    level = value;
    return Refusal{};
}

Refusal readOutputFolder(int argc, const char* const* argv, int k, std::string& folder) {
    if (argc - k - 1 < 1) return refuse(UsageProblem::MissingValue, "--output-dir needs a DIR");
    // An empty folder string means that the option was not given, which the later check against
    // --desktop relies on, so an empty name cannot be accepted as a value.
    if (argv[k + 1][0] == '\0') return refuse(UsageProblem::EmptyName, "--output-dir: empty folder name");
    folder = argv[k + 1];
    return Refusal{};
}

// One number of a flight option, within minimum..maximum.
Refusal readFlightNumber(int argc, const char* const* argv, int at, const char* option, float minimum, float maximum,
                         float& value) {
    // Here at is the index of the number itself, not of its option, so the test differs from the
    // argc - k - 1 form used by the other readers.
    if (at >= argc) return refuse(UsageProblem::MissingValue, std::string(option) + " needs a number");
    const char* text = argv[at];
    float parsed;
    if (!parseFloatValue(text, parsed))
        return refuse(UsageProblem::BadNumber, std::string(option) + ": " + quoted(text) + " is not a number");
    if (!(parsed >= minimum && parsed <= maximum)) {
        char range[64];
        // %g keeps the limits short: for --speed the text ends in "from 0.01 to 1e+06", the float
        // 0.01 being rounded to six significant digits.
        std::snprintf(range, sizeof range, " is not from %g to %g", double(minimum), double(maximum));
        return refuse(UsageProblem::OutOfRange, std::string(option) + ": " + quoted(text) + range);
    }
    value = parsed;
    return Refusal{};
}

// The flight options' values: --speed UNITS_PER_SECOND and --sun AZIMUTH ELEVATION.
Refusal readFlightOption(int argc, const char* const* argv, int k, ViewerOptions& options) {
    if (same(argv[k], "--speed")) return readFlightNumber(argc, argv, k + 1, "--speed", 0.01f, 1.0e6f, options.flySpeed);
    // Both values are counted before either is read, so a lone azimuth is reported as a missing
    // pair.
    if (argc - k - 1 < 2) return refuse(UsageProblem::MissingValue, "--sun needs AZIMUTH and ELEVATION");
    // Held in locals until both pass, so a bad elevation cannot leave a new azimuth beside the old
    // elevation.
    float azimuth = 0.0f, elevation = 0.0f;
    Refusal refusal = readFlightNumber(argc, argv, k + 1, "--sun", 0.0f, 360.0f, azimuth);
    // Skipped once the azimuth is refused, so the message names the first bad value.
    if (!refusal.refused()) refusal = readFlightNumber(argc, argv, k + 2, "--sun", 0.0f, 90.0f, elevation);
    if (refusal.refused()) return refusal;
    options.sunAzimuth = azimuth;
    options.sunElevation = elevation;
    return Refusal{};
}

// ---- The level-of-detail options: a fixed error bound, or a triangle budget ----

constexpr unsigned kSmallestTriangleBudget = 1000;
// Must fit in unsigned, as parseCountValue takes its limits in that type. The refusal text below
// spells both limits out and has to change with them.
constexpr unsigned kLargestTriangleBudget = 1000000000;

// Reads the value of --max-pixel-error or --triangle-budget (argv[k]) into settings.
Refusal readErrorBoundOption(int argc, const char* const* argv, int k, ErrorBoundSettings& settings) {
    // Any name other than --max-pixel-error is treated as the budget, so the caller must pass only
    // these two options.
    const bool fixed = same(argv[k], "--max-pixel-error");
    if (argc - k - 1 < 1)
        return refuse(UsageProblem::MissingValue, quoted(argv[k]) + (fixed ? " needs a P" : " needs an N"));
    const char* text = argv[k + 1];
    if (fixed) {
        float value = 0.0f;
        if (!parseFloatValue(text, value))
            return refuse(UsageProblem::BadNumber, "--max-pixel-error: " + quoted(text) + " is not a number");
        // The limits are inclusive, and the message repeats them as literal numbers, so the
        // constants and the text must change together.
        if (!(value >= kSmallestErrorBound && value <= kLargestErrorBound))
            return refuse(UsageProblem::OutOfRange, "--max-pixel-error: " + quoted(text) + " is not from 1 to 4096");
        settings.fixedBound = value;
        return Refusal{};
    }
    unsigned count = 0;
    // One failure covers everything here: "abc", "-5" and "12" are all reported as OutOfRange,
    // never as BadNumber.
    if (!parseCountValue(text, kSmallestTriangleBudget, kLargestTriangleBudget, count))
        return refuse(UsageProblem::OutOfRange,
                      "--triangle-budget: " + quoted(text) + " is not a count from 1000 to 1000000000");
    settings.triangleBudget = count;
    return Refusal{};
}

// ---- End of the level-of-detail options ----

// Reads the value of --texture-cache (argv[k]), a count of mebibytes.
Refusal readTextureCache(int argc, const char* const* argv, int k, unsigned& megabytes) {
    if (argc - k - 1 < 1) return refuse(UsageProblem::MissingValue, "--texture-cache needs an MB");
    const char* text = argv[k + 1];
    // megabytes is passed straight through because parseCountValue writes it only on success.
    if (!parseCountValue(text, 1, kLargestTextureCacheMegabytes, megabytes))
        return refuse(UsageProblem::OutOfRange, "--texture-cache: " + quoted(text) + " is not a count from 1 to " +
                                                    std::to_string(kLargestTextureCacheMegabytes));
    return Refusal{};
}

ViewerCommandLine usageError(const Refusal& refusal) {
    // A fresh result, so options already read from the refused command line are dropped and the
    // caller sees the defaults.
    ViewerCommandLine commandLine;
    commandLine.action = CommandLineAction::UsageError;
    commandLine.problem = refusal.problem;
    commandLine.error = refusal.error;
    return commandLine;
}

}  // namespace

bool parseFloatValue(const char* text, float& value) {
    // std::from_chars takes no leading plus, so one is stepped over here.
    if (text[0] == '+') {
        ++text;
        // Without this, "+-5" would be read as -5, since from_chars does accept a minus. A bare
        // "+" leaves an empty text, which from_chars refuses.
        if (text[0] == '+' || text[0] == '-') return false;
    }
    const char* end = text + std::strlen(text);
    float parsed = 0.0f;
    // from_chars ignores the locale, so the decimal point is always a dot, and it skips no leading
    // spaces. The general format takes both 0.5 and 5e-1.
    const std::from_chars_result result = std::from_chars(text, end, parsed, std::chars_format::general);
    // Three separate refusals: no number or one outside the float range (1e99), trailing
    // characters (1.5x), and the words inf and nan, which from_chars parses without an error.
    if (result.ec != std::errc() || result.ptr != end || !std::isfinite(parsed)) return false;
    value = parsed;
    return true;
}

bool parseCountValue(const char* text, unsigned minimum, unsigned maximum, unsigned& value) {
    if (text[0] < '0' || text[0] > '9') return false;   // no sign, no spaces
    const char* end = text + std::strlen(text);
    // Wider than the result, so 5000000000 is parsed whole and then refused by the comparison with
    // maximum; a number too long even for this type comes back as an error code.
    unsigned long long parsed = 0;
    const std::from_chars_result result = std::from_chars(text, end, parsed);
    if (result.ec != std::errc() || result.ptr != end || parsed < minimum || parsed > maximum) return false;
    // Cannot lose digits: parsed is at most maximum, which is itself an unsigned.
    value = unsigned(parsed);
    return true;
}

// Returns the problem and a message without the program name, which the full parse adds through
// refuse. Both value and error keep their contents when they have nothing to report.
UsageProblem readExaggerationValue(int argc, const char* const* argv, int k, float& value, std::string& error) {
    if (argc - k - 1 < 1) {
        error = "--exaggeration needs a number";
        return UsageProblem::MissingValue;
    }
    const char* text = argv[k + 1];
    float parsed;
    if (!parseFloatValue(text, parsed)) {
        error = "--exaggeration: " + quoted(text) + " is not a number";
        return UsageProblem::BadNumber;
    }
    // The lower end is open and the upper one closed: 0 is refused, kMaxExaggeration itself
    // passes.
    if (!(parsed > 0.0f && parsed <= kMaxExaggeration)) {
        error = "--exaggeration: " + quoted(text) + " is not above 0 and at most 1000";
        return UsageProblem::OutOfRange;
    }
    value = parsed;
    return UsageProblem::None;
}

UsageProblem readHeightRangeValues(int argc, const char* const* argv, int k, float& low, float& high,
                                   std::string& error) {
    if (argc - k - 1 < 2) {
        error = "--height-range needs two numbers, LOW and HIGH";
        return UsageProblem::MissingValue;
    }
    float values[2];
    // LOW is parsed and range-checked before HIGH is looked at, so with two bad values the message
    // names LOW.
    for (int v = 0; v < 2; ++v) {
        const char* text = argv[k + 1 + v];
        if (!parseFloatValue(text, values[v])) {
            error = "--height-range: " + quoted(text) + " is not a number";
            return UsageProblem::BadNumber;
        }
        if (std::fabs(values[v]) > kMaxHeightMagnitude) {
            error = "--height-range: " + quoted(text) + " is beyond -1000000..1000000";
            return UsageProblem::OutOfRange;
        }
    }
    // Equal values are refused as well: 5 5 fails, 5 6 passes, so an accepted range has HIGH above
    // LOW.
    if (!(values[0] < values[1])) {
        error = "--height-range needs LOW below HIGH, not " + quoted(argv[k + 1]) + " and " + quoted(argv[k + 2]);
        return UsageProblem::LowNotBelowHigh;
    }
    low = values[0];
    high = values[1];
    return UsageProblem::None;
}

// Looks for help or version ahead of any validation. valueCount tells how many arguments to step
// over after an option, so in "--output-dir --help" the second word is a folder name and no help
// is shown. The first match wins when both are asked for.
CommandLineAction findHelpOrVersion(int argc, const char* const* argv, int (*valueCount)(const char* option)) {
    for (int k = 1; k < argc; ++k) {
        const char* argument = argv[k];
        if (!isOption(argument)) continue;
        // Everything after "--" is a name, so a later --help is not a request.
        if (same(argument, "--")) break;
        if (same(argument, "-h") || same(argument, "--help")) return CommandLineAction::ShowHelp;
        if (same(argument, "--version")) return CommandLineAction::ShowVersion;
        // May move k past argc when a value is missing; the loop then just ends and the full parse
        // reports the shortage.
        k += valueCount(argument);
    }
    return CommandLineAction::Run;
}

int printCommandLineAction(CommandLineAction action, const std::string& error, const ProgramTexts& texts,
                            std::FILE* out, std::FILE* err) {
    switch (action) {
    case CommandLineAction::Run:
        // Prints nothing, and shares its exit code with help and version, so a caller has to look
        // at the action to know whether to go on.
        return kExitOk;
    case CommandLineAction::ShowHelp:
        std::fputs(texts.help().c_str(), out);
        return kExitOk;
    case CommandLineAction::ShowVersion:
        std::fputs(texts.version().c_str(), out);
        return kExitOk;
    case CommandLineAction::UsageError:
        // Only errors go to err; requested texts go to out. The usage text must end with its own
        // newline, as none is added after it.
        std::fprintf(err, "%s\n%s", error.c_str(), texts.usage().c_str());
        return kExitUsage;
    }
    // Reached only by a value outside the enumerators.
    return kExitUsage;
}

ViewerCommandLine parseViewerCommandLine(int argc, const char* const* argv) {
    ViewerCommandLine commandLine;
    // Runs first so that help and version win even on a line the full parse would refuse.
    commandLine.action = findHelpOrVersion(argc, argv, viewerOrToolkitValueCount);
    if (commandLine.action != CommandLineAction::Run) return commandLine;

    ViewerOptions& options = commandLine.options;
    // Kept for the message of the missing-heightmap refusal after the loop, since the name may
    // come after the option.
    const char* firstMapOption = nullptr;   // the first option that needs a named heightmap
    bool waterLevelGiven = false;
    bool pixelErrorGiven = false, triangleBudgetGiven = false;
    bool optionsEnded = false;
    for (int k = 1; k < argc; ++k) {
        const char* argument = argv[k];
        if (!optionsEnded && isOption(argument)) {
            Refusal refusal;
            if (same(argument, "--")) {
                // Only the first "--" has this effect; a second one is taken as the heightmap
                // name.
                optionsEnded = true;
                continue;
            } else if (same(argument, "--demo")) {
                // The continue skips the bookkeeping below, so --demo, --desktop and the toolkit's
                // options do not call for a heightmap, unlike the options that fall through.
                options.demo = true;
                continue;
            } else if (same(argument, "--desktop")) {
                options.desktop = true;
                continue;
            } else if (same(argument, "--no-water")) {
                options.water = false;
            } else if (same(argument, "--lod-tint")) {
                options.lodTint = true;
            } else if (same(argument, "--haze")) {
                options.haze = true;
            } else if (same(argument, "--speed") || same(argument, "--sun")) {
                refusal = readFlightOption(argc, argv, k, options);
            } else if (same(argument, "--height-range")) {
                refusal = readHeightRange(argc, argv, k, options.heightLow, options.heightHigh);
                // Set before the refusal is tested, which does no harm: a refused line returns a
                // fresh result without these options.
                options.heightRangeGiven = true;
            } else if (same(argument, "--exaggeration")) {
                std::string error;
                const UsageProblem problem = readExaggerationValue(argc, argv, k, options.exaggeration, error);
                if (problem != UsageProblem::None) refusal = refuse(problem, error);
            } else if (same(argument, "--water-level")) {
                refusal = readWaterLevel(argc, argv, k, options.waterLevel);
                waterLevelGiven = true;
                options.waterLevelGiven = true;
            } else if (same(argument, "--output-dir")) {
                refusal = readOutputFolder(argc, argv, k, options.outputFolder);
            } else if (same(argument, "--max-pixel-error") || same(argument, "--triangle-budget")) {
                refusal = readErrorBoundOption(argc, argv, k, options.errorBound);
                (same(argument, "--max-pixel-error") ? pixelErrorGiven : triangleBudgetGiven) = true;
            } else if (same(argument, "--texture-cache")) {
                refusal = readTextureCache(argc, argv, k, options.textureCacheMegabytes);
            } else if (isToolkitOption(argument)) {
                // The toolkit's, taken by glutInit after this parse; only its value is checked.
                const int values = toolkitValueCount(argument);
                // Checked before argv[k + 1] is read for -geometry.
                if (argc - k - 1 < values)
                    return usageError(refuse(UsageProblem::MissingValue, quoted(argument) + " needs a value"));
                if (same(argument, "-geometry")) options.geometry = argv[k + 1];
                k += values;
                continue;
            } else {
                return usageError(refuse(UsageProblem::UnknownOption, "unknown option " + quoted(argument)));
            }
            // Has to come before k advances, because a missing value means there is nothing to
            // step over.
            if (refusal.refused()) return usageError(refusal);
            if (!firstMapOption) firstMapOption = argument;
            // Steps over the values and the loop's own increment moves on: --sun at k = 1 makes k
            // 3, and the next argument read is 4.
            k += viewerValueCount(argument);
            continue;
        }
        // An empty path means that no heightmap was given in the checks below, so an empty name
        // must be refused here.
        if (argument[0] == '\0') return usageError(refuse(UsageProblem::EmptyName, "empty heightmap name"));
        if (!options.heightmapPath.empty())
            return usageError(refuse(UsageProblem::ExtraArgument, "more than one heightmap: " +
                                                                      quoted(options.heightmapPath.c_str()) +
                                                                      " and " + quoted(argument)));
        options.heightmapPath = argument;
    }

    // These combinations are tested after the loop so that the order of the arguments does not
    // matter.
    if (options.demo && !options.heightmapPath.empty())
        return usageError(refuse(UsageProblem::DemoWithHeightmap,
                                 "--demo shows the default scene and takes no heightmap, not " +
                                     quoted(options.heightmapPath.c_str())));
    // Also refuses --demo with an option such as --haze: with a heightmap the check above fails,
    // without one this does.
    if (firstMapOption && options.heightmapPath.empty())
        return usageError(refuse(UsageProblem::NeedsHeightmap, std::string(firstMapOption) + " needs a HEIGHTMAP"));
    if (waterLevelGiven && !options.water)
        return usageError(refuse(UsageProblem::Conflict, "--water-level and --no-water exclude each other"));
    if (options.desktop && !options.outputFolder.empty())
        return usageError(refuse(UsageProblem::Conflict, "--output-dir and --desktop exclude each other"));
    // Needs the two flags because the settings alone do not show whether a value was given or is a
    // default.
    if (pixelErrorGiven && triangleBudgetGiven)
        return usageError(refuse(UsageProblem::Conflict, "--max-pixel-error and --triangle-budget exclude each other"));
    return commandLine;
}

int printCommandLineOutcome(const ViewerCommandLine& commandLine, std::FILE* out, std::FILE* err) {
    // Holds the text functions rather than finished strings, so a text is built only when its
    // action prints it.
    static const ProgramTexts texts{viewerHelpText, viewerUsageText, viewerVersionText};
    return printCommandLineAction(commandLine.action, commandLine.error, texts, out, err);
}
