// The viewer's command-line texts: the usage lines, --help (its keys from the key table) and
// --version.
#include "app/command_line.h"

#include "app/key_input.h"
#include "app/version.h"

#include <string>

namespace {

// Builds the texts printed for help, a usage error and the version. The short usage and the full
// help both open with the synopsis below, so its three forms are written once and read the same in
// either place. The functions share no state: each takes no argument and returns a new string, the
// signature the function pointers in ProgramTexts expect. Two parts of the help come from
// elsewhere, the key list and the default triangle budget. Option names, ranges and other defaults
// are typed in as plain text, so they have to be kept in step by hand with ViewerOptions and the
// parser.
constexpr const char* kUsageLines =
    "usage: terrain-viewer [GLUT options] [HEIGHTMAP]\n"
    "       terrain-viewer [GLUT options] --demo\n"
    "       terrain-viewer --help | --version\n";

}  // namespace

// Joins the synopsis with a bare list of options, giving names and value placeholders but no
// ranges or defaults. --help and --version are not in the list because the synopsis already shows
// them. A new option has to be added here as well as in viewerHelpText, since neither list is
// generated from the other.
std::string viewerUsageText() {
    // The synopsis is a plain char pointer, so it is turned into a std::string first; adding a
    // literal to the pointer would not compile. The literals that follow are joined by the
    // compiler into one before the addition runs.
    return std::string(kUsageLines) +
           "Options: --demo, --height-range LOW HIGH, --exaggeration F,\n"
           "--water-level FRACTION, --no-water, --lod-tint, --max-pixel-error P,\n"
           "--triangle-budget N, --output-dir DIR, --desktop, --speed UNITS,\n"
           "--sun AZIMUTH ELEVATION, --haze, --texture-cache MB.\n"
           "Try 'terrain-viewer --help' for more.\n";
}

// Puts together the synopsis, the option table, the key list, the files and the exit statuses, in
// that order. An option that works only with a named heightmap belongs in two places here: its own
// table entry and the closing list of options that need a HEIGHTMAP. --demo and --desktop are left
// out of that list because both can run without one. The exit statuses repeat the kExit constants,
// with kExitFailure (-1) shown as 255, the value a shell sees.
std::string viewerHelpText() {
    // Descriptions start after 27 characters: the longest entries, such as "--sun AZIMUTH
    // ELEVATION", take 2 spaces plus 23 characters, which leaves a gap of 2. A longer option name
    // would mean moving the whole column while keeping lines within 80. Several numbers copy
    // constants and must change with them: 0..40, 0.25, 60 and 225 45 are defaults in
    // ViewerOptions, 1000 is kMaxExaggeration, and 256 and 1048576 are the texture cache's default
    // and largest value.
    return std::string(kUsageLines) +
           "\n"
           "Shows a lit, textured landscape made from a heightmap, with an animated sheet\n"
           "of water, to fly or walk over. With no HEIGHTMAP it shows the default scene of\n"
           "the working directory: \"heightmap/Four Big Mountains.tga\" and the tiles in\n"
           "\"textures/\".\n"
           "\n"
           "Arguments and options, in any order:\n"
           "  HEIGHTMAP                a heightmap of your own: PNG (any colour type, 1 to\n"
           "                           16 bits) or uncompressed TGA (8 to 32 bits), or\n"
           "                           elevation data GDAL reads (GeoTIFF, SRTM .hgt, ESRI\n"
           "                           ASCII grid, ...), told apart by the file's content;\n"
           "                           elevation data with a known place is drawn at true\n"
           "                           scale (one unit per sample spacing)\n"
           "  --demo                   the default scene from the data installed with the\n"
           "                           program, run in the per-user demo folder (see Files)\n"
           "  --height-range LOW HIGH  rescale the heights to LOW..HIGH (numbers, LOW below\n"
           "                           HIGH) instead of 0..40 or true scale\n"
           "  --exaggeration F         multiply the drawn heights by F (above 0, at most\n"
           "                           1000)\n"
           "  --water-level FRACTION   put the water at FRACTION (0 to 1) of the height\n"
           "                           range instead of 0.25 (or sea level at true scale)\n"
           "  --no-water               leave the water out\n"
           "  --lod-tint               for debugging big maps: tint the terrain's chunks by\n"
           "                           their level of detail, and show the error bound\n"
           "                           and the triangles drawn\n"
           "  --max-pixel-error P      draw the map's far ground with at most P pixels of\n"
           "                           error (1 to 4096): a fixed bound, whatever it costs\n"
           "  --triangle-budget N      choose the error bound of each frame, never below 1\n"
           "                           pixel, so that the terrain takes at most about N\n"
           "                           triangles (default " + std::to_string(kDefaultTriangleBudget) + ")\n"
           "  --output-dir DIR         write img.raw and the screenshots into DIR (made\n"
           "                           when missing) instead of the working directory\n"
           "  --desktop                what the desktop entry runs: a HEIGHTMAP with its\n"
           "                           files in the per-user folder, or with none --demo\n"
           "  --speed UNITS            fly at UNITS world units a second (0.01 to 1000000)\n"
           "                           instead of 60\n"
           "  --sun AZIMUTH ELEVATION  light the map from compass AZIMUTH (0 to 360, -z\n"
           "                           north) and ELEVATION degrees up (0 to 90), not 225 45\n"
           "  --haze                   fade the distance into the background colour\n"
           "  --texture-cache MB       keep at most MB mebibytes of the map's texture pages\n"
           "                           (1 to 1048576, default 256)\n"
           "  -h, --help               show this help and exit\n"
           "  --version                show the version and exit\n"
           "  --                       end of options: the next argument is the HEIGHTMAP,\n"
           "                           even if it starts with '-'\n"
           "--height-range, --exaggeration, --water-level, --no-water, --lod-tint,\n"
           "--max-pixel-error, --triangle-budget, --output-dir, --speed, --sun, --haze\n"
           "and --texture-cache need a HEIGHTMAP.\n"
           "GLUT options, such as -display DISPLAY, -geometry WxH+X+Y or -sync, are taken by\n"
           "the toolkit before anything else; with no -geometry the window opens at\n"
           "640 x 480, at 100, 100.\n"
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
           "screenshots. A HEIGHTMAP run in a working directory that cannot be written\n"
           "writes them into that per-user folder, and says so once.\n"
           "\n"
           "Exit status:\n"
           "  0    quit with Esc, or --help or --version\n"
           "  1    from the toolkit: no X display could be opened\n"
           "  2    usage error: an unknown option, more than one HEIGHTMAP, a missing or\n"
           "       bad option value, --demo with a HEIGHTMAP\n"
           "  255  the heightmap is missing or cannot be read, the memory for it cannot be\n"
           "       had, the demo folder or the --output-dir folder cannot be created or\n"
           "       written; for a HEIGHTMAP or --demo one\n"
           "       line on standard error says which file and why\n";
}

// Starting from a std::string makes each + a concatenation. The newline is part of the text, as in
// the usage and the help, so the three can be written out in the same way.
std::string viewerVersionText() { return std::string("terrain-viewer (Heightmapped Terrain) ") + kProgramVersion + "\n"; }
