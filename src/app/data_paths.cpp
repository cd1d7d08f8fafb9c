// Data folder and demo folder choices, and the few file-system calls behind them.
#include "app/data_paths.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string withoutTrailingSlashes(std::string path) {
    while (!path.empty() && path.back() == '/') path.pop_back();
    return path;
}

bool isDirectory(const std::string& path) {
    struct stat status;
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

std::vector<std::string> dataFolderCandidates(const std::string& executablePath) {
    const size_t slash = executablePath.rfind('/');
    if (slash == std::string::npos) return {};
    // The folder keeps its slash, so an executable at the root gives "/" and not "".
    const std::string folder = executablePath.substr(0, slash + 1);
    return {folder, folder + kInstalledDataFolder};
}

std::string texturesFolder(SceneSource source, const std::string& executablePath, const PathExists& exists) {
    if (source == SceneSource::DefaultScene || exists(kDefaultTexturesFolder)) return kDefaultTexturesFolder;
    for (const std::string& dataFolder : dataFolderCandidates(executablePath)) {
        const std::string candidate = dataFolder + kDefaultTexturesFolder;
        if (exists(candidate)) return candidate;
    }
    return kDefaultTexturesFolder;
}

std::string demoHeightmapPath(const std::string& executablePath, const PathExists& exists) {
    const std::vector<std::string> dataFolders = dataFolderCandidates(executablePath);
    for (const std::string& dataFolder : dataFolders) {
        const std::string candidate = dataFolder + kDefaultHeightmapPath;
        if (exists(candidate)) return candidate;
    }
    if (dataFolders.empty()) return kDefaultHeightmapPath;
    return dataFolders.back() + kDefaultHeightmapPath;
}

std::string demoFolderPath(const char* xdgDataHome, const char* home) {
    if (xdgDataHome && xdgDataHome[0] == '/') return withoutTrailingSlashes(xdgDataHome) + "/" + kDemoFolderName;
    if (home && home[0] == '/') return withoutTrailingSlashes(home) + "/.local/share/" + kDemoFolderName;
    return std::string();
}

OutputFolderChoice chooseOutputFolder(const std::string& outputFolderOption, bool desktop,
                                      bool workingDirectoryWritable, const std::string& userFolder) {
    if (!outputFolderOption.empty()) return OutputFolderChoice{outputFolderOption, false};
    if (desktop) return OutputFolderChoice{userFolder, false};
    if (!workingDirectoryWritable) return OutputFolderChoice{userFolder, true};
    return OutputFolderChoice{};
}

std::string absolutePath(const std::string& path, const std::string& workingDirectory) {
    if (path.empty() || path[0] == '/') return path;
    return withoutTrailingSlashes(workingDirectory) + "/" + path;
}

bool pathExists(const std::string& path) {
    struct stat status;
    return stat(path.c_str(), &status) == 0;
}

std::string currentWorkingDirectory() {
    std::string buffer(256, '\0');
    for (;;) {
        if (getcwd(&buffer[0], buffer.size())) {
            buffer.resize(std::strlen(buffer.c_str()));
            return buffer;
        }
        if (errno != ERANGE || buffer.size() >= 65536) return std::string();
        buffer.resize(buffer.size() * 2);
    }
}

int makeFolders(const std::string& path, mode_t mode) {
    if (path.empty()) return ENOENT;
    if (isDirectory(path)) return 0;
    // Each prefix ending before a '/', then the whole path: "/a/b/" gives "/a", "/a/b".
    size_t end = 0;
    while (end < path.size()) {
        end = path.find('/', end + 1);
        if (end == std::string::npos) end = path.size();
        const std::string prefix = path.substr(0, end);
        if (prefix.empty() || prefix.back() == '/') continue;   // a doubled slash
        if (mkdir(prefix.c_str(), mode) == 0) continue;
        const int error = errno;
        // An existing folder may refuse mkdir with other codes than EEXIST (a read-only file
        // system, a parent that may not be written): what counts is that it is a folder.
        if (isDirectory(prefix)) continue;
        return error == EEXIST ? ENOTDIR : error;
    }
    return isDirectory(path) ? 0 : ENOTDIR;
}

namespace {

// Makes folder, checks it may be written when asked to, and enters it; the failure's line names
// the folder as "the <what> folder".
std::string enterFolder(const std::string& folder, const char* what, bool mustBeWritable) {
    const std::string named = std::string("the ") + what + " folder";
    if (folder.empty())
        return "terrain-viewer: cannot create " + named + ": neither XDG_DATA_HOME nor HOME names an absolute folder";
    const int makeError = makeFolders(folder, kDemoFolderMode);
    if (makeError != 0) return "terrain-viewer: cannot create " + named + " '" + folder + "': " + std::strerror(makeError);
    if (mustBeWritable && access(folder.c_str(), W_OK | X_OK) != 0)
        return "terrain-viewer: cannot write into " + named + " '" + folder + "': " + std::strerror(errno);
    if (chdir(folder.c_str()) != 0)
        return "terrain-viewer: cannot enter " + named + " '" + folder + "': " + std::strerror(errno);
    return std::string();
}

}  // namespace

std::string enterDemoFolder(const std::string& folder) { return enterFolder(folder, "demo", false); }

std::string enterOutputFolder(const std::string& folder) { return enterFolder(folder, "output", true); }

bool workingDirectoryWritable() { return access(".", W_OK | X_OK) == 0; }
