// Where the viewer and terrain-texgen find their data: the working directory, or the data folder
// beside the executable (the build tree's own folder, or ../share/heightmapped-terrain/ once
// installed), and the per-user demo folder. The choices are pure functions of the executable's
// path, the environment and an existence predicate; only the small wrappers at the end touch the
// file system. No path of the build machine is compiled in.
#pragma once

#include "image/file_io.h"   // executablePath()
#include "texgen/texture_layers.h"

#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

// What the viewer shows, which decides where its data comes from.
enum class SceneSource {
    DefaultScene,     // no argument: everything relative to the working directory, as always
    NamedHeightmap,   // a heightmap on the command line
    Demo,             // --demo: the default scene from the data folder, run in the demo folder
};

constexpr const char* kDefaultHeightmapPath = "heightmap/Four Big Mountains.tga";
// The installed data folder, relative to the executable's folder (bin/ beside share/).
constexpr const char* kInstalledDataFolder = "../share/heightmapped-terrain/";
// Below the per-user data home ($XDG_DATA_HOME or ~/.local/share).
constexpr const char* kDemoFolderName = "heightmapped-terrain/demo/";
// Mode of every folder made for the demo, the data home's parents included when they are missing:
// private to the user, like the data home folders desktops make themselves, since the demo folder
// collects the user's screenshots. Folders that exist already are left as they are.
constexpr mode_t kDemoFolderMode = 0700;

// Answers whether a path exists. A path ending in '/' names a folder: it exists only as a
// directory (or a link to one), as stat() treats a trailing slash.
using PathExists = std::function<bool(const std::string& path)>;

// The data folders beside the executable at executablePath, in search order, each ending in '/':
// "<folder of the executable>/" (the build tree) and "<folder>/../share/heightmapped-terrain/"
// (installed). None when executablePath has no '/' (it was not found).
std::vector<std::string> dataFolderCandidates(const std::string& executablePath);

// The folder the tiles and the water image are read from, ending in '/': kDefaultTexturesFolder
// (texgen/texture_layers.h, "textures/", the folder the layer table names) for the
// default scene, and for a named heightmap or the demo whenever the working directory has a
// "textures/" folder (even an empty one). Otherwise the first data folder whose "textures/" exists,
// and "textures/" again when none does (the layers then take their flat colours, as they do for a
// missing tile).
std::string texturesFolder(SceneSource source, const std::string& executablePath, const PathExists& exists);

// The demo's heightmap: "heightmap/Four Big Mountains.tga" in the first data folder that holds it.
// When none does, the path in the last (installed) data folder, so that loading it reports that
// file as missing; with no data folder at all, the relative default path.
std::string demoHeightmapPath(const std::string& executablePath, const PathExists& exists);

// The demo folder, ending in '/': "$XDG_DATA_HOME/heightmapped-terrain/demo/", or
// "$HOME/.local/share/heightmapped-terrain/demo/" when XDG_DATA_HOME is null, empty or relative
// (a relative value is invalid and ignored, as the base-directory rules say). Trailing slashes of
// either value are dropped. Empty when neither gives an absolute folder. The arguments are the
// variables' values (null when unset).
std::string demoFolderPath(const char* xdgDataHome, const char* home);

// Where a named heightmap's run writes img.raw and the screenshots.
struct OutputFolderChoice {
    std::string folder;          // empty: the working directory, as for the default scene
    bool inUserFolder = false;   // folder is the per-user one, chosen because the working directory
                                 // cannot be written: the run says so once
};

// The choice for a named heightmap: the --output-dir folder when one is given; the per-user
// folder (userFolder, the demo's: demoFolderPath) for --desktop, and when the working directory
// cannot be written; otherwise the working directory.
OutputFolderChoice chooseOutputFolder(const std::string& outputFolderOption, bool desktop,
                                      bool workingDirectoryWritable, const std::string& userFolder);

// path as seen from the working directory workingDirectory (absolute): path itself when it is
// absolute, else workingDirectory + "/" + path. Empty paths stay empty.
std::string absolutePath(const std::string& path, const std::string& workingDirectory);

// ---- File-system wrappers ----

// stat() succeeds on path (see PathExists for a trailing '/').
bool pathExists(const std::string& path);

// The working directory's absolute path; empty when it cannot be had (it was removed, say).
std::string currentWorkingDirectory();

// Makes path and its missing parents as "mkdir -p" does, new folders with the given mode (less the
// umask). Returns 0 when path is a directory afterwards (made now or before), else the errno of the
// step that failed (ENOTDIR when a part of the path is something other than a directory).
int makeFolders(const std::string& path, mode_t mode);

// Makes the demo folder (kDemoFolderMode) and makes it the working directory. Returns an empty
// string on success, else the one line to print on standard error, without newline:
// "terrain-viewer: cannot create the demo folder '<folder>': <strerror>", "... cannot enter the
// demo folder ...", or, for an empty folder, that neither XDG_DATA_HOME nor HOME names one.
std::string enterDemoFolder(const std::string& folder);

// The same for a named heightmap's output folder (kDemoFolderMode for the folders it makes), which
// must also be writable: "terrain-viewer: cannot create the output folder '<folder>': <strerror>",
// "... cannot write into the output folder ...", "... cannot enter the output folder ...".
std::string enterOutputFolder(const std::string& folder);

// The working directory may have files made in it (write and search permission, as access() says
// for the real user).
bool workingDirectoryWritable();
