// Data folder resolution (build tree, installed, none), and the demo folder's place and creation.
#include "app/data_paths.h"
#include "support/scratch_directory.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using test_support::ScratchDirectory;

// An existence predicate over a fixed set of paths, as PathExists sees them.
PathExists existing(std::set<std::string> paths) {
    return [paths](const std::string& path) { return paths.count(path) != 0; };
}

const char* const kBuildViewer = "/home/u/src/build/terrain-viewer";
const char* const kInstalledViewer = "/opt/ht/bin/terrain-viewer";

TEST(DataFolders, CandidatesBesideTheExecutable) {
    EXPECT_EQ(dataFolderCandidates(kBuildViewer),
              (std::vector<std::string>{"/home/u/src/build/", "/home/u/src/build/../share/heightmapped-terrain/"}));
    EXPECT_EQ(dataFolderCandidates("/terrain-viewer"),
              (std::vector<std::string>{"/", "/../share/heightmapped-terrain/"}));
    EXPECT_TRUE(dataFolderCandidates("").empty());
    EXPECT_TRUE(dataFolderCandidates("terrain-viewer").empty());
}

TEST(DataFolders, TexturesFolderByScene) {
    const std::string buildTextures = "/home/u/src/build/textures/";
    const std::string installedTextures = "/opt/ht/bin/../share/heightmapped-terrain/textures/";
    struct Case {
        const char* what;
        SceneSource source;
        const char* executable;
        std::set<std::string> paths;
        std::string expected;
    };
    const SceneSource named = SceneSource::NamedHeightmap, demo = SceneSource::Demo,
                      defaultScene = SceneSource::DefaultScene;
    const Case cases[] = {
        {"default scene never falls back", defaultScene, kBuildViewer, {buildTextures}, "textures/"},
        {"working directory first", named, kBuildViewer, {"textures/", buildTextures}, "textures/"},
        {"build tree", named, kBuildViewer, {buildTextures}, buildTextures},
        {"build tree for the demo", demo, kBuildViewer, {buildTextures}, buildTextures},
        {"installed", named, kInstalledViewer, {installedTextures}, installedTextures},
        {"build tree before installed", named, "/opt/ht/bin/terrain-viewer",
         {"/opt/ht/bin/textures/", installedTextures}, "/opt/ht/bin/textures/"},
        {"none: the working directory's name", named, kInstalledViewer, {}, "textures/"},
        {"executable unknown", demo, "", {"/textures/"}, "textures/"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(texturesFolder(c.source, c.executable, existing(c.paths)), c.expected) << c.what;
}

TEST(DataFolders, DemoHeightmap) {
    const std::string beside = "/home/u/src/build/heightmap/Four Big Mountains.tga";
    const std::string installed = "/home/u/src/build/../share/heightmapped-terrain/heightmap/Four Big Mountains.tga";
    EXPECT_EQ(demoHeightmapPath(kBuildViewer, existing({beside, installed})), beside);
    EXPECT_EQ(demoHeightmapPath(kBuildViewer, existing({installed})), installed);
    // Found nowhere: the installed place, which loading then reports as missing.
    EXPECT_EQ(demoHeightmapPath(kBuildViewer, existing({})), installed);
    EXPECT_EQ(demoHeightmapPath("", existing({})), "heightmap/Four Big Mountains.tga");
}

// The real predicate on a real tree: an installed layout, with a regular file called "textures"
// beside the executable and in the working directory, neither of which is a folder.
TEST(DataFolders, RegularFilesNamedTexturesAreNoFolders) {
    ScratchDirectory root;   // left for "work" below; the working directory comes back at the end
    const std::string executable = root.makeFile("bin/terrain-viewer");
    root.makeFile("bin/textures");
    root.makeFolder("share/heightmapped-terrain/textures");
    root.makeFile("share/heightmapped-terrain/heightmap/Four Big Mountains.tga");
    root.makeFile("work/textures");

    std::filesystem::current_path(root.path() + "/work");
    const std::string installed = root.path() + "/bin/../share/heightmapped-terrain/";
    EXPECT_EQ(texturesFolder(SceneSource::NamedHeightmap, executable, pathExists), installed + "textures/");
    EXPECT_EQ(demoHeightmapPath(executable, pathExists), installed + "heightmap/Four Big Mountains.tga");

    // An empty "textures/" folder in the working directory is enough to keep the tiles there.
    std::filesystem::remove(root.path() + "/work/textures");
    root.makeFolder("work/textures");
    EXPECT_EQ(texturesFolder(SceneSource::NamedHeightmap, executable, pathExists), "textures/");
}

TEST(DataFolders, ExecutableAndWorkingDirectory) {
    const std::string self = executablePath();
    ASSERT_FALSE(self.empty());
    EXPECT_EQ(self[0], '/');
    EXPECT_TRUE(std::filesystem::equivalent(self, "/proc/self/exe"));
    EXPECT_EQ(currentWorkingDirectory(), std::filesystem::current_path().string());
}

TEST(DemoFolder, PlaceFromTheEnvironment) {
    struct Case {
        const char* xdgDataHome;
        const char* home;
        std::string expected;
    };
    const Case cases[] = {
        {"/x/data", "/home/u", "/x/data/heightmapped-terrain/demo/"},
        {"/x/data///", "/home/u", "/x/data/heightmapped-terrain/demo/"},
        {"/", "/home/u", "/heightmapped-terrain/demo/"},
        {"", "/home/u", "/home/u/.local/share/heightmapped-terrain/demo/"},
        {nullptr, "/home/u/", "/home/u/.local/share/heightmapped-terrain/demo/"},
        {"relative/data", "/home/u", "/home/u/.local/share/heightmapped-terrain/demo/"},   // ignored
        {nullptr, "/", "/.local/share/heightmapped-terrain/demo/"},
        {"/x/data", nullptr, "/x/data/heightmapped-terrain/demo/"},
        {nullptr, nullptr, ""},
        {"", "", ""},
        {nullptr, "home/u", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(demoFolderPath(c.xdgDataHome, c.home), c.expected)
            << (c.xdgDataHome ? c.xdgDataHome : "(unset)") << ", " << (c.home ? c.home : "(unset)");
}

mode_t permissionsOf(const std::string& path) {
    struct stat status;
    EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

TEST(DemoFolder, MadeLikeMkdirP) {
    ScratchDirectory root(ScratchDirectory::Enter::No);
    const mode_t mask = umask(022);
    umask(mask);
    const std::string folder = root.path() + "/data//heightmapped-terrain/demo/";
    EXPECT_EQ(makeFolders(folder, 0700), 0);
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    for (const char* made : {"/data", "/data/heightmapped-terrain", "/data/heightmapped-terrain/demo"})
        EXPECT_EQ(permissionsOf(root.path() + made), mode_t(0700 & ~mask)) << made;
    // Present already: nothing to do, and the mode of an existing folder is left alone.
    chmod((root.path() + "/data").c_str(), 0755);
    EXPECT_EQ(makeFolders(folder, 0700), 0);
    EXPECT_EQ(permissionsOf(root.path() + "/data"), mode_t(0755));
    // A link to a folder is a folder.
    std::filesystem::create_directory_symlink(root.path() + "/data", root.path() + "/link");
    EXPECT_EQ(makeFolders(root.path() + "/link/heightmapped-terrain/demo", 0700), 0);
}

TEST(DemoFolder, RefusedBelowOrAtARegularFile) {
    ScratchDirectory root(ScratchDirectory::Enter::No);
    const std::string file = root.makeFile("file");
    EXPECT_EQ(makeFolders(file + "/heightmapped-terrain/demo/", 0700), ENOTDIR);
    EXPECT_EQ(makeFolders(file, 0700), ENOTDIR);
    EXPECT_EQ(makeFolders(file + "/", 0700), ENOTDIR);
    EXPECT_EQ(makeFolders("", 0700), ENOENT);
    EXPECT_TRUE(std::filesystem::is_regular_file(file));
}

TEST(DemoFolder, EnteredOrOneLineWhy) {
    ScratchDirectory root;   // enterDemoFolder moves the working directory; it comes back at the end
    const std::string folder = demoFolderPath((root.path() + "/data").c_str(), nullptr);
    EXPECT_EQ(enterDemoFolder(folder), "");
    EXPECT_TRUE(std::filesystem::equivalent(std::filesystem::current_path(), folder));

    const std::string file = root.makeFile("file");
    const std::string below = demoFolderPath(file.c_str(), nullptr);
    EXPECT_EQ(enterDemoFolder(below), "terrain-viewer: cannot create the demo folder '" + below +
                                          "': " + std::strerror(ENOTDIR));
    EXPECT_EQ(enterDemoFolder(""),
              "terrain-viewer: cannot create the demo folder: neither XDG_DATA_HOME nor HOME names an absolute folder");
    EXPECT_TRUE(std::filesystem::equivalent(std::filesystem::current_path(), folder));   // not moved on failure
}

// A named heightmap's files: the option first, then the desktop's per-user folder, then the
// per-user folder as a stand-in for a working directory that cannot be written (announced).
TEST(OutputFolder, ChosenInOrder) {
    struct Case {
        const char* option;
        bool desktop, writable;
        const char* folder;
        bool inUserFolder;
    };
    const char* user = "/home/u/.local/share/heightmapped-terrain/demo/";
    const Case cases[] = {
        {"", false, true, "", false},
        {"shots", false, true, "shots", false},
        {"shots", false, false, "shots", false},
        {"", true, true, user, false},
        {"", true, false, user, false},
        {"", false, false, user, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.option) + (c.desktop ? " desktop" : "") + (c.writable ? " writable" : ""));
        const OutputFolderChoice choice = chooseOutputFolder(c.option, c.desktop, c.writable, user);
        EXPECT_EQ(choice.folder, c.folder);
        EXPECT_EQ(choice.inUserFolder, c.inUserFolder);
    }
    EXPECT_EQ(absolutePath("textures/", "/w"), "/w/textures/");
    EXPECT_EQ(absolutePath("textures/", "/w/"), "/w/textures/");
    EXPECT_EQ(absolutePath("/data/textures/", "/w"), "/data/textures/");
    EXPECT_EQ(absolutePath("", "/w"), "");
}

TEST(OutputFolder, MadeWritableAndEnteredOrOneLineWhy) {
    ScratchDirectory root;   // enterOutputFolder moves the working directory; it comes back at the end
    const std::string folder = root.path() + "/out/today";
    EXPECT_EQ(enterOutputFolder(folder), "");
    EXPECT_TRUE(std::filesystem::equivalent(std::filesystem::current_path(), folder));
    // Private to the user, as the demo folder is.
    using std::filesystem::perms;
    EXPECT_EQ(std::filesystem::status(folder).permissions() & (perms::group_all | perms::others_all), perms::none);
    EXPECT_TRUE(workingDirectoryWritable());

    const std::string file = root.makeFile("file");
    EXPECT_EQ(enterOutputFolder(file), "terrain-viewer: cannot create the output folder '" + file + "': " +
                                           std::strerror(ENOTDIR));
    // Read-only for its owner; root may write anywhere, so the refusal is only checked for others.
    const std::string readOnly = root.path() + "/read-only";
    std::filesystem::create_directory(readOnly);
    std::filesystem::permissions(readOnly, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    if (geteuid() != 0) {
        EXPECT_EQ(enterOutputFolder(readOnly), "terrain-viewer: cannot write into the output folder '" + readOnly +
                                                   "': " + std::strerror(EACCES));
        EXPECT_TRUE(std::filesystem::equivalent(std::filesystem::current_path(), folder));   // not moved
    }
    std::filesystem::permissions(readOnly, std::filesystem::perms::owner_all);
}

}  // namespace
