// The viewer's command line: its options, the help and version texts, and what a parsed command
// line asks for. Pure: nothing here opens a window or a file; printCommandLineOutcome only
// writes to the streams it is given.
//
// The whole command line is checked from the raw argv before the toolkit starts, so that help,
// version and usage errors are answered with no X display too; the toolkit's own options are
// stepped over here and taken by glutInit afterwards.
#pragma once

#include "app/data_paths.h"
#include "terrain/error_bound.h"

#include <cstdio>
#include <string>

// The name the viewer's messages start with.
constexpr const char* kViewerProgram = "terrain-viewer";

// Exit statuses of the viewer.
constexpr int kExitOk = 0;              // Esc, --help, --version
constexpr int kExitNoDisplay = 1;       // given by the toolkit itself when it cannot open a display
constexpr int kExitUsage = 2;           // a command line the viewer does not take
constexpr int kExitFailure = -1;        // seen as 255: the heightmap cannot be used, memory for it
                                        // cannot be had, or the demo folder cannot be created

// What a command line asks for.
enum class CommandLineAction {
    Run,           // go on with the options
    ShowHelp,      // the help on standard output, status 0
    ShowVersion,   // the version on standard output, status 0
    UsageError,    // the error line and the usage on standard error, status 2
};

// Why a command line was refused: one id per rule, so tests check the rule and not the wording.
enum class UsageProblem {
    None,
    UnknownOption,       // an argument starting with '-' that is no option of this program
    ExtraArgument,       // a second heightmap (a third argument for terrain-texgen)
    EmptyName,           // an empty heightmap or output name
    MissingValue,        // an option's value is missing at the end of the line
    BadNumber,           // a value that is not a finite decimal number (or count)
    OutOfRange,          // a number outside its option's range
    LowNotBelowHigh,     // --height-range LOW HIGH with LOW >= HIGH (as floats)
    DemoWithHeightmap,   // --demo shows the default scene and takes no heightmap
    NeedsHeightmap,      // a map option without a named heightmap
    Conflict,            // --water-level together with --no-water, --output-dir with --desktop
};

// Largest height magnitude --height-range takes: far beyond any map (one world unit per sample,
// at most 8192 samples a side), and small enough that HIGH - LOW and every rescaled height stay
// finite floats.
constexpr float kMaxHeightMagnitude = 1.0e6f;

// --texture-cache's default and largest value, in mebibytes.
constexpr unsigned kDefaultTextureCacheMegabytes = 256;
constexpr unsigned kLargestTextureCacheMegabytes = 1048576;

// The options of one run. The defaults are the default scene's fixed values; the map options
// (height range, water level, no water, LOD tint) are only ever set with a named heightmap.
struct ViewerOptions {
    std::string heightmapPath;     // the named heightmap; empty for the default scene and --demo
    bool demo = false;             // --demo
    float heightLow = 0.0f;        // --height-range LOW HIGH: the rescale's range, LOW < HIGH
    float heightHigh = 40.0f;
    float waterLevel = 0.25f;      // --water-level: share of the height range, 0 to 1
    bool water = true;             // false with --no-water
    bool lodTint = false;          // --lod-tint: tint terrain chunks by level of detail (debugging)
    // Elevation data: --exaggeration multiplies the drawn heights; whether the range and the water
    // level were given decides between true scale and sea level and the values given.
    float exaggeration = 1.0f;
    bool heightRangeGiven = false;
    bool waterLevelGiven = false;
    std::string outputFolder;      // --output-dir: where img.raw and the screenshots go; empty: the
                                   // working directory (or the per-user folder, see startup.h)
    // --desktop, what the desktop entry runs: a heightmap with its files in the per-user folder,
    // or with none the demo.
    bool desktop = false;
    std::string geometry;          // the toolkit's last -geometry value, empty when none was given
    // Flying over the map: --speed UNITS_PER_SECOND (0.01 to 1000000), --sun AZIMUTH ELEVATION
    // (compass degrees 0 to 360, degrees 0 to 90 above the horizon), --haze.
    float flySpeed = 60.0f;
    float sunAzimuth = 225.0f;
    float sunElevation = 45.0f;
    bool haze = false;
    // --max-pixel-error P (a fixed error bound) or --triangle-budget N (the bound chosen per frame).
    ErrorBoundSettings errorBound;
    // --texture-cache MB: the most mebibytes of texture pages a named map keeps made (1 to
    // kLargestTextureCacheMegabytes).
    unsigned textureCacheMegabytes = kDefaultTextureCacheMegabytes;

    SceneSource source() const {
        if (demo || (desktop && heightmapPath.empty())) return SceneSource::Demo;
        return heightmapPath.empty() ? SceneSource::DefaultScene : SceneSource::NamedHeightmap;
    }
};

struct ViewerCommandLine {
    CommandLineAction action = CommandLineAction::Run;
    ViewerOptions options;                   // meaningful for Run
    UsageProblem problem = UsageProblem::None;
    std::string error;                       // UsageError: one line without newline, naming the argument
};

// Parses the raw argv, before glutInit (argv[0] is the program and is skipped):
//   [GLUT options] [HEIGHTMAP] [--demo] [--height-range LOW HIGH] [--water-level FRACTION]
//   [--no-water] [--lod-tint] [--max-pixel-error P | --triangle-budget N] [--output-dir DIR]
//   [--desktop] [--speed UNITS] [--sun AZIMUTH ELEVATION] [--haze] [--texture-cache MB]
//   [-h | --help] [--version] [--]
// in any order. The first "-h", "--help" or "--version" before a "--" wins, whatever else the line
// holds; the toolkit's options (-display and -geometry with their value, -iconic, -direct,
// -indirect, -gldebug, -sync) and this program's option values are stepped over in that search,
// so "--water-level --help" asks for no help (and is refused as a bad number). Otherwise the first
// problem met gives UsageError; a toolkit option is only checked for its value (MissingValue). Options are whole arguments (no "--name=value"); an option given twice takes
// its last value. After "--" every argument is a heightmap name, even one starting with '-'; before
// it every argument starting with '-' (a lone "-" too) is an option. Values are decimal numbers in
// the C locale (as from_chars reads them, an optional leading '+' allowed), taken as floats: LOW
// and HIGH within +-kMaxHeightMagnitude with LOW < HIGH, FRACTION from 0 to 1. The map options
// need a named heightmap: without one (the default scene, or --demo) they are a usage error rather
// than silently ignored, and the default scene is never altered. --output-dir is one of them and
// takes any non-empty DIR. The toolkit's -geometry value is kept in the options (the last one given).
// P is a number from 1 to 4096 and N a count from 1000 to 1000000000; the two exclude each other
// (Conflict). MB is a count from 1 to kLargestTextureCacheMegabytes.
ViewerCommandLine parseViewerCommandLine(int argc, const char* const* argv);

// The full help: usage, options, keys, files read and written, exit statuses. Lines of at most 80
// characters, ending in a newline.
std::string viewerHelpText();

// The short usage printed after a usage error, ending with a pointer to --help.
std::string viewerUsageText();

// "terrain-viewer (Heightmapped Terrain) <version>\n".
std::string viewerVersionText();

// The texts a program's command line prints.
struct ProgramTexts {
    std::string (*help)();
    std::string (*usage)();
    std::string (*version)();
};

// For an action other than Run: prints the help or the version on out, or the error line and the
// usage on err, and returns the exit status (kExitOk or kExitUsage). For Run prints nothing and
// returns kExitOk. Shared by the viewer and terrain-texgen.
int printCommandLineAction(CommandLineAction action, const std::string& error, const ProgramTexts& texts,
                            std::FILE* out, std::FILE* err);

// printCommandLineAction with the viewer's texts.
int printCommandLineOutcome(const ViewerCommandLine& commandLine, std::FILE* out, std::FILE* err);

// ---- Shared with terrain-texgen's command line ----

// The action the first "-h", "--help" or "--version" before a "--" asks for, or Run when there is
// none. valueCount says how many values follow an option, so that a value is never taken for a
// request.
CommandLineAction findHelpOrVersion(int argc, const char* const* argv, int (*valueCount)(const char* option));

// Reads text as a whole finite float (C locale, optional leading '+'); false when it is not one.
bool parseFloatValue(const char* text, float& value);

// Reads text as a whole decimal integer from minimum to maximum (no sign, no spaces).
bool parseCountValue(const char* text, unsigned minimum, unsigned maximum, unsigned& value);

// Largest --exaggeration value: heights a thousand times their true size are past any use.
constexpr float kMaxExaggeration = 1000.0f;

// Reads the value of "--exaggeration F", the option itself being argv[k]: a number above 0 and at
// most kMaxExaggeration. Returns UsageProblem::None and sets value, or MissingValue, BadNumber or
// OutOfRange with error set (without the program's name).
UsageProblem readExaggerationValue(int argc, const char* const* argv, int k, float& value, std::string& error);

// Reads the two values of "--height-range LOW HIGH", the option itself being argv[k]. Sets low and
// high and returns UsageProblem::None when both are numbers within +-kMaxHeightMagnitude with
// LOW < HIGH; otherwise returns MissingValue, BadNumber, OutOfRange or LowNotBelowHigh, leaves low
// and high alone and sets error to the explanation (without the program's name).
UsageProblem readHeightRangeValues(int argc, const char* const* argv, int k, float& low, float& high,
                                   std::string& error);
