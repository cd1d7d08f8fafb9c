// The viewer's command line: the help-and-version scan, the full parse and the texts.
#include "app/command_line.h"

#include "app/key_input.h"
#include "app/version.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <system_error>

namespace {

constexpr const char* kUsageLines =
    "usage: terrain-viewer [GLUT options] [HEIGHTMAP]\n"
    "       terrain-viewer [GLUT options] --demo\n"
    "       terrain-viewer --help | --version\n";

// GLUT's own options and how many values follow each. glutInit takes them out of argv; the scan
// before it steps over them so that a value such as a display name is never read as an option.
struct ToolkitOption {
    const char* name;
    int valueCount;
};
constexpr ToolkitOption kToolkitOptions[] = {
    {"-display", 1}, {"-geometry", 1}, {"-iconic", 0}, {"-direct", 0},
    {"-indirect", 0}, {"-gldebug", 0}, {"-sync", 0},
};

bool isOption(const char* argument) { return argument[0] == '-'; }
bool same(const char* argument, const char* name) { return std::strcmp(argument, name) == 0; }

// How many values follow one of this program's options.
int viewerValueCount(const char* option) {
    if (same(option, "--height-range")) return 2;
    if (same(option, "--water-level")) return 1;
    if (same(option, "--max-pixel-error") || same(option, "--triangle-budget")) return 1;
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
    for (const ToolkitOption& toolkitOption : kToolkitOptions)
        if (same(argument, toolkitOption.name)) return true;
    return false;
}

std::string quoted(const char* text) { return std::string("'") + text + "'"; }

// What refuses a command line: the rule's id and the line that explains it.
struct Refusal {
    UsageProblem problem = UsageProblem::None;
    std::string error;
    bool refused() const { return problem != UsageProblem::None; }
};

Refusal refuse(UsageProblem problem, const std::string& text) {
    return Refusal{problem, "terrain-viewer: " + text};
}

Refusal readHeightRange(int argc, const char* const* argv, int k, float& low, float& high) {
    std::string error;
    const UsageProblem problem = readHeightRangeValues(argc, argv, k, low, high, error);
    if (problem == UsageProblem::None) return Refusal{};
    return refuse(problem, error);
}

Refusal readWaterLevel(int argc, const char* const* argv, int k, float& level) {
    if (argc - k - 1 < 1) return refuse(UsageProblem::MissingValue, "--water-level needs a FRACTION");
    const char* text = argv[k + 1];
    float value;
    if (!parseFloatValue(text, value))
        return refuse(UsageProblem::BadNumber, "--water-level: " + quoted(text) + " is not a number");
    if (!(value >= 0.0f && value <= 1.0f))
        return refuse(UsageProblem::OutOfRange, "--water-level: " + quoted(text) + " is not from 0 to 1");
    level = value;
    return Refusal{};
}

// ---- The level-of-detail options: a fixed error bound, or a triangle budget ----

constexpr unsigned kSmallestTriangleBudget = 1000;
constexpr unsigned kLargestTriangleBudget = 1000000000;

// Reads the value of --max-pixel-error or --triangle-budget (argv[k]) into settings.
Refusal readErrorBoundOption(int argc, const char* const* argv, int k, ErrorBoundSettings& settings) {
    const bool fixed = same(argv[k], "--max-pixel-error");
    if (argc - k - 1 < 1)
        return refuse(UsageProblem::MissingValue, quoted(argv[k]) + (fixed ? " needs a P" : " needs an N"));
    const char* text = argv[k + 1];
    if (fixed) {
        float value = 0.0f;
        if (!parseFloatValue(text, value))
            return refuse(UsageProblem::BadNumber, "--max-pixel-error: " + quoted(text) + " is not a number");
        if (!(value >= kSmallestErrorBound && value <= kLargestErrorBound))
            return refuse(UsageProblem::OutOfRange, "--max-pixel-error: " + quoted(text) + " is not from 1 to 4096");
        settings.fixedBound = value;
        return Refusal{};
    }
    unsigned count = 0;
    if (!parseCountValue(text, kSmallestTriangleBudget, kLargestTriangleBudget, count))
        return refuse(UsageProblem::OutOfRange,
                      "--triangle-budget: " + quoted(text) + " is not a count from 1000 to 1000000000");
    settings.triangleBudget = count;
    return Refusal{};
}

// ---- End of the level-of-detail options ----

ViewerCommandLine usageError(const Refusal& refusal) {
    ViewerCommandLine commandLine;
    commandLine.action = CommandLineAction::UsageError;
    commandLine.problem = refusal.problem;
    commandLine.error = refusal.error;
    return commandLine;
}

}  // namespace

bool parseFloatValue(const char* text, float& value) {
    if (text[0] == '+') {
        ++text;
        if (text[0] == '+' || text[0] == '-') return false;
    }
    const char* end = text + std::strlen(text);
    float parsed = 0.0f;
    const std::from_chars_result result = std::from_chars(text, end, parsed, std::chars_format::general);
    if (result.ec != std::errc() || result.ptr != end || !std::isfinite(parsed)) return false;
    value = parsed;
    return true;
}

bool parseCountValue(const char* text, unsigned minimum, unsigned maximum, unsigned& value) {
    if (text[0] < '0' || text[0] > '9') return false;   // no sign, no spaces
    const char* end = text + std::strlen(text);
    unsigned long long parsed = 0;
    const std::from_chars_result result = std::from_chars(text, end, parsed);
    if (result.ec != std::errc() || result.ptr != end || parsed < minimum || parsed > maximum) return false;
    value = unsigned(parsed);
    return true;
}

UsageProblem readHeightRangeValues(int argc, const char* const* argv, int k, float& low, float& high,
                                   std::string& error) {
    if (argc - k - 1 < 2) {
        error = "--height-range needs two numbers, LOW and HIGH";
        return UsageProblem::MissingValue;
    }
    float values[2];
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
    if (!(values[0] < values[1])) {
        error = "--height-range needs LOW below HIGH, not " + quoted(argv[k + 1]) + " and " + quoted(argv[k + 2]);
        return UsageProblem::LowNotBelowHigh;
    }
    low = values[0];
    high = values[1];
    return UsageProblem::None;
}

CommandLineAction findHelpOrVersion(int argc, const char* const* argv, int (*valueCount)(const char* option)) {
    for (int k = 1; k < argc; ++k) {
        const char* argument = argv[k];
        if (!isOption(argument)) continue;
        if (same(argument, "--")) break;
        if (same(argument, "-h") || same(argument, "--help")) return CommandLineAction::ShowHelp;
        if (same(argument, "--version")) return CommandLineAction::ShowVersion;
        k += valueCount(argument);
    }
    return CommandLineAction::Run;
}

int printCommandLineAction(CommandLineAction action, const std::string& error, const ProgramTexts& texts,
                            std::FILE* out, std::FILE* err) {
    switch (action) {
    case CommandLineAction::Run:
        return kExitOk;
    case CommandLineAction::ShowHelp:
        std::fputs(texts.help().c_str(), out);
        return kExitOk;
    case CommandLineAction::ShowVersion:
        std::fputs(texts.version().c_str(), out);
        return kExitOk;
    case CommandLineAction::UsageError:
        std::fprintf(err, "%s\n%s", error.c_str(), texts.usage().c_str());
        return kExitUsage;
    }
    return kExitUsage;
}

ViewerCommandLine parseViewerCommandLine(int argc, const char* const* argv) {
    ViewerCommandLine commandLine;
    commandLine.action = findHelpOrVersion(argc, argv, viewerOrToolkitValueCount);
    if (commandLine.action != CommandLineAction::Run) return commandLine;

    ViewerOptions& options = commandLine.options;
    const char* firstMapOption = nullptr;   // the first option that needs a named heightmap
    bool waterLevelGiven = false;
    bool pixelErrorGiven = false, triangleBudgetGiven = false;
    bool optionsEnded = false;
    for (int k = 1; k < argc; ++k) {
        const char* argument = argv[k];
        if (!optionsEnded && isOption(argument)) {
            Refusal refusal;
            if (same(argument, "--")) {
                optionsEnded = true;
                continue;
            } else if (same(argument, "--demo")) {
                options.demo = true;
                continue;
            } else if (same(argument, "--no-water")) {
                options.water = false;
            } else if (same(argument, "--lod-tint")) {
                options.lodTint = true;
            } else if (same(argument, "--height-range")) {
                refusal = readHeightRange(argc, argv, k, options.heightLow, options.heightHigh);
            } else if (same(argument, "--water-level")) {
                refusal = readWaterLevel(argc, argv, k, options.waterLevel);
                waterLevelGiven = true;
            } else if (same(argument, "--max-pixel-error") || same(argument, "--triangle-budget")) {
                refusal = readErrorBoundOption(argc, argv, k, options.errorBound);
                (same(argument, "--max-pixel-error") ? pixelErrorGiven : triangleBudgetGiven) = true;
            } else if (isToolkitOption(argument)) {
                // The toolkit's, taken by glutInit after this parse; only its value is checked.
                const int values = toolkitValueCount(argument);
                if (argc - k - 1 < values)
                    return usageError(refuse(UsageProblem::MissingValue, quoted(argument) + " needs a value"));
                k += values;
                continue;
            } else {
                return usageError(refuse(UsageProblem::UnknownOption, "unknown option " + quoted(argument)));
            }
            if (refusal.refused()) return usageError(refusal);
            if (!firstMapOption) firstMapOption = argument;
            k += viewerValueCount(argument);
            continue;
        }
        if (argument[0] == '\0') return usageError(refuse(UsageProblem::EmptyName, "empty heightmap name"));
        if (!options.heightmapPath.empty())
            return usageError(refuse(UsageProblem::ExtraArgument, "more than one heightmap: " +
                                                                      quoted(options.heightmapPath.c_str()) +
                                                                      " and " + quoted(argument)));
        options.heightmapPath = argument;
    }

    if (options.demo && !options.heightmapPath.empty())
        return usageError(refuse(UsageProblem::DemoWithHeightmap,
                                 "--demo shows the default scene and takes no heightmap, not " +
                                     quoted(options.heightmapPath.c_str())));
    if (firstMapOption && options.heightmapPath.empty())
        return usageError(refuse(UsageProblem::NeedsHeightmap, std::string(firstMapOption) + " needs a HEIGHTMAP"));
    if (waterLevelGiven && !options.water)
        return usageError(refuse(UsageProblem::Conflict, "--water-level and --no-water exclude each other"));
    if (pixelErrorGiven && triangleBudgetGiven)
        return usageError(refuse(UsageProblem::Conflict, "--max-pixel-error and --triangle-budget exclude each other"));
    return commandLine;
}

std::string viewerUsageText() {
    return std::string(kUsageLines) +
           "Options: --demo, --height-range LOW HIGH, --water-level FRACTION, --no-water,\n"
           "--lod-tint, --max-pixel-error P, --triangle-budget N.\n"
           "Try 'terrain-viewer --help' for more.\n";
}

std::string viewerHelpText() {
    return std::string(kUsageLines) +
           "\n"
           "Shows a lit, textured landscape made from a heightmap, with an animated sheet\n"
           "of water, to fly or walk over. With no HEIGHTMAP it shows the default scene of\n"
           "the working directory: \"heightmap/Four Big Mountains.tga\" and the tiles in\n"
           "\"textures/\".\n"
           "\n"
           "Arguments and options, in any order:\n"
           "  HEIGHTMAP                a heightmap of your own: PNG (any colour type, 1 to\n"
           "                           16 bits) or uncompressed TGA (8 to 32 bits), told\n"
           "                           apart by the file's content\n"
           "  --demo                   the default scene from the data installed with the\n"
           "                           program, run in the per-user demo folder (see Files)\n"
           "  --height-range LOW HIGH  rescale the heights to LOW..HIGH (numbers, LOW below\n"
           "                           HIGH) instead of 0..40\n"
           "  --water-level FRACTION   put the water at FRACTION (0 to 1) of the height\n"
           "                           range instead of 0.25\n"
           "  --no-water               leave the water out\n"
           "  --lod-tint               for debugging big maps: tint the terrain's chunks by\n"
           "                           their level of detail, and show the error bound\n"
           "                           and the triangles drawn\n"
           "  --max-pixel-error P      draw the map's far ground with at most P pixels of\n"
           "                           error (1 to 4096): a fixed bound, whatever it costs\n"
           "  --triangle-budget N      choose the error bound of each frame, never below 1\n"
           "                           pixel, so that the terrain takes at most about N\n"
           "                           triangles (default " + std::to_string(kDefaultTriangleBudget) + ")\n"
           "  -h, --help               show this help and exit\n"
           "  --version                show the version and exit\n"
           "  --                       end of options: the next argument is the HEIGHTMAP,\n"
           "                           even if it starts with '-'\n"
           "--height-range, --water-level, --no-water, --lod-tint, --max-pixel-error and\n"
           "--triangle-budget need a HEIGHTMAP.\n"
           "GLUT options, such as -display DISPLAY or -sync, are taken by the toolkit\n"
           "before anything else.\n"
           "\n" +
           keyHelpText() +   // the key table's own lines (key_input.h)
           "\n"
           "Files, in the working directory:\n"
           "  heightmap/Four Big Mountains.tga  read with no HEIGHTMAP\n"
           "  textures/steep.bmp, textures/rock.bmp, textures/grass.bmp\n"
           "                                    the texture's tiles; a missing one leaves\n"
           "                                    its layers a flat colour\n"
           "  textures/liquid_water.bmp         the water's image; missing, the water is\n"
           "                                    plain white\n"
           "  img.raw                           written at start-up and at each switch to\n"
           "                                    full screen: the 1024 x 1024 texture, rows\n"
           "                                    of R, G, B bytes, no header\n"
           "  zorvikscreen<N>.tga               written on F12: the window as a 32-bit TGA,\n"
           "                                    N from 0, never overwriting a file\n"
           "For a HEIGHTMAP or --demo, when the working directory has no \"textures/\"\n"
           "folder at all, the tiles come from the data folder beside the program:\n"
           "\"textures/\" next to it in the build tree, or\n"
           "\"../share/heightmapped-terrain/textures/\" from its folder once installed.\n"
           "--demo reads \"heightmap/Four Big Mountains.tga\" from that data folder too, and\n"
           "works in $XDG_DATA_HOME/heightmapped-terrain/demo/ (XDG_DATA_HOME unset or\n"
           "empty: ~/.local/share), made on first use, where it writes img.raw and the\n"
           "screenshots.\n"
           "\n"
           "Exit status:\n"
           "  0    quit with Esc, or --help or --version\n"
           "  1    from the toolkit: no X display could be opened\n"
           "  2    usage error: an unknown option, more than one HEIGHTMAP, a missing or\n"
           "       bad option value, --demo with a HEIGHTMAP\n"
           "  255  the heightmap is missing or cannot be read, the memory for it cannot be\n"
           "       had, or the demo folder cannot be created; for a HEIGHTMAP or --demo one\n"
           "       line on standard error says which file and why\n";
}

std::string viewerVersionText() { return std::string("terrain-viewer (Heightmapped Terrain) ") + kProgramVersion + "\n"; }

int printCommandLineOutcome(const ViewerCommandLine& commandLine, std::FILE* out, std::FILE* err) {
    static const ProgramTexts texts{viewerHelpText, viewerUsageText, viewerVersionText};
    return printCommandLineAction(commandLine.action, commandLine.error, texts, out, err);
}
