// terrain-texgen's command line and texts.
#include "app/texgen_command_line.h"

#include "app/version.h"

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Turns terrain-texgen's arguments into a TexgenCommandLine and holds the texts printed when no
// run follows. A first scan settles help and version, using texgenValueCount to know how many
// values each option takes; the main loop then reads options and names from left to right. The
// first bad argument ends the parse through usageError. Rules that join an option with a name or
// with another option wait until the loop is done, so the order of arguments does not matter to
// them.
constexpr const char* kUsageLines =
    "usage: terrain-texgen [OPTIONS] [HEIGHTMAP [OUTPUT]]\n"
    "       terrain-texgen --help | --version\n";

bool same(const char* argument, const char* name) { return std::strcmp(argument, name) == 0; }

std::string quoted(const std::string& text) { return "'" + text + "'"; }

// Starts from a fresh result, so options read before the error are dropped with it. The program's
// name is put in front here; callers pass the bare text.
TexgenCommandLine usageError(UsageProblem problem, const std::string& text) {
    TexgenCommandLine commandLine;
    commandLine.action = CommandLineAction::UsageError;
    commandLine.problem = problem;
    commandLine.error = "terrain-texgen: " + text;
    return commandLine;
}

// How many values follow one of terrain-texgen's options.
int texgenValueCount(const char* option) {
    // Each count must equal the number of values the parse loop steps over for the same option, or
    // the help scan and the loop would disagree about which arguments are values. A new option
    // with values needs a line here as well as a branch there.
    if (same(option, "--threads")) return 1;
    if (same(option, "--height-range")) return 2;
    if (same(option, "--exaggeration")) return 1;
    if (same(option, "--region")) return 4;
    // Flags such as --full-density, and unknown options, take no value.
    return 0;
}

bool endsWithIgnoringCase(const std::string& text, const char* suffix) {
    const size_t length = std::strlen(suffix);
    // Without this test the unsigned subtraction below would wrap for a text shorter than the
    // suffix.
    if (text.size() < length) return false;
    // Compares the tail: for "a.PNG" and ".png" the offset is 5 - 4 = 1, so k runs over indices 1
    // to 4. The casts matter because tolower is undefined for negative char values other than EOF.
    for (size_t k = 0; k < length; ++k)
        if (std::tolower((unsigned char)text[text.size() - length + k]) != std::tolower((unsigned char)suffix[k]))
            return false;
    return true;
}

}  // namespace

TexgenOutputFormat texgenOutputFormat(const std::string& outputPath) {
    // Just the end of the name decides: "map.PNG" is Png, while "map.png.bak" falls through to
    // Raw.
    if (endsWithIgnoringCase(outputPath, ".png")) return TexgenOutputFormat::Png;
    if (endsWithIgnoringCase(outputPath, ".tga")) return TexgenOutputFormat::Tga;
    return TexgenOutputFormat::Raw;
}

TexgenCommandLine parseTexgenCommandLine(int argc, const char* const* argv) {
    TexgenCommandLine commandLine;
    commandLine.action = findHelpOrVersion(argc, argv, texgenValueCount);
    // Returns before the loop, so the other arguments are not checked once help or version is
    // chosen.
    if (commandLine.action != CommandLineAction::Run) return commandLine;

    TexgenOptions& options = commandLine.options;
    std::vector<std::string> names;   // HEIGHTMAP, then OUTPUT
    bool heightRangeGiven = false;
    bool exaggerationGiven = false;
    bool optionsEnded = false;
    for (int k = 1; k < argc; ++k) {
        const char* argument = argv[k];
        // A lone "-" enters this branch too and ends as an unknown option. After "--", arguments
        // are taken as names whatever they start with.
        if (!optionsEnded && argument[0] == '-') {
            if (same(argument, "--")) {
                optionsEnded = true;
            } else if (same(argument, "--threads")) {
                if (k + 1 >= argc) return usageError(UsageProblem::MissingValue, "--threads needs a count N");
                const char* text = argv[++k];
                unsigned count = 0;
                // Parsed over the whole unsigned range, so that 0 or 5000 reaches the next test
                // and is reported as out of range, not as something that is no count.
                if (!parseCountValue(text, 0, ~0u, count))
                    return usageError(UsageProblem::BadNumber, "--threads: " + quoted(text) + " is not a count");
                if (count < 1 || count > kTexgenMaxThreads)
                    return usageError(UsageProblem::OutOfRange,
                                      "--threads: " + quoted(text) + " is not from 1 to " +
                                          std::to_string(kTexgenMaxThreads));
                options.threadCount = count;
            } else if (same(argument, "--height-range")) {
                std::string error;
                // k still stands on the option while its values are read, and moves past both only
                // once they are accepted.
                const UsageProblem problem =
                    readHeightRangeValues(argc, argv, k, options.heightLow, options.heightHigh, error);
                if (problem != UsageProblem::None) return usageError(problem, error);
                heightRangeGiven = true;
                // This copy travels with the options to sceneSettingsFor; the local flag serves
                // the check after the loop.
                options.heightRangeGiven = true;
                k += 2;
            } else if (same(argument, "--exaggeration")) {
                std::string error;
                const UsageProblem problem = readExaggerationValue(argc, argv, k, options.exaggeration, error);
                if (problem != UsageProblem::None) return usageError(problem, error);
                exaggerationGiven = true;
                k += 1;
            } else if (same(argument, "--full-density")) {
                options.fullDensity = true;
            } else if (same(argument, "--region")) {
                // Counts the arguments left after the option: with argc 6 and k 2 there are 3, one
                // too few.
                if (argc - k - 1 < 4)
                    return usageError(UsageProblem::MissingValue, "--region needs X Y W H");
                // Listed in command-line order, since the loop below matches values to fields by
                // index. The first two are a position and may be 0; the last two are a size and
                // start at 1.
                unsigned* const values[] = {&options.regionX, &options.regionY, &options.regionWidth,
                                            &options.regionHeight};
                for (int value = 0; value < 4; ++value) {
                    const char* text = argv[k + 1 + value];
                    // Each value is capped at 2^31 - 1, so X + W is at most 4294967294 and still
                    // fits 32 unsigned bits. Whether the region lies on the texture is not tested
                    // here, as the map's size is not known while parsing.
                    if (!parseCountValue(text, value < 2 ? 0u : 1u, 0x7FFFFFFFu, *values[value]))
                        return usageError(UsageProblem::BadNumber,
                                          "--region: " + quoted(text) + (value < 2 ? " is not a count from 0"
                                                                                    : " is not a count from 1"));
                }
                options.regionGiven = true;
                k += 4;
            } else {
                return usageError(UsageProblem::UnknownOption, "unknown option " + quoted(argument));
            }
            continue;
        }
        // Refusing empty names lets the checks after the loop read an empty heightmapPath as no
        // HEIGHTMAP given.
        if (argument[0] == '\0')
            return usageError(UsageProblem::EmptyName,
                              names.empty() ? "empty heightmap name" : "empty output name");
        // Checked before the push, so names never holds more than two entries.
        if (names.size() == 2)
            return usageError(UsageProblem::ExtraArgument, "too many arguments: " + quoted(argument) +
                                                               " after the HEIGHTMAP and the OUTPUT");
        names.push_back(argument);
    }
    if (names.size() > 0) options.heightmapPath = names[0];
    // Without a second name, outputPath keeps the value TexgenOptions starts with.
    if (names.size() > 1) options.outputPath = names[1];
    // Tested here because the HEIGHTMAP may come after the option, as in "--height-range 0 80
    // map.png".
    if (heightRangeGiven && options.heightmapPath.empty())
        return usageError(UsageProblem::NeedsHeightmap, "--height-range needs a HEIGHTMAP");
    if (exaggerationGiven && options.heightmapPath.empty())
        return usageError(UsageProblem::NeedsHeightmap, "--exaggeration needs a HEIGHTMAP");
    // The two flags may come in either order; --full-density alone is accepted.
    if (options.regionGiven && !options.fullDensity)
        return usageError(UsageProblem::Conflict, "--region needs --full-density");
    // Must follow the assignment of outputPath, whose ending decides the format.
    options.format = texgenOutputFormat(options.outputPath);
    return commandLine;
}

std::string texgenUsageText() {
    return std::string(kUsageLines) + "Try 'terrain-texgen --help' for more.\n";
}

std::string texgenHelpText() {
    // The limits and defaults below are written out by hand: a change to kTexgenMaxThreads alters
    // the range error's text but not the "1 to 1024" here.
    return std::string(kUsageLines) +
           "\n"
           "Synthesises the 1024 x 1024 terrain texture the viewer makes at start-up,\n"
           "without a window or GL, and writes it to OUTPUT (default \"img.raw\").\n"
           "\n"
           "With no HEIGHTMAP it reads \"heightmap/Four Big Mountains.tga\", rescaled to\n"
           "0..40, and makes exactly the default scene's texture. A HEIGHTMAP (PNG,\n"
           "uncompressed TGA or elevation data GDAL reads, as the viewer takes them, at\n"
           "true scale where the file gives its place) gets the texture fitted to its\n"
           "size, as the viewer shows it.\n"
           "\n"
           "OUTPUT: the raw R, G, B bytes, texture row 0 first, as the viewer writes\n"
           "\"img.raw\"; a name ending in \".tga\" gets a 24-bit TGA and one ending in \".png\"\n"
           "an 8-bit RGB PNG, both with texture row 0 at the bottom (letter case ignored).\n"
           "\n"
           "Options, in any order:\n"
           "  --threads N              synthesise on N threads, 1 to 1024 (default: all\n"
           "                           hardware threads); the bytes are the same for any N\n"
           "  --height-range LOW HIGH  rescale the HEIGHTMAP to LOW..HIGH instead of 0..40,\n"
           "                           as the viewer's option does\n"
           "  --exaggeration F         multiply the HEIGHTMAP's heights by F, as the\n"
           "                           viewer's option does\n"
           "  --full-density           write the map's whole texture at the default\n"
           "                           scene's density instead: 4 x 4 texels a sample,\n"
           "                           (4 WIDTH) x (4 DEPTH) texels, the tiles at their\n"
           "                           default scale; for the default map the same texture\n"
           "  --region X Y W H         with --full-density, only the W x H texels from\n"
           "                           column X, row Y (counted from texture row 0); a\n"
           "                           region off the texture is an error\n"
           "  -h, --help               show this help and exit\n"
           "  --version                show the version and exit\n"
           "  --                       end of options: the names after it may start with '-'\n"
           "\n"
           "The tiles come from \"textures/\" in the working directory. For a HEIGHTMAP,\n"
           "when the working directory has no \"textures/\" folder at all, they come from\n"
           "the data folder beside the program: \"textures/\" next to it in the build tree,\n"
           "or \"../share/heightmapped-terrain/textures/\" from its folder once installed.\n"
           "\n"
           "Exit status: 0 written (or help, version), 1 the heightmap cannot be used,\n"
           "the region is off the texture or OUTPUT cannot be written, 2 usage error.\n";
}

std::string texgenVersionText() { return std::string("terrain-texgen (Heightmapped Terrain) ") + kProgramVersion + "\n"; }

int printTexgenCommandLineOutcome(const TexgenCommandLine& commandLine, std::FILE* out, std::FILE* err) {
    // Holds the functions, not their strings, so setting up this table builds no text.
    static const ProgramTexts texts{texgenHelpText, texgenUsageText, texgenVersionText};
    return printCommandLineAction(commandLine.action, commandLine.error, texts, out, err);
}
