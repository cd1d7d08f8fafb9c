// Whole processes on the default data, side by side: terrain-texgen (exec, load, rescale,
// synthesis, file) on one core and on all, and a process that does the same with the texel rule
// written out directly (the tests' literal rendering) on one core. Run in the build folder, where
// the default heightmap and tiles are; skipped without them or without terrain-texgen beside this
// benchmark.
#include "image/raw_texture.h"
#include "terrain/height_field.h"
#include "terrain/heightmap_file.h"
#include "texgen/synthesis.h"
#include "texgen/texture_layers.h"
#include "support/literal_reference.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr const char* kHeightmap = "heightmap/Four Big Mountains.tga";

std::string besideThisProgram(const char* name) {
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return name;
    path[length] = '\0';
    std::string directory(path);
    return directory.substr(0, directory.rfind('/') + 1) + name;
}

// Keeps the calling process (a child) on the first cores of those it may use.
void useCores(int cores) {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return;
    cpu_set_t chosen;
    CPU_ZERO(&chosen);
    int taken = 0;
    for (int cpu = 0; cpu < CPU_SETSIZE && taken < cores; ++cpu) {
        if (!CPU_ISSET(cpu, &allowed)) continue;
        CPU_SET(cpu, &chosen);
        ++taken;
    }
    sched_setaffinity(0, sizeof chosen, &chosen);
}

void quiet() {
    const int devNull = open("/dev/null", O_WRONLY);
    if (devNull >= 0) dup2(devNull, STDOUT_FILENO);
}

// Runs body in a child process on the given number of cores; true when it exits with status 0.
template <typename Body>
bool runProcess(int cores, Body body) {
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        useCores(cores);
        quiet();
        _exit(body());
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Starts program with arguments (null-terminated) on the given number of cores, standard output to
// /dev/null, and waits; true when it exits with status 0. posix_spawn, not fork: forking this
// process (its threads, its memory) would cost more than terrain-texgen's own start.
bool spawnProcess(int cores, const std::string& program, std::vector<char*> arguments) {
    cpu_set_t saved;
    CPU_ZERO(&saved);
    const bool restore = sched_getaffinity(0, sizeof saved, &saved) == 0;
    // The child takes the calling thread's cores.
    useCores(cores);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    arguments.push_back(nullptr);
    std::fflush(nullptr);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, arguments.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (restore) sched_setaffinity(0, sizeof saved, &saved);
    if (spawned != 0) return false;
    int status = 0;
    if (waitpid(child, &status, 0) != child) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool defaultDataPresent() { return access(kHeightmap, R_OK) == 0 && access("textures", R_OK) == 0; }

int allCores() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return 1;
    return CPU_COUNT(&allowed);
}

void BM_TexgenProcess(benchmark::State& state) {
    const std::string program = besideThisProgram("terrain-texgen");
    if (!defaultDataPresent() || access(program.c_str(), X_OK) != 0) {
        state.SkipWithError("needs the default data in the working directory and terrain-texgen beside this program");
        return;
    }
    const int cores = int(state.range(0)) == 0 ? allCores() : int(state.range(0));
    std::string name = "terrain-texgen", heightmap = kHeightmap, output = "texgen-process-benchmark.raw";
    for (auto _ : state) {
        const bool ok = spawnProcess(cores, program, {&name[0], &heightmap[0], &output[0]});
        if (!ok) {
            state.SkipWithError("terrain-texgen failed");
            return;
        }
    }
    std::remove("texgen-process-benchmark.raw");
    state.SetLabel("terrain-texgen, whole process, " + std::to_string(cores) + (cores == 1 ? " core" : " cores"));
}

// Load, rescale, every texel by the literal rule on one thread, the file written: terrain-texgen's
// work done the direct way.
int literalTexgen() {
    HeightField field;
    if (loadHeightmap(kHeightmap, field) != HeightmapStatus::Ok) return 1;
    if (scaleHeightField(field, 0.0f, 40.0f) != HeightFieldStatus::Ok) return 1;
    TerrainTextureGenerator generator;
    addViewerLayers(generator);
    std::vector<uint8_t> image(kTerrainTextureBytes);
    for (int i = 0; i < kTerrainTextureSize; ++i) {
        for (int j = 0; j < kTerrainTextureSize; ++j) {
            const uint32_t colour = literal::texel(generator.layers(), field, 0.0f, 0.0f, i, j, kTextureLightDirection);
            uint8_t* texel = &image[(size_t(i) * kTerrainTextureSize + size_t(j)) * 3];
            texel[0] = uint8_t(colour);
            texel[1] = uint8_t(colour >> 8);
            texel[2] = uint8_t(colour >> 16);
        }
    }
    return writeRawTexture("literal-process-benchmark.raw", image.data(), image.size()).ok() ? 0 : 1;
}

bool sameFileBytes(const char* first, const char* second) {
    std::FILE* a = std::fopen(first, "rb");
    std::FILE* b = std::fopen(second, "rb");
    bool same = a != nullptr && b != nullptr;
    for (int ca = 0, cb = 0; same && ca != EOF;) {
        ca = std::fgetc(a);
        cb = std::fgetc(b);
        same = ca == cb;
    }
    if (a != nullptr) std::fclose(a);
    if (b != nullptr) std::fclose(b);
    return same;
}

void BM_LiteralProcess(benchmark::State& state) {
    const std::string program = besideThisProgram("terrain-texgen");
    if (!defaultDataPresent() || access(program.c_str(), X_OK) != 0) {
        state.SkipWithError("needs the default data in the working directory and terrain-texgen beside this program");
        return;
    }
    for (auto _ : state) {
        if (!runProcess(1, literalTexgen)) {
            state.SkipWithError("the literal rendering failed");
            return;
        }
    }
    // Counts only if terrain-texgen writes the same bytes.
    const bool texgenRan = runProcess(allCores(), [&] {
        execl(program.c_str(), "terrain-texgen", kHeightmap, "texgen-process-benchmark.raw", static_cast<char*>(nullptr));
        return 127;
    });
    const bool same = texgenRan && sameFileBytes("literal-process-benchmark.raw", "texgen-process-benchmark.raw");
    std::remove("literal-process-benchmark.raw");
    std::remove("texgen-process-benchmark.raw");
    if (!same) {
        state.SkipWithError("terrain-texgen and the literal rendering wrote different bytes");
        return;
    }
    state.SetLabel("the rule written out, whole process, 1 core, same bytes as terrain-texgen");
}

BENCHMARK(BM_TexgenProcess)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_LiteralProcess)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
