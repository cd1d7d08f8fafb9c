// The elevation data module's one dlopen and dlsym.
#include "terrain/elevation_module_loader.h"

#include "image/file_io.h"

#include <dlfcn.h>
#include <sys/stat.h>

namespace {

// Resolves the elevation entry point once and keeps the answer. The first elevationModule call
// runs loadModule, which derives paths from the executable's own, picks a regular file, opens it
// and looks up the symbol. A failing step returns a null read with a reason, and later calls get
// that same result without a retry.
bool isFile(const std::string& path) {
    struct stat status;
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

ElevationModule loadModule() {
    ElevationModule module;
    const std::vector<std::string> candidates = elevationModuleCandidates(executablePath());
    if (candidates.empty()) {
        module.failure = "the running program's folder is unknown";
        return module;
    }
    std::string path = candidates.back();
    for (const std::string& candidate : candidates) {
        if (isFile(candidate)) {
            path = candidate;
            break;
        }
    }
    // Each candidate contains a slash, so dlopen takes it as a path and does not search the
    // library directories.
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* error = dlerror();
        module.failure = error != nullptr ? error : path + ": cannot be loaded";
        return module;
    }
    // Kept loaded: the module's GDAL state lives as long as the process.
    void* symbol = dlsym(library, kElevationEntryPointName);
    if (symbol == nullptr) {
        // dlerror clears its message when read and may return null, hence one call kept in a
        // variable.
        const char* error = dlerror();
        module.failure = error != nullptr ? error : path + ": no entry point";
        return module;
    }
    module.read = reinterpret_cast<ElevationEntryPoint>(symbol);
    return module;
}

}  // namespace

std::vector<std::string> elevationModuleCandidates(const std::string& executablePath) {
    const size_t slash = executablePath.rfind('/');
    if (slash == std::string::npos) return {};
    // The folder keeps its slash, so an executable at the root gives "/" and not "".
    const std::string folder = executablePath.substr(0, slash + 1);
    // For /opt/bin/app: /opt/bin/ plus the file name, then /opt/bin/../lib/heightmapped-terrain/
    // plus it.
    return {folder + kElevationModuleFileName, folder + kInstalledElevationModuleFolder + kElevationModuleFileName};
}

const ElevationModule& elevationModule() {
    static const ElevationModule module = loadModule();
    return module;
}
