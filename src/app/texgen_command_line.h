// terrain-texgen's command line: its options and help text. Pure, like the viewer's (the action,
// problem ids and value rules are the viewer's, from app/command_line.h).
#pragma once

#include "app/command_line.h"

#include <string>

// Exit statuses of terrain-texgen: 0 done (or help, version), 1 the heightmap cannot be used or the
// output cannot be written, kExitUsage (2) for a usage error.
constexpr int kTexgenExitFailure = 1;

constexpr const char* kTexgenDefaultOutput = "img.raw";
// Largest --threads value; the bytes do not depend on the count, so more only costs threads.
constexpr unsigned kTexgenMaxThreads = 1024;

// How the texture is written, chosen by the output name's ending (letter case ignored).
enum class TexgenOutputFormat {
    Raw,   // R, G, B bytes, texture row 0 first, as the viewer's "img.raw"
    Tga,   // ".tga": 24-bit TGA, texture row 0 at the bottom
    Png,   // ".png": 8-bit RGB PNG, texture row 0 at the bottom
};

struct TexgenOptions {
    std::string heightmapPath;                       // empty: the default heightmap
    std::string outputPath = kTexgenDefaultOutput;
    TexgenOutputFormat format = TexgenOutputFormat::Raw;
    unsigned threadCount = 0;                        // --threads N; 0: all hardware threads
    float heightLow = 0.0f;                          // --height-range LOW HIGH (named heightmap only)
    float heightHigh = 40.0f;
    bool heightRangeGiven = false;                   // else true scale for elevation data
    float exaggeration = 1.0f;                       // --exaggeration F (named heightmap only)
    // --full-density: the map's whole virtual texture, four texels per sample, instead of the
    // 1024 x 1024 texture; --region X Y W H (with --full-density): only its W x H texels from
    // column X, row Y.
    bool fullDensity = false;
    bool regionGiven = false;
    unsigned regionX = 0, regionY = 0, regionWidth = 0, regionHeight = 0;

    SceneSource source() const {
        return heightmapPath.empty() ? SceneSource::DefaultScene : SceneSource::NamedHeightmap;
    }
};

struct TexgenCommandLine {
    CommandLineAction action = CommandLineAction::Run;
    TexgenOptions options;
    UsageProblem problem = UsageProblem::None;
    std::string error;   // UsageError: one line without newline
};

// Parses [--threads N] [--height-range LOW HIGH] [--exaggeration F] [--full-density [--region X Y W H]]
// [HEIGHTMAP [OUTPUT]] [-h | --help] [--version] [--] in any order (argv[0] skipped). The first -h,
// --help or --version wins; otherwise the first problem met gives UsageError. N is 1 to
// kTexgenMaxThreads; LOW, HIGH and F follow the viewer's rules and need a HEIGHTMAP. X and Y are
// counts from 0, W and H from 1 (whether the region lies on the texture is known once the map is
// read); --region needs --full-density. Arguments starting with '-' before "--" are options; a lone "-" too.
TexgenCommandLine parseTexgenCommandLine(int argc, const char* const* argv);

// The output format an output name selects.
TexgenOutputFormat texgenOutputFormat(const std::string& outputPath);

std::string texgenHelpText();
std::string texgenUsageText();
std::string texgenVersionText();   // "terrain-texgen (Heightmapped Terrain) <version>\n"

// As printCommandLineOutcome, for terrain-texgen.
int printTexgenCommandLineOutcome(const TexgenCommandLine& commandLine, std::FILE* out, std::FILE* err);
