// The viewer's and terrain-texgen's command lines: argv tables to actions, options and problems,
// and what the help, usage and version texts must show.
#include "app/command_line.h"
#include "app/texgen_command_line.h"
#include "app/version.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

// argv with the program's name in front, as main receives it.
struct Argv {
    // The array holds pointers only. The characters belong to the caller, here string literals,
    // and must outlive the Argv. The order is fixed: program name first, arguments next, null
    // last.
    std::vector<const char*> values;
    // Argv("terrain-viewer", {"--demo"}) builds {"terrain-viewer", "--demo", nullptr}. The braces
    // in values{program} make a vector of one element, so the arguments land from index 1 on,
    // where a parser looks for them.
    explicit Argv(const char* program, std::vector<const char*> arguments) : values{program} {
        values.insert(values.end(), arguments.begin(), arguments.end());
        // The language promises main that argv[argc] is null. Adding it here lets a parser that
        // looks one step past the last argument, as with an option whose value is missing, find
        // the same thing as in a real start.
        values.push_back(nullptr);
    }
    // The closing null is not counted: two arguments give four entries and argc 3 with the name,
    // and an empty table row gives argc 1.
    int argc() const { return int(values.size()) - 1; }
    // The pointer goes into the vector's own storage, so it holds only while this Argv lives.
    const char* const* argv() const { return values.data(); }
};

// Turns a table row into a label for failure messages. The brackets keep empty arguments and inner
// spaces visible: {"m", ""} becomes " [m] []".
std::string joined(const std::vector<const char*>& arguments) {
    std::string text;
    for (const char* argument : arguments) text += std::string(" [") + argument + "]";
    return text;
}

// The Argv is destroyed on return, so the parsed result must not keep a pointer into the array
// itself. The argument texts live on in the caller's literals.
ViewerCommandLine parseViewer(const std::vector<const char*>& arguments) {
    const Argv line("terrain-viewer", arguments);
    return parseViewerCommandLine(line.argc(), line.argv());
}

// Same pattern as parseViewer with the other program's parser, so a test can run one line through
// both and compare how they treat a shared option.
TexgenCommandLine parseTexgen(const std::vector<const char*>& arguments) {
    const Argv line("terrain-texgen", arguments);
    return parseTexgenCommandLine(line.argc(), line.argv());
}

// A row spells out each of the fields checked below, not just the one its arguments change. An
// option that also disturbs a neighbour therefore fails its own row: "--lod-tint" must leave the
// range at 0 to 40 and the water level at 0.25.
TEST(ViewerCommandLine, AcceptedLines) {
    struct Case {
        std::vector<const char*> arguments;
        SceneSource source;
        const char* heightmap;
        float low, high, waterLevel;
        bool water, lodTint;
    };
    // Accepted values sit on the limits where there are some: the height range reaches from
    // -1000000 to 1000000 and the water level from 0 to 1, both ends included. The refused table
    // further down holds values just outside.
    const Case cases[] = {
        {{}, SceneSource::DefaultScene, "", 0.0f, 40.0f, 0.25f, true, false},
        {{"alps.png"}, SceneSource::NamedHeightmap, "alps.png", 0.0f, 40.0f, 0.25f, true, false},
        {{"--demo"}, SceneSource::Demo, "", 0.0f, 40.0f, 0.25f, true, false},
        {{"--demo", "--demo"}, SceneSource::Demo, "", 0.0f, 40.0f, 0.25f, true, false},
        // Negative values are values, not options; options may come before the heightmap.
        {{"alps.png", "--height-range", "-5", "120.5"}, SceneSource::NamedHeightmap, "alps.png", -5.0f, 120.5f,
         0.25f, true, false},
        {{"--height-range", "+1e2", "2E2", "m.tga"}, SceneSource::NamedHeightmap, "m.tga", 100.0f, 200.0f, 0.25f,
         true, false},
        {{"m", "--height-range", "-1000000", "1000000"}, SceneSource::NamedHeightmap, "m", -1.0e6f, 1.0e6f, 0.25f,
         true, false},
        // Both ends of the water level; the last of two values counts.
        {{"m", "--water-level", "0"}, SceneSource::NamedHeightmap, "m", 0.0f, 40.0f, 0.0f, true, false},
        {{"m", "--water-level", "1"}, SceneSource::NamedHeightmap, "m", 0.0f, 40.0f, 1.0f, true, false},
        {{"m", "--water-level", "0.1", "--water-level", ".3"}, SceneSource::NamedHeightmap, "m", 0.0f, 40.0f, 0.3f,
         true, false},
        {{"--no-water", "--lod-tint", "m"}, SceneSource::NamedHeightmap, "m", 0.0f, 40.0f, 0.25f, false, true},
        // After "--" a name may start with '-', "--help" included.
        {{"--", "-odd.png"}, SceneSource::NamedHeightmap, "-odd.png", 0.0f, 40.0f, 0.25f, true, false},
        {{"--lod-tint", "--", "--help"}, SceneSource::NamedHeightmap, "--help", 0.0f, 40.0f, 0.25f, true, true},
        {{"dir/with space/map.png"}, SceneSource::NamedHeightmap, "dir/with space/map.png", 0.0f, 40.0f, 0.25f,
         true, false},
    };
    for (const Case& c : cases) {
        // The rows share the same check lines, so a failure's line number does not tell which row
        // broke. The trace adds the arguments to the message and is dropped at the end of each
        // turn.
        SCOPED_TRACE(joined(c.arguments));
        const ViewerCommandLine parsed = parseViewer(c.arguments);
        // ASSERT leaves the whole test on failure, since the options are not worth comparing after
        // a refusal. The rows after it are then not run, and the streamed error text tells why the
        // parser refused this one.
        ASSERT_EQ(parsed.action, CommandLineAction::Run) << parsed.error;
        EXPECT_EQ(parsed.problem, UsageProblem::None);
        EXPECT_EQ(parsed.options.source(), c.source);
        EXPECT_EQ(parsed.options.heightmapPath, c.heightmap);
        // EXPECT_EQ compares floats exactly, with no tolerance. The text ".3" must thus end up as
        // the same float as the literal 0.3f; storing it as a double would already fail the water
        // level row.
        EXPECT_EQ(parsed.options.heightLow, c.low);
        EXPECT_EQ(parsed.options.heightHigh, c.high);
        EXPECT_EQ(parsed.options.waterLevel, c.waterLevel);
        EXPECT_EQ(parsed.options.water, c.water);
        EXPECT_EQ(parsed.options.lodTint, c.lodTint);
    }
}

// The level-of-detail options: a fixed bound or a triangle budget, the budget's default otherwise.
TEST(ViewerCommandLine, ErrorBoundOptions) {
    // The two bounds are kept side by side. A fixed bound of 0.0 is what remains when
    // --max-pixel-error is not given, and the budget stays at its default even when a fixed bound
    // is.
    struct Case {
        std::vector<const char*> arguments;
        double fixedBound;
        int64_t triangleBudget;
    };
    // 1 and 4096 are accepted for the error, 1000 and 1000000000 for the budget. In the last row
    // the second budget replaces the first, so 5000 then 7000 gives 7000 and is not a conflict.
    const Case cases[] = {
        {{"m"}, 0.0, kDefaultTriangleBudget},
        {{"m", "--max-pixel-error", "1"}, 1.0, kDefaultTriangleBudget},
        {{"m", "--max-pixel-error", "2.5"}, 2.5, kDefaultTriangleBudget},
        {{"m", "--max-pixel-error", "4096"}, 4096.0, kDefaultTriangleBudget},
        {{"--triangle-budget", "1000", "m"}, 0.0, 1000},
        {{"m", "--triangle-budget", "1000000000"}, 0.0, 1000000000},
        {{"m", "--triangle-budget", "5000", "--triangle-budget", "7000"}, 0.0, 7000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(joined(c.arguments));
        const ViewerCommandLine parsed = parseViewer(c.arguments);
        ASSERT_EQ(parsed.action, CommandLineAction::Run) << parsed.error;
        EXPECT_EQ(parsed.options.errorBound.fixedBound, c.fixedBound);
        EXPECT_EQ(parsed.options.errorBound.triangleBudget, c.triangleBudget);
    }
}

// The page cache's bound in mebibytes, 256 unless given.
TEST(ViewerCommandLine, TextureCacheOption) {
    struct Case {
        std::vector<const char*> arguments;
        // The option is stored in its own unit, not in bytes. The largest accepted value, 1048576,
        // is 2^20 mebibytes or 2^40 bytes, so code that turns it into bytes needs a 64-bit type.
        unsigned megabytes;
    };
    // Both ends of the range are accepted, 1 and 1048576. The refused table takes the next value
    // on either side, 0 and 1048577.
    const Case cases[] = {
        {{"m"}, 256},
        {{"m", "--texture-cache", "1"}, 1},
        {{"--texture-cache", "1048576", "m"}, 1048576},
        {{"m", "--texture-cache", "64", "--texture-cache", "512"}, 512},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(joined(c.arguments));
        const ViewerCommandLine parsed = parseViewer(c.arguments);
        ASSERT_EQ(parsed.action, CommandLineAction::Run) << parsed.error;
        EXPECT_EQ(parsed.options.textureCacheMegabytes, c.megabytes);
    }
}

// Checks both the kind of problem and the wording. Some rows break two rules at once and so fix
// the order of the checks: "--water-level 0.5 --no-water" without a heightmap must report
// NeedsHeightmap, while the same line with "m" reports Conflict.
TEST(ViewerCommandLine, RefusedLinesNameTheirArgument) {
    struct Case {
        std::vector<const char*> arguments;
        UsageProblem problem;
        // Searched for as a substring. The quotes in the values matter: "'0'" matches only the
        // quoted argument, while a bare 0 would also be found inside any longer number in the
        // message, such as a limit.
        const char* mentioned;   // the error line names this
    };
    // BadNumber is for text that cannot be read as a finite float, OutOfRange for a number the
    // option does not take. So "1e39" is a bad number but "-2e6" is out of range. Whole-number
    // options also answer OutOfRange to "1e6" and "2.5", although a million lies within the
    // triangle budget's limits. The demo does not count as a heightmap, so "--demo --lod-tint" is
    // refused like "--lod-tint" alone would be.
    const Case cases[] = {
        {{"--bogus"}, UsageProblem::UnknownOption, "'--bogus'"},
        {{"m", "-x"}, UsageProblem::UnknownOption, "'-x'"},
        {{"-"}, UsageProblem::UnknownOption, "'-'"},
        // The toolkit's options are checked for their value only.
        {{"m", "-geometry"}, UsageProblem::MissingValue, "'-geometry'"},
        {{"m", "--water-level=0.3"}, UsageProblem::UnknownOption, "'--water-level=0.3'"},
        {{"a.png", "b.png"}, UsageProblem::ExtraArgument, "'a.png' and 'b.png'"},
        {{"a.png", "--", "b.png"}, UsageProblem::ExtraArgument, "'b.png'"},
        {{""}, UsageProblem::EmptyName, "empty heightmap name"},
        {{"m", "--height-range", "1"}, UsageProblem::MissingValue, "--height-range"},
        {{"m", "--height-range"}, UsageProblem::MissingValue, "--height-range"},
        {{"m", "--water-level"}, UsageProblem::MissingValue, "--water-level"},
        {{"m", "--height-range", "abc", "5"}, UsageProblem::BadNumber, "'abc'"},
        {{"m", "--height-range", "1", "5x"}, UsageProblem::BadNumber, "'5x'"},
        {{"m", "--height-range", "nan", "5"}, UsageProblem::BadNumber, "'nan'"},
        {{"m", "--height-range", "0", "inf"}, UsageProblem::BadNumber, "'inf'"},
        {{"m", "--height-range", "0x10", "20"}, UsageProblem::BadNumber, "'0x10'"},
        {{"m", "--height-range", " 1", "5"}, UsageProblem::BadNumber, "' 1'"},
        {{"m", "--height-range", "+-1", "5"}, UsageProblem::BadNumber, "'+-1'"},
        {{"m", "--height-range", "1,5", "5"}, UsageProblem::BadNumber, "'1,5'"},
        {{"m", "--height-range", "", "5"}, UsageProblem::BadNumber, "''"},
        {{"m", "--height-range", "1e39", "5"}, UsageProblem::BadNumber, "'1e39'"},   // beyond a float
        {{"m", "--height-range", "-2e6", "5"}, UsageProblem::OutOfRange, "'-2e6'"},
        {{"m", "--height-range", "5", "5"}, UsageProblem::LowNotBelowHigh, "'5' and '5'"},
        {{"m", "--height-range", "9", "3"}, UsageProblem::LowNotBelowHigh, "'9' and '3'"},
        // Different decimals, the same float: no range to rescale to.
        {{"m", "--height-range", "1.00000001", "1.00000002"}, UsageProblem::LowNotBelowHigh, "'1.00000001'"},
        {{"m", "--water-level", "1.5"}, UsageProblem::OutOfRange, "'1.5'"},
        {{"m", "--water-level", "-0.1"}, UsageProblem::OutOfRange, "'-0.1'"},
        // The help scan steps over option values, so this "--help" is a bad value, not a request.
        {{"m", "--water-level", "--help"}, UsageProblem::BadNumber, "'--help'"},
        {{"--demo", "m"}, UsageProblem::DemoWithHeightmap, "'m'"},
        {{"m", "--demo"}, UsageProblem::DemoWithHeightmap, "--demo"},
        {{"--no-water"}, UsageProblem::NeedsHeightmap, "--no-water needs a HEIGHTMAP"},
        {{"--demo", "--lod-tint"}, UsageProblem::NeedsHeightmap, "--lod-tint"},
        {{"--height-range", "0", "1"}, UsageProblem::NeedsHeightmap, "--height-range"},
        {{"--water-level", "0.5", "--no-water"}, UsageProblem::NeedsHeightmap, "--water-level"},
        {{"m", "--water-level", "0.5", "--no-water"}, UsageProblem::Conflict, "--no-water"},
        {{"m", "--exaggeration"}, UsageProblem::MissingValue, "--exaggeration"},
        {{"m", "--exaggeration", "x2"}, UsageProblem::BadNumber, "'x2'"},
        {{"m", "--exaggeration", "0"}, UsageProblem::OutOfRange, "'0'"},
        {{"m", "--exaggeration", "-1"}, UsageProblem::OutOfRange, "'-1'"},
        {{"m", "--exaggeration", "1001"}, UsageProblem::OutOfRange, "'1001'"},
        {{"--exaggeration", "2"}, UsageProblem::NeedsHeightmap, "--exaggeration needs a HEIGHTMAP"},
        {{"--output-dir", "out"}, UsageProblem::NeedsHeightmap, "--output-dir needs a HEIGHTMAP"},
        {{"m", "--output-dir"}, UsageProblem::MissingValue, "--output-dir needs a DIR"},
        {{"m", "--output-dir", ""}, UsageProblem::EmptyName, "--output-dir"},
        {{"m", "--desktop", "--output-dir", "out"}, UsageProblem::Conflict, "--desktop"},
        {{"--desktop", "--demo", "m"}, UsageProblem::DemoWithHeightmap, "'m'"},
        {{"m", "--max-pixel-error"}, UsageProblem::MissingValue, "--max-pixel-error"},
        {{"m", "--triangle-budget"}, UsageProblem::MissingValue, "--triangle-budget"},
        {{"m", "--max-pixel-error", "0.5"}, UsageProblem::OutOfRange, "'0.5'"},
        {{"m", "--max-pixel-error", "5000"}, UsageProblem::OutOfRange, "'5000'"},
        {{"m", "--max-pixel-error", "px"}, UsageProblem::BadNumber, "'px'"},
        {{"m", "--triangle-budget", "999"}, UsageProblem::OutOfRange, "'999'"},
        {{"m", "--triangle-budget", "-5000"}, UsageProblem::OutOfRange, "'-5000'"},
        {{"m", "--triangle-budget", "1e6"}, UsageProblem::OutOfRange, "'1e6'"},
        {{"--triangle-budget", "5000"}, UsageProblem::NeedsHeightmap, "--triangle-budget"},
        {{"m", "--max-pixel-error", "2", "--triangle-budget", "5000"}, UsageProblem::Conflict, "--triangle-budget"},
        {{"m", "--texture-cache"}, UsageProblem::MissingValue, "--texture-cache"},
        {{"m", "--texture-cache", "0"}, UsageProblem::OutOfRange, "'0'"},
        {{"m", "--texture-cache", "1048577"}, UsageProblem::OutOfRange, "'1048577'"},
        {{"m", "--texture-cache", "2.5"}, UsageProblem::OutOfRange, "'2.5'"},
        {{"--texture-cache", "64"}, UsageProblem::NeedsHeightmap, "--texture-cache"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(joined(c.arguments));
        const ViewerCommandLine parsed = parseViewer(c.arguments);
        // Stops at the first row that is wrongly accepted, because the checks below read an error
        // text that only a refusal has to fill.
        ASSERT_EQ(parsed.action, CommandLineAction::UsageError);
        EXPECT_EQ(parsed.problem, c.problem) << parsed.error;
        // rfind with start position 0 can match only at the very beginning, so this is a "starts
        // with" test. It returns 0 on a match and npos otherwise.
        EXPECT_EQ(parsed.error.rfind("terrain-viewer: ", 0), 0u) << parsed.error;
        EXPECT_NE(parsed.error.find(c.mentioned), std::string::npos) << parsed.error;
        // The message must stay a single line without its line end. The printing function adds the
        // newline itself before the usage text, so one kept in here would leave a blank line in
        // the output.
        EXPECT_EQ(parsed.error.find('\n'), std::string::npos) << parsed.error;
    }
}

// The elevation options: the exaggeration, and whether the range and the water level were given
// (true scale and sea level hold only when they were not).
TEST(ViewerCommandLine, ElevationOptions) {
    // Tells a given value from an equal default. "--height-range 0 40" and "--water-level 0.25"
    // repeat the default numbers, so the values alone could not show that the user asked for them;
    // only the two flags can.
    struct Case {
        std::vector<const char*> arguments;
        float exaggeration;
        bool heightRangeGiven, waterLevelGiven;
    };
    // The third row gives the option twice, on both sides of the heightmap. 1000 is accepted as
    // the upper limit and then replaced by 0.5, so the order of the options counts but not their
    // place around the name.
    const Case cases[] = {
        {{"dem.tif"}, 1.0f, false, false},
        {{"dem.tif", "--exaggeration", "2.5"}, 2.5f, false, false},
        {{"--exaggeration", "1000", "dem.tif", "--exaggeration", "0.5"}, 0.5f, false, false},
        {{"dem.tif", "--height-range", "0", "40"}, 1.0f, true, false},
        {{"dem.tif", "--water-level", "0.25"}, 1.0f, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(joined(c.arguments));
        const ViewerCommandLine parsed = parseViewer(c.arguments);
        ASSERT_EQ(parsed.action, CommandLineAction::Run) << parsed.error;
        EXPECT_EQ(parsed.options.exaggeration, c.exaggeration);
        EXPECT_EQ(parsed.options.heightRangeGiven, c.heightRangeGiven);
        EXPECT_EQ(parsed.options.waterLevelGiven, c.waterLevelGiven);
    }
    // The help scan steps over the value: "--exaggeration --help" is a bad number, not help.
    EXPECT_EQ(parseViewer({"m", "--exaggeration", "--help"}).problem, UsageProblem::BadNumber);
    // terrain-texgen takes the same elevation options and must read them alike: the value before
    // the name, the flag set by a range given after it.
    const TexgenCommandLine texgen = parseTexgen({"--exaggeration", "3", "dem.tif", "--height-range", "0", "9"});
    ASSERT_EQ(texgen.action, CommandLineAction::Run) << texgen.error;
    EXPECT_EQ(texgen.options.exaggeration, 3.0f);
    EXPECT_TRUE(texgen.options.heightRangeGiven);
    // The rules on a missing heightmap and on the lower limit hold here too: "--exaggeration 2"
    // alone needs a name, and 0 is refused because the factor must be above zero.
    EXPECT_EQ(parseTexgen({"--exaggeration", "2"}).problem, UsageProblem::NeedsHeightmap);
    EXPECT_EQ(parseTexgen({"m", "--exaggeration", "0"}).problem, UsageProblem::OutOfRange);
}

// Covers speed, sun direction and haze. The first accepted row fixes the defaults, 60, 225 and 45
// with haze off, and the other rows show that changing one leaves the rest alone.
TEST(ViewerCommandLine, FlightOptions) {
    struct Accepted {
        std::vector<const char*> arguments;
        float flySpeed, sunAzimuth, sunElevation;
        bool haze;
    };
    // The limits are accepted as they stand: speed 0.01 and 1e6, azimuth 0 and 360, elevation 0
    // and 90. A second --sun replaces both angles, so "360 0" followed by "135.5 30" leaves 135.5
    // and 30.
    const Accepted accepted[] = {
        {{"m"}, 60.0f, 225.0f, 45.0f, false},
        {{"m", "--speed", "250"}, 250.0f, 225.0f, 45.0f, false},
        {{"--speed", "0.01", "m"}, 0.01f, 225.0f, 45.0f, false},
        {{"m", "--speed", "1e6", "--haze"}, 1.0e6f, 225.0f, 45.0f, true},
        {{"m", "--sun", "0", "90"}, 60.0f, 0.0f, 90.0f, false},
        {{"m", "--sun", "360", "0", "--sun", "135.5", "30"}, 60.0f, 135.5f, 30.0f, false},
    };
    for (const Accepted& c : accepted) {
        SCOPED_TRACE(joined(c.arguments));
        const ViewerCommandLine parsed = parseViewer(c.arguments);
        ASSERT_EQ(parsed.action, CommandLineAction::Run) << parsed.error;
        EXPECT_EQ(parsed.options.flySpeed, c.flySpeed);
        EXPECT_EQ(parsed.options.sunAzimuth, c.sunAzimuth);
        EXPECT_EQ(parsed.options.sunElevation, c.sunElevation);
        EXPECT_EQ(parsed.options.haze, c.haze);
    }
    struct Refused {
        std::vector<const char*> arguments;
        UsageProblem problem;
        const char* mentioned;
    };
    // Angles are not wrapped: 361 is refused, not read as 1. --sun takes two values, so "10" alone
    // is a missing value. In "--sun 1 --version" the help scan must step over both values;
    // stepping over one would show the version instead of reporting a bad number.
    const Refused refused[] = {
        {{"m", "--speed"}, UsageProblem::MissingValue, "--speed"},
        {{"m", "--speed", "fast"}, UsageProblem::BadNumber, "'fast'"},
        {{"m", "--speed", "0"}, UsageProblem::OutOfRange, "'0'"},
        {{"m", "--speed", "-5"}, UsageProblem::OutOfRange, "'-5'"},
        {{"m", "--speed", "2e6"}, UsageProblem::OutOfRange, "'2e6'"},
        {{"m", "--sun", "10"}, UsageProblem::MissingValue, "--sun"},
        {{"m", "--sun", "east", "10"}, UsageProblem::BadNumber, "'east'"},
        {{"m", "--sun", "361", "10"}, UsageProblem::OutOfRange, "'361'"},
        {{"m", "--sun", "10", "-1"}, UsageProblem::OutOfRange, "'-1'"},
        {{"m", "--sun", "10", "91"}, UsageProblem::OutOfRange, "'91'"},
        // The help scan steps over their values.
        {{"m", "--speed", "--help"}, UsageProblem::BadNumber, "'--help'"},
        {{"m", "--sun", "1", "--version"}, UsageProblem::BadNumber, "'--version'"},
        {{"--speed", "10"}, UsageProblem::NeedsHeightmap, "--speed needs a HEIGHTMAP"},
        {{"--demo", "--haze"}, UsageProblem::NeedsHeightmap, "--haze"},
        {{"--sun", "1", "2"}, UsageProblem::NeedsHeightmap, "--sun"},
    };
    for (const Refused& c : refused) {
        SCOPED_TRACE(joined(c.arguments));
        const ViewerCommandLine parsed = parseViewer(c.arguments);
        // Rows that must be refused are stopped here if they were accepted, as their problem and
        // error would say nothing useful.
        ASSERT_EQ(parsed.action, CommandLineAction::UsageError);
        EXPECT_EQ(parsed.problem, c.problem) << parsed.error;
        EXPECT_NE(parsed.error.find(c.mentioned), std::string::npos) << parsed.error;
    }
}

// The whole line is parsed before the toolkit starts: help and version win over anything, and
// the toolkit's own options (taken by glutInit afterwards) are stepped over with their values,
// never taken for a request, an option or the heightmap.
TEST(ViewerCommandLine, HelpVersionAndTheToolkitsOptions) {
    struct Case {
        std::vector<const char*> arguments;
        CommandLineAction action;
        // Compared only for rows that run. In the others it stays empty as a filler, even where
        // the line names a heightmap, as in "m.tga -display".
        const char* heightmap;
        UsageProblem problem;
    };
    // Short names keep each row on one line. run is also used after the table to decide whether
    // the heightmap is compared.
    const CommandLineAction run = CommandLineAction::Run, help = CommandLineAction::ShowHelp,
                            version = CommandLineAction::ShowVersion, refused = CommandLineAction::UsageError;
    const UsageProblem none = UsageProblem::None;
    // The rows depend on how many values each toolkit option takes: -display and -geometry take
    // one, the others here take none. If -sync took one, "--version" after it would be lost; if
    // -geometry took none, "640x480+0+0" would be read as a heightmap.
    const Case cases[] = {
        {{"--help"}, help, "", none},
        {{"-h"}, help, "", none},
        {{"--version"}, version, "", none},
        {{"--version", "--help"}, version, "", none},   // the first one wins
        {{"--bogus", "a", "b", "--help"}, help, "", none},  // and wins over any usage error
        {{"m", "--height-range", "9", "3", "--version"}, version, "", none},
        {{"--", "--help"}, run, "--help", none},
        // A display's name is a value, never a request or a heightmap.
        {{"-display", ":1", "--help"}, help, "", none},
        {{"-display", "--help"}, run, "", none},
        {{"-geometry", "640x480+0+0", "-sync", "--version"}, version, "", none},
        {{"-display", ":1", "alps.png", "-iconic"}, run, "alps.png", none},
        {{"-geometry", "800x600", "-direct", "-indirect", "-gldebug", "-sync", "m.tga"}, run, "m.tga", none},
        {{"m.tga", "-display"}, refused, "", UsageProblem::MissingValue},
        {{"--height-range", "--help", "5"}, refused, "", UsageProblem::BadNumber},
        {{"--bogus"}, refused, "", UsageProblem::UnknownOption},
        {{"a", "b"}, refused, "", UsageProblem::ExtraArgument},
        {{"-display", ":1", "a", "b"}, refused, "", UsageProblem::ExtraArgument},
        {{}, run, "", none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(joined(c.arguments));
        const ViewerCommandLine commandLine = parseViewer(c.arguments);
        EXPECT_EQ(commandLine.action, c.action);
        EXPECT_EQ(commandLine.problem, c.problem);
        // A request for help or a refusal makes no promise about the options, so the path is
        // looked at only when the program would go on with it.
        if (c.action == run) {
            EXPECT_EQ(commandLine.options.heightmapPath, c.heightmap);
        }
    }
    // The table checks only the kind of problem. This pins the full message for a toolkit option,
    // prefix and quotes included, when its value is missing at the end of the line.
    EXPECT_EQ(parseViewer({"m.tga", "-display"}).error, "terrain-viewer: '-display' needs a value");
}

// The output folder, the desktop entry's option and the toolkit's -geometry value as the options
// keep them.
TEST(ViewerCommandLine, OutputFolderDesktopAndGeometry) {
    struct Case {
        std::vector<const char*> arguments;
        // --desktop changes what an empty line means: without a name it gives the demo, not the
        // default scene. With a name it gives that heightmap, as usual.
        SceneSource source;
        const char* outputFolder;
        bool desktop;
        // Kept as the text that was given, without being taken apart, and empty when the option is
        // absent.
        const char* geometry;
    };
    // A repeated -geometry replaces the whole text: "1x1" then "+5+5" leaves "+5+5", with no size
    // carried over from the first. The toolkit's option does not count as a choice of scene
    // either, so the default scene stays.
    const Case cases[] = {
        {{}, SceneSource::DefaultScene, "", false, ""},
        {{"m", "--output-dir", "shots/today"}, SceneSource::NamedHeightmap, "shots/today", false, ""},
        // A folder's name is a value, even one that looks like an option.
        {{"--output-dir", "--help", "m"}, SceneSource::NamedHeightmap, "--help", false, ""},
        {{"--desktop"}, SceneSource::Demo, "", true, ""},
        {{"--desktop", "/home/u/maps/alps.png"}, SceneSource::NamedHeightmap, "", true, ""},
        {{"-geometry", "1800x500+0+0"}, SceneSource::DefaultScene, "", false, "1800x500+0+0"},
        {{"-geometry", "1x1", "m", "-geometry", "+5+5"}, SceneSource::NamedHeightmap, "", false, "+5+5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(joined(c.arguments));
        const ViewerCommandLine parsed = parseViewer(c.arguments);
        ASSERT_EQ(parsed.action, CommandLineAction::Run) << parsed.error;
        EXPECT_EQ(parsed.options.source(), c.source);
        EXPECT_EQ(parsed.options.outputFolder, c.outputFolder);
        EXPECT_EQ(parsed.options.desktop, c.desktop);
        EXPECT_EQ(parsed.options.geometry, c.geometry);
    }
}

// Runs printCommandLineOutcome into two memory streams.
struct Outcome {
    // The start value is none of the statuses the tests expect, which are 0 and 2, so a status
    // that was not filled in cannot pass for a real one.
    int status = -100;
    std::string out, err;
};
// A template so that both programs' command line types and their printers fit. Printer is deduced
// from a bare function name, which works only while that name stands for a single function; an
// overload would make the calls below ambiguous.
template <typename CommandLine, typename Printer>
Outcome printed(const CommandLine& commandLine, Printer printer) {
    char* outText = nullptr;
    char* errText = nullptr;
    size_t outSize = 0, errSize = 0;
    // open_memstream is a POSIX call that writes into a buffer it allocates and grows itself. The
    // pointer and size given here are brought up to date only when the stream is flushed or
    // closed.
    std::FILE* out = open_memstream(&outText, &outSize);
    std::FILE* err = open_memstream(&errText, &errSize);
    Outcome outcome;
    outcome.status = printer(commandLine, out, err);
    // Both streams must be closed before the texts are read, or the pointers and sizes could still
    // be stale. Closing does not release the buffers; that is left to the caller.
    std::fclose(out);
    std::fclose(err);
    // Copies by length, so a stream that got no output becomes an empty string and a null
    // character in the output would not cut the text short.
    outcome.out.assign(outText, outSize);
    outcome.err.assign(errText, errSize);
    // The buffers come from malloc, so they are released with free and not delete, and only after
    // the strings hold their own copies.
    std::free(outText);
    std::free(errText);
    return outcome;
}

// Follows a parsed line to its output. Requested text goes to the first stream with status 0, a
// refusal to the second with status 2, and the other stream must stay empty each time, so that a
// caller reading standard output does not get error text.
TEST(ViewerCommandLine, OutcomesGoToTheirStreamsWithTheirStatus) {
    const Outcome help = printed(parseViewer({"--help"}), printCommandLineOutcome);
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out, viewerHelpText());
    EXPECT_EQ(help.err, "");

    const Outcome version = printed(parseViewer({"--version"}), printCommandLineOutcome);
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, std::string("terrain-viewer (Heightmapped Terrain) ") + kProgramVersion + "\n");
    EXPECT_EQ(version.err, "");

    const Outcome refused = printed(parseViewer({"a.png", "b.png"}), printCommandLineOutcome);
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.out, "");
    // Compares the whole text: the single error line, the newline added by the printer, then the
    // usage text. Both names must appear in the order they were given.
    EXPECT_EQ(refused.err,
              "terrain-viewer: more than one heightmap: 'a.png' and 'b.png'\n" + viewerUsageText());

    // A line that runs prints nothing. Joining the two streams before comparing catches stray text
    // in either one with a single check.
    const Outcome run = printed(parseViewer({"alps.png"}), printCommandLineOutcome);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out + run.err, "");
}

// Splits text at its newlines and drops them. A closing newline does not add an empty last line,
// but blank lines inside are kept: "a\n\nb\n" gives "a", "" and "b". Empty text gives no lines.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

// Layout rules for text shown in a terminal, used for the help and usage texts of both programs.
void expectReadableLines(const std::string& text) {
    // Guards the back() call below, which is undefined for an empty string. A failed ASSERT in a
    // helper leaves only the helper, so the calling test is marked as failed but goes on.
    ASSERT_FALSE(text.empty());
    // Checked on the full text because linesOf gives the same lines whether or not the last one
    // was ended.
    EXPECT_EQ(text.back(), '\n');
    for (const std::string& line : linesOf(text)) {
        // size() counts bytes, so the limit equals 80 columns only while the text is plain ASCII.
        // A line of exactly 80 still passes.
        EXPECT_LE(line.size(), 80u) << line;
        // Blank lines are allowed. They must be tested first, since back() may not be called on an
        // empty line.
        EXPECT_TRUE(line.empty() || line.back() != ' ') << "trailing space: " << line;
    }
}

TEST(ViewerHelp, ShowsUsageOptionsKeysFilesAndStatuses) {
    const std::string help = viewerHelpText();
    expectReadableLines(help);
    EXPECT_EQ(help.rfind("usage: terrain-viewer [GLUT options] [HEIGHTMAP]\n", 0), 0u);
    // These are searched for as plain substrings, so neither their order nor their section is
    // checked. The statuses carry spaces on both sides to match the column of a list: a bare "1"
    // would already be found in "F1".
    const char* const shown[] = {
        // options
        "--demo", "--height-range LOW HIGH", "--water-level FRACTION", "--no-water", "--lod-tint", "--max-pixel-error P",
        "--triangle-budget N", "--texture-cache MB", "-h, --help",
        "--version", "GLUT options", "PNG", "TGA",
        // keys
        "Up / Down arrow", "Left / Right arrow", "mouse button", "fly and walk", "F1 / F2 / F3", "F4", "F12",
        "Esc",
        // files read and written, and the data folders
        "heightmap/Four Big Mountains.tga", "textures/steep.bmp", "textures/rock.bmp", "textures/grass.bmp",
        "textures/liquid_water.bmp", "img.raw", "zorvikscreen<N>.tga", "../share/heightmapped-terrain/textures/",
        "$XDG_DATA_HOME/heightmapped-terrain/demo/", "~/.local/share",
        // exit statuses
        "  0 ", "  1 ", "  2 ", "  255 ", "no X display",
    };
    // EXPECT keeps the loop going, so one run lists each missing text at once.
    for (const char* text : shown) EXPECT_NE(help.find(text), std::string::npos) << text;

    const std::string usage = viewerUsageText();
    expectReadableLines(usage);
    // The first usage line, without its newline, must be the beginning of the help. Changing the
    // synopsis in one text but not in the other fails here.
    EXPECT_EQ(help.rfind(linesOf(usage)[0], 0), 0u);   // the same synopsis
    EXPECT_NE(usage.find("terrain-viewer --help"), std::string::npos);
}

TEST(Version, ComesFromTheProjectVersion) {
    // A configured header holds digits, never the unreplaced "@PROJECT_VERSION@".
    int major = -1, minor = -1, patch = -1, end = 0;
    // %n stores how many characters were read and is not counted in the result, so three numbers
    // give 3. "1.2.3" sets end to 5.
    EXPECT_EQ(std::sscanf(kProgramVersion, "%d.%d.%d%n", &major, &minor, &patch, &end), 3) << kProgramVersion;
    // Makes sure that nothing follows the third number: in "1.2.3-x" the character at 5 is '-' and
    // the check fails. If the scan stopped early, end is still 0 and the first character is
    // tested, which stays within the string.
    EXPECT_EQ(kProgramVersion[end], '\0') << kProgramVersion;
    EXPECT_EQ(viewerVersionText(), std::string("terrain-viewer (Heightmapped Terrain) ") + kProgramVersion + "\n");
    EXPECT_EQ(texgenVersionText(), std::string("terrain-texgen (Heightmapped Terrain) ") + kProgramVersion + "\n");
}

// Covers the two names, the format taken from the output name, the threads and the height range. A
// line without arguments is accepted and writes "img.raw".
TEST(TexgenCommandLine, AcceptedLines) {
    struct Case {
        std::vector<const char*> arguments;
        const char* heightmap;
        const char* output;
        TexgenOutputFormat format;
        // 0 stands for "not given". It cannot be confused with a user's choice, because "--threads
        // 0" is refused; 1 and 1024 are the accepted ends.
        unsigned threads;
        float low, high;
    };
    const TexgenOutputFormat raw = TexgenOutputFormat::Raw, tga = TexgenOutputFormat::Tga,
                             png = TexgenOutputFormat::Png;
    // The format follows the last ending of the output name, whatever its case: "OUT.PNG" is Png,
    // but "out.png.raw" is Raw. A name that is nothing but the ending, ".png", still counts as
    // Png. After "--" both names may start with '-'.
    const Case cases[] = {
        {{}, "", "img.raw", raw, 0, 0.0f, 40.0f},
        {{"map.png"}, "map.png", "img.raw", raw, 0, 0.0f, 40.0f},
        {{"map.png", "out.tga"}, "map.png", "out.tga", tga, 0, 0.0f, 40.0f},
        {{"map.tga", "out.png"}, "map.tga", "out.png", png, 0, 0.0f, 40.0f},
        {{"map.tga", "OUT.PNG"}, "map.tga", "OUT.PNG", png, 0, 0.0f, 40.0f},
        {{"map.tga", "out.png.raw"}, "map.tga", "out.png.raw", raw, 0, 0.0f, 40.0f},
        {{"map.tga", ".png"}, "map.tga", ".png", png, 0, 0.0f, 40.0f},
        {{"--threads", "1", "m"}, "m", "img.raw", raw, 1, 0.0f, 40.0f},
        {{"m", "o.tga", "--threads", "1024"}, "m", "o.tga", tga, 1024, 0.0f, 40.0f},
        {{"--height-range", "-10", "300", "m"}, "m", "img.raw", raw, 0, -10.0f, 300.0f},
        {{"--", "-m.png", "-o.png"}, "-m.png", "-o.png", png, 0, 0.0f, 40.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(joined(c.arguments));
        const TexgenCommandLine parsed = parseTexgen(c.arguments);
        ASSERT_EQ(parsed.action, CommandLineAction::Run) << parsed.error;
        EXPECT_EQ(parsed.options.heightmapPath, c.heightmap);
        // The expected source is worked out from the row: an empty C string has '\0' as its first
        // character, which counts as false and selects the default scene.
        EXPECT_EQ(parsed.options.source(),
                  c.heightmap[0] ? SceneSource::NamedHeightmap : SceneSource::DefaultScene);
        EXPECT_EQ(parsed.options.outputPath, c.output);
        EXPECT_EQ(parsed.options.format, c.format);
        EXPECT_EQ(parsed.options.threadCount, c.threads);
        EXPECT_EQ(parsed.options.heightLow, c.low);
        EXPECT_EQ(parsed.options.heightHigh, c.high);
    }
}

TEST(TexgenCommandLine, FullDensityAndRegion) {
    const TexgenCommandLine whole = parseTexgen({"--full-density", "m"});
    ASSERT_EQ(whole.action, CommandLineAction::Run) << whole.error;
    EXPECT_TRUE(whole.options.fullDensity);
    EXPECT_FALSE(whole.options.regionGiven);
    // The four numbers are X, Y, width and height. Offsets may be 0, while the height here takes
    // the largest accepted value, 2147483647 or 2^31 - 1. The line names no heightmap and still
    // runs, so unlike --height-range these options work with the default scene.
    const TexgenCommandLine region = parseTexgen({"--region", "0", "7", "1", "2147483647", "--full-density"});
    ASSERT_EQ(region.action, CommandLineAction::Run) << region.error;
    EXPECT_TRUE(region.options.regionGiven);
    EXPECT_EQ(region.options.regionX, 0u);
    EXPECT_EQ(region.options.regionY, 7u);
    EXPECT_EQ(region.options.regionWidth, 1u);
    EXPECT_EQ(region.options.regionHeight, 2147483647u);
    // Without the option full density is off, so the true results above come from the arguments
    // and not from a default.
    EXPECT_FALSE(parseTexgen({"m"}).options.fullDensity);

    struct Case {
        std::vector<const char*> arguments;
        UsageProblem problem;
        const char* mentioned;
    };
    // A region value that breaks its limits is a BadNumber here, not OutOfRange: a width of 0, an
    // offset of -1 and 2147483648, one above the largest value, all are. A well-formed region
    // without --full-density is a Conflict, and the message must name the option that is lacking.
    const Case cases[] = {
        {{"--full-density", "--region", "1", "2", "3"}, UsageProblem::MissingValue, "--region"},
        {{"--full-density", "--region", "-1", "2", "3", "4"}, UsageProblem::BadNumber, "'-1'"},
        {{"--full-density", "--region", "1", "2", "0", "4"}, UsageProblem::BadNumber, "'0'"},
        {{"--full-density", "--region", "1", "2", "3", "x"}, UsageProblem::BadNumber, "'x'"},
        {{"--full-density", "--region", "2147483648", "2", "3", "4"}, UsageProblem::BadNumber, "'2147483648'"},
        {{"--region", "1", "2", "3", "4"}, UsageProblem::Conflict, "--full-density"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(joined(c.arguments));
        const TexgenCommandLine parsed = parseTexgen(c.arguments);
        EXPECT_EQ(parsed.action, CommandLineAction::UsageError);
        EXPECT_EQ(parsed.problem, c.problem) << parsed.error;
        EXPECT_NE(parsed.error.find(c.mentioned), std::string::npos) << parsed.error;
    }
}

TEST(TexgenCommandLine, RefusedLinesAndRequests) {
    struct Case {
        std::vector<const char*> arguments;
        CommandLineAction action;
        UsageProblem problem;
        // Used for refused rows only; requests for help or the version leave it empty.
        const char* mentioned;
    };
    const CommandLineAction refused = CommandLineAction::UsageError;
    // Thread counts are read as digits only, so "+4" and "2.5" are bad numbers, although a height
    // range accepts "+1e2". Digits outside 1 to 1024 are out of range. Two names are allowed here,
    // so the third is the extra one, and an empty name is reported by its place, as heightmap or
    // as output.
    const Case cases[] = {
        {{"--help"}, CommandLineAction::ShowHelp, UsageProblem::None, ""},
        {{"m", "--bogus", "-h"}, CommandLineAction::ShowHelp, UsageProblem::None, ""},
        {{"--version"}, CommandLineAction::ShowVersion, UsageProblem::None, ""},
        {{"--threads", "--help"}, refused, UsageProblem::BadNumber, "'--help'"},
        {{"--bogus"}, refused, UsageProblem::UnknownOption, "'--bogus'"},
        {{"-"}, refused, UsageProblem::UnknownOption, "'-'"},
        {{"a", "b", "c"}, refused, UsageProblem::ExtraArgument, "'c'"},
        {{""}, refused, UsageProblem::EmptyName, "empty heightmap name"},
        {{"m", ""}, refused, UsageProblem::EmptyName, "empty output name"},
        {{"m", "--threads"}, refused, UsageProblem::MissingValue, "--threads"},
        {{"m", "--threads", "x"}, refused, UsageProblem::BadNumber, "'x'"},
        {{"m", "--threads", "-1"}, refused, UsageProblem::BadNumber, "'-1'"},
        {{"m", "--threads", "+4"}, refused, UsageProblem::BadNumber, "'+4'"},
        {{"m", "--threads", "2.5"}, refused, UsageProblem::BadNumber, "'2.5'"},
        {{"m", "--threads", "0"}, refused, UsageProblem::OutOfRange, "'0'"},
        {{"m", "--threads", "1025"}, refused, UsageProblem::OutOfRange, "'1025'"},
        {{"m", "--height-range", "3", "2"}, refused, UsageProblem::LowNotBelowHigh, "'3' and '2'"},
        {{"m", "--height-range", "3"}, refused, UsageProblem::MissingValue, "--height-range"},
        {{"--height-range", "0", "1"}, refused, UsageProblem::NeedsHeightmap, "--height-range needs a HEIGHTMAP"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(joined(c.arguments));
        const TexgenCommandLine parsed = parseTexgen(c.arguments);
        EXPECT_EQ(parsed.action, c.action);
        EXPECT_EQ(parsed.problem, c.problem) << parsed.error;
        // Requests end here, since the prefix and the mention belong to error lines. Their action
        // and problem have already been compared.
        if (c.action != refused) continue;
        EXPECT_EQ(parsed.error.rfind("terrain-texgen: ", 0), 0u) << parsed.error;
        EXPECT_NE(parsed.error.find(c.mentioned), std::string::npos) << parsed.error;
    }

    // Checks the second program's printer as a whole: the same statuses as the viewer, 2 and 0,
    // but its own name and its own usage and help texts.
    const Outcome error = printed(parseTexgen({"--bogus"}), printTexgenCommandLineOutcome);
    EXPECT_EQ(error.status, 2);
    EXPECT_EQ(error.err, "terrain-texgen: unknown option '--bogus'\n" + texgenUsageText());
    const Outcome help = printed(parseTexgen({"--help"}), printTexgenCommandLineOutcome);
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out, texgenHelpText());
}

// The usage text gets the same layout check as the help. The synopsis fixes the order of the
// names: an output can be given only after a heightmap.
TEST(TexgenHelp, ShowsItsArgumentsOptionsAndStatuses) {
    const std::string help = texgenHelpText();
    expectReadableLines(help);
    expectReadableLines(texgenUsageText());
    EXPECT_EQ(help.rfind("usage: terrain-texgen [OPTIONS] [HEIGHTMAP [OUTPUT]]\n", 0), 0u);
    // As in the viewer's help test, only the presence of these texts is checked, so sections may
    // be moved or reworded around them. A new option has to be added here to be covered.
    const char* const shown[] = {"--threads N", "--height-range LOW HIGH", "--full-density", "--region X Y W H",
                                 "-h, --help", "--version", "img.raw",
                                 ".tga", ".png", "heightmap/Four Big Mountains.tga", "textures/",
                                 "../share/heightmapped-terrain/textures/", "Exit status"};
    for (const char* text : shown) EXPECT_NE(help.find(text), std::string::npos) << text;
}

}  // namespace
