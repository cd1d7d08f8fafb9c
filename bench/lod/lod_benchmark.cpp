// Frames per second of the quadtree of chunks beside the single display list, in the same run and
// the same offscreen context (Mesa's surfaceless EGL, no window system; 640 x 480 unless
// --viewport says otherwise), for square heightmaps. The frame is the viewer's, drawn by the
// viewer's own code on a Viewer record: its light and enables, reshape's perspective, the frame's
// look-at, a clear, drawTerrain (the quadtree, its arrays built on demand, morphed, with their
// per-frame figures) or the list, and a read-back of one pixel to wait for the picture. Views
// stand still once the frames ask for no more nodes; the flight moves at the arrow keys' default
// speed (one unit a frame at 60 frames a second) and never waits for a build. The largest vertex
// jump is how far, in pixels, the drawn surface moves at any vertex of two consecutive frames
// when both are projected with the later frame's camera: what the levels' changes move.
// Also times building the tree and the first frame and, with --memory, the peak resident memory
// of the quadtree path alone.
//
// The maps: the default data's smooth mountains; a rough map made as an outside tool makes one
// (midpoint displacement with a random offset at every sample, 8-bit grey); mirrored copies of
// the default heightmap (alternately flipped so that neighbours meet, the middle one the default
// map itself, where the start eye looks). Up to 8192 a map goes through an 8-bit TGA and the
// loader; beyond, it is made in memory at 16-bit grey precision.
// Each frame's error bound is the viewer's: chosen under the default triangle budget, or as the
// options say. The single list runs up to 4096.
//
//   lod-benchmark [--sizes 1024,2048,4096] [--seconds S] [--no-single-list] [--maps mountains,rough,mirrored]
//                 [--map-file FILE] [--triangle-budget N | --max-pixel-error P] [--viewport WxH]
// (--map-file adds a square heightmap made by another tool, such as ImageMagick's
//  `convert -size 4096x4096 plasma:fractal -colorspace gray -depth 8 FILE.png`.)
//   lod-benchmark --memory SIDE [--colours] [--maps NAME]   (a 32-bit map: colours as well as heights)
//   lod-benchmark --picture FILE.ppm [--sizes SIDE]   (the levels tinted, the whole map from above)
//   lod-benchmark --write-map FILE.tga [--maps NAME] [--sizes SIDE]   (the map for the viewer, up to 8192)
#include "app/frame.h"
#include "app/viewer.h"
#include "image/tga_writer.h"
#include "make-default-data/noise.h"
#include "support/drawn_surface.h"
#include "support/offscreen_framebuffer.h"
#include "support/offscreen_gl.h"
#include "parallel/worker_pool.h"
#include "terrain/chunk_cache.h"
#include "terrain/chunked_terrain.h"
#include "terrain/chunked_terrain_gl.h"
#include "terrain/error_bound.h"
#include "terrain/height_field.h"
#include "terrain/heightmap_file.h"
#include "terrain/normals.h"
#include "terrain/terrain_light.h"
#include "terrain/terrain_list.h"
#include "terrain/terrain_mesh.h"
#include "texgen/synthesis.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <atomic>
#include <fstream>
#include <memory>
#include <thread>
#include <unordered_map>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

int gFrameWidth = 640;    // the viewport, --viewport
int gFrameHeight = 480;
std::string gDefaultMapPath;   // the default heightmap, beside the benchmark's build

using Clock = std::chrono::steady_clock;
double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

long statusKilobytes(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const size_t length = std::strlen(key);
    while (std::getline(status, line)) {
        if (line.compare(0, length, key) == 0) return std::atol(line.c_str() + length);
    }
    return 0;
}

// ---- The heightmap: the default data's fractal noise, 8-bit grey as a heightmap file holds it --

// Octaves of gradient noise from a lattice of half the side down to one of 4 samples, each
// octave 2^-0.8 of the one before (amplitude growing as the lattice's period^0.8).
double mountains(int side, int column, int row) {
    int octaves = 0;
    for (int period = side / 2; period >= 4; period /= 2) ++octaves;
    return defaultdata::fractalNoise(double(column), double(row), double(side / 2), std::max(octaves, 1),
                                     std::pow(2.0, -0.8), 7u, 0);
}

// The rough map: diamond-square midpoint displacement on the smallest 2^n + 1 grid that holds the
// side, every new sample offset by a uniform random amount whose range is 1 / (2 d) at the d-th
// halving of the step, as a plasma fractal attenuates it: slowly, so that neighbouring samples
// still differ by a few per cent of the whole range (rough at every scale). Returns the whole grid, points x points samples, for cropping.
std::vector<double> roughGrid(int side, int& points) {
    int grid = 2;
    while (grid + 1 < side) grid *= 2;
    points = grid + 1;
    std::vector<double> height(size_t(points) * size_t(points), 0.0);
    auto at = [&](int column, int row) -> double& { return height[size_t(row) * size_t(points) + size_t(column)]; };
    uint32_t state = 12345u;
    auto offset = [&](double range) {   // uniform in [-range, range]: a 32-bit xorshift
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return (double(state) / 4294967295.0 * 2.0 - 1.0) * range;
    };
    int depth = 1;
    for (int step = grid; step > 1; step /= 2, ++depth) {
        const double range = 0.5 / depth;
        const int half = step / 2;
        for (int row = half; row < points; row += step) {       // squares' centres
            for (int column = half; column < points; column += step) {
                at(column, row) = (at(column - half, row - half) + at(column + half, row - half) +
                                   at(column - half, row + half) + at(column + half, row + half)) / 4.0 + offset(range);
            }
        }
        for (int row = 0; row < points; row += half) {          // diamonds' centres
            for (int column = (row / half) % 2 == 0 ? half : 0; column < points; column += step) {
                double sum = 0.0;
                int count = 0;
                if (column >= half) { sum += at(column - half, row); ++count; }
                if (column + half < points) { sum += at(column + half, row); ++count; }
                if (row >= half) { sum += at(column, row - half); ++count; }
                if (row + half < points) { sum += at(column, row + half); ++count; }
                at(column, row) = sum / count + offset(range);
            }
        }
    }
    return height;
}

// The rough map cropped to the side.
std::vector<double> roughHeights(int side) {
    int points = 0;
    const std::vector<double> grid = roughGrid(side, points);
    std::vector<double> cropped(size_t(side) * size_t(side));
    for (int row = 0; row < side; ++row) {
        for (int column = 0; column < side; ++column) {
            cropped[size_t(row) * size_t(side) + size_t(column)] = grid[size_t(row) * size_t(points) + size_t(column)];
        }
    }
    return cropped;
}

// The mirrored map's 8-bit samples: copies of the default heightmap (side x side samples), every
// other one flipped across each axis so that neighbours meet along their common edge, placed so
// that the copy around the map's centre is the default map itself, unflipped.
bool mirroredSamples(int side, std::vector<uint8_t>& samples) {
    HeightField source;
    if (loadHeightmap(gDefaultMapPath.c_str(), source) != HeightmapStatus::Ok) {
        std::fprintf(stderr, "cannot load the default heightmap '%s'\n", gDefaultMapPath.c_str());
        return false;
    }
    // Copies are indexed in the source's samples.
    const int copy = source.width;
    if (source.depth != copy) return false;
    auto fold = [copy](int offset) {   // offset from the middle copy's first sample
        const int index = offset >= 0 ? offset / copy : -((-offset + copy - 1) / copy);
        const int within = offset - index * copy;
        return index % 2 == 0 ? within : copy - 1 - within;
    };
    const int first = side / 2 - copy / 2;
    samples.resize(size_t(side) * size_t(side));
    for (int row = 0; row < side; ++row) {
        const int sourceRow = fold(row - first);
        for (int column = 0; column < side; ++column) {
            const float h = source.heights[size_t(sourceRow) * size_t(copy) + size_t(fold(column - first))];
            // The loader gives each byte b as b / 255: back to the byte.
            samples[size_t(row) * size_t(side) + size_t(column)] = uint8_t(std::lround(std::clamp(h, 0.0f, 1.0f) * 255.0f));
        }
    }
    return true;
}

// Writes an uncompressed TGA of the named map with the project's writer: 8-bit grey (image type
// 3), or with colours 32-bit (type 2: the colour, then the height in the alpha byte).
bool writeMap(const std::string& path, const std::string& name, int side, bool colours) {
    const size_t bytes = colours ? 4 : 1;
    std::vector<uint8_t> heights;
    if (name == "mirrored") {
        if (!mirroredSamples(side, heights)) return false;
    } else {
        const bool rough = name == "rough";
        const std::vector<double> roughness = rough ? roughHeights(side) : std::vector<double>();
        auto sample = [&](int column, int row) {
            return rough ? roughness[size_t(row) * size_t(side) + size_t(column)] : mountains(side, column, row);
        };
        double lowHigh[2] = {1e300, -1e300};
        // The range from a sparse grid first, then the bytes.
        for (int row = 0; row < side; row += 7) {
            for (int column = 0; column < side; column += 7) {
                const double h = sample(column, row);
                lowHigh[0] = std::min(lowHigh[0], h);
                lowHigh[1] = std::max(lowHigh[1], h);
            }
        }
        heights.resize(size_t(side) * size_t(side));
        for (int row = 0; row < side; ++row) {
            for (int column = 0; column < side; ++column) {
                const double t = (sample(column, row) - lowHigh[0]) / (lowHigh[1] - lowHigh[0]);
                heights[size_t(row) * size_t(side) + size_t(column)] = uint8_t(std::clamp(t * 255.0 + 0.5, 0.0, 255.0));
            }
        }
    }
    std::vector<uint8_t> pixels(size_t(side) * size_t(side) * bytes);   // bottom row first, as the writer takes them
    for (size_t k = 0; k < heights.size(); ++k) {
        uint8_t* pixel = &pixels[k * bytes];
        const uint8_t height = heights[k];
        pixel[bytes - 1] = height;
        if (colours) {
            pixel[0] = uint8_t(60 + height / 2);
            pixel[1] = uint8_t(200 - height / 2);
            pixel[2] = uint8_t(80 + height / 4);
        }
    }
    return writeTga(path.c_str(), side, side, int(8 * bytes), std::move(pixels)) == TgaWriteStatus::Ok;
}

// A map too large for the loaders, made in memory: heights at 16-bit grey precision, rows shared
// out over the worker pool.
bool makeLargeField(HeightField& field, const std::string& name, int side) {
    std::vector<uint8_t> mirrored;
    if (name == "mirrored" && !mirroredSamples(side, mirrored)) return false;
    if (name != "mirrored" && name != "mountains" && name != "rough") return false;
    field = HeightField();
    field.width = side;
    field.depth = side;
    field.heights.resize(size_t(side) * size_t(side));
    if (name == "rough") {
        // The rough grid read in place (no cropped copy), quantised to 65536 steps of its range.
        int points = 0;
        const std::vector<double> grid = roughGrid(side, points);
        auto sample = [&](int column, int row) { return grid[size_t(row) * size_t(points) + size_t(column)]; };
        double low = 1e300, high = -1e300;
        for (int row = 0; row < side; ++row) {
            for (int column = 0; column < side; ++column) {
                low = std::min(low, sample(column, row));
                high = std::max(high, sample(column, row));
            }
        }
        for (int row = 0; row < side; ++row) {
            for (int column = 0; column < side; ++column) {
                field.heights[size_t(row) * size_t(side) + size_t(column)] =
                    float(std::round((sample(column, row) - low) / (high - low) * 65535.0));
            }
        }
        scaleHeightField(field, 0.0f, 40.0f);
        return true;
    }
    std::atomic<int> nextRow{0};
    WorkerPool::shared().run(std::max(1u, std::thread::hardware_concurrency()), [&](unsigned) {
        for (int row = nextRow++; row < side; row = nextRow++) {
            for (int column = 0; column < side; ++column) {
                const size_t k = size_t(row) * size_t(side) + size_t(column);
                // Mountains' noise lies within about -1..1: quantised to 65536 steps over -1.2..1.2.
                field.heights[k] = name == "mirrored" ? float(mirrored[k]) * 257.0f
                                                      : float(std::round(std::clamp((mountains(side, column, row) + 1.2) / 2.4, 0.0, 1.0) * 65535.0));
            }
        }
    });
    scaleHeightField(field, 0.0f, 40.0f);
    return true;
}

// The map as the viewer gets it: loaded and rescaled to 0..40 (which prints its line); no
// normals, which the viewer makes per node for a named map.
bool loadNamedField(HeightField& field, const std::string& name, int side, bool colours = false) {
    if (side > 8192) return makeLargeField(field, name, side);
    char path[] = "/tmp/lod-benchmark-XXXXXX";
    const int descriptor = mkstemp(path);
    if (descriptor < 0) return false;
    close(descriptor);
    const bool ok = writeMap(path, name, side, colours) && loadHeightmap(path, field) == HeightmapStatus::Ok;
    std::remove(path);
    if (ok) scaleHeightField(field, 0.0f, 40.0f);
    return ok;
}

// A map made by another tool, loaded and rescaled as the viewer does a named heightmap.
bool loadFileField(HeightField& field, const std::string& path) {
    if (loadHeightmap(path.c_str(), field) != HeightmapStatus::Ok) return false;
    scaleHeightField(field, 0.0f, 40.0f);
    return true;
}

// ---- GL: a 640 x 480 framebuffer, a texture, the viewer's scene state --------------------------

// A 1024 x 1024 texture standing in for the synthesised one (the same size and filtering): light
// grey noise, so that the tinted picture shows the tints.
GLuint makeTexture() {
    std::vector<uint8_t> texels(size_t(kTerrainTextureSize) * kTerrainTextureSize * 3);
    for (int i = 0; i < kTerrainTextureSize; ++i) {
        for (int j = 0; j < kTerrainTextureSize; ++j) {
            const uint32_t h = defaultdata::hashLattice(j, i, 99);
            uint8_t* texel = &texels[(size_t(i) * kTerrainTextureSize + size_t(j)) * 3];
            const uint8_t grey = uint8_t(190 + (h & 63));
            texel[0] = grey;
            texel[1] = grey;
            texel[2] = grey;
        }
    }
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, kTerrainTextureSize, kTerrainTextureSize, 0, GL_RGB, GL_UNSIGNED_BYTE,
                 texels.data());
    return texture;
}

void setUpScene() {
    glViewport(0, 0, gFrameWidth, gFrameHeight);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_CULL_FACE);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    setUpTerrainLight();   // the viewer's light, under the identity as the viewer sets it
}

// ---- Views and frames ----------------------------------------------------------------------

struct View {
    const char* name;
    double eye[3];
    double direction[3];
};

// The start-up eye (the camera's x and z, 1.75 above the ground at (0, 0)) looking along -z;
// half the side above it looking down at the camera's steepest pitch, 1.57 radians; and, the
// hardest case, low over the middle of the south edge looking across the whole map.
std::vector<View> viewsFor(const HeightField& field) {
    const double ground = terrainHeightAt(field, 0, 0) + 1.75;
    const double down = 1.57, across = 0.1;
    return {{"centre, default direction", {0.0, ground, 5.0}, {0.0, 0.0, -1.0}},
            {"above, looking down", {0.0, 40.0 + field.width / 2.0, 5.0}, {0.0, -std::sin(down), -std::cos(down)}},
            {"south edge, across the map", {0.0, 60.0, field.depth / 2.0 - 2.0}, {0.0, -std::sin(across), -std::cos(across)}}};
}

// For the picture: over the south edge, looking down across the map.
View overviewFor(const HeightField& field) {
    const double pitch = 0.4;
    return {"overview", {0.0, 200.0, field.depth / 2.0 + 50.0}, {0.0, -std::sin(pitch), -std::cos(pitch)}};
}

// The camera as a drag leaves it: the eye, and the view direction the frame's look-at follows.
void placeCamera(Camera& camera, const View& view) {
    camera.eyeX = float(view.eye[0]);
    camera.eyeY = float(view.eye[1]);
    camera.eyeZ = float(view.eye[2]);
    camera.dirX = float(view.direction[0]);
    camera.dirY = float(view.direction[1]);
    camera.dirZ = float(view.direction[2]);
}

// display's first drawing steps: the view, the clear, white. Returns the view.
ViewParameters beginFrame(const Camera& camera, float aspectRatio, double farPlane) {
    const ViewParameters view = frameView(camera, aspectRatio, farPlane);
    loadFrameView(view);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glColor3f(1, 1, 1);
    return view;
}

void endFrame() {
    GLubyte pixel[4];
    glReadPixels(gFrameWidth / 2, gFrameHeight / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
}

struct Rate {
    double framesPerSecond = 0;
    int64_t triangles = 0;
    int chunks = 0;
    int drawCalls = 0;
    double bound = 0.0;
    double jump = 0.0;   // pixels, the largest vertex jump between consecutive frames
};

// Frames for at least the given time (and at least 3), after one frame of warm-up.
template <typename Frame>
Rate measure(double seconds, Frame frame) {
    frame();
    int frames = 0;
    const Clock::time_point start = Clock::now();
    Rate rate;
    while (frames < 3 || secondsSince(start) < seconds) {
        rate = frame();
        ++frames;
    }
    rate.framesPerSecond = frames / secondsSince(start);
    return rate;
}

struct Options {
    std::vector<int> sizes = {1024, 2048, 4096};
    double seconds = 3.0;
    bool singleList = true;
    int memorySide = 0;
    bool colours = false;
    std::string picture;
    std::string mapFile;
    std::vector<std::string> maps = {"mountains", "rough"};
    ErrorBoundSettings errorBound;
    int flightFrames = 300;
};

bool parseOptions(int argc, char** argv, Options& options) {
    for (int k = 1; k < argc; ++k) {
        const std::string option = argv[k];
        const bool hasValue = k + 1 < argc;
        if (option == "--sizes" && hasValue) {
            options.sizes.clear();
            std::string list = argv[++k];
            for (size_t at = 0; at <= list.size();) {
                const size_t comma = std::min(list.find(',', at), list.size());
                options.sizes.push_back(std::atoi(list.substr(at, comma - at).c_str()));
                at = comma + 1;
            }
        } else if (option == "--seconds" && hasValue) {
            options.seconds = std::atof(argv[++k]);
        } else if (option == "--no-single-list") {
            options.singleList = false;
        } else if (option == "--memory" && hasValue) {
            options.memorySide = std::atoi(argv[++k]);
        } else if (option == "--colours") {
            options.colours = true;
        } else if (option == "--picture" && hasValue) {
            options.picture = argv[++k];
        } else if (option == "--maps" && hasValue) {
            options.maps.clear();
            std::string list = argv[++k];
            for (size_t at = 0; at <= list.size();) {
                const size_t comma = std::min(list.find(',', at), list.size());
                options.maps.push_back(list.substr(at, comma - at));
                at = comma + 1;
            }
        } else if (option == "--map-file" && hasValue) {
            options.maps.push_back(std::string("file:") + argv[++k]);
        } else if (option == "--triangle-budget" && hasValue) {
            options.errorBound.triangleBudget = std::atoll(argv[++k]);
        } else if (option == "--max-pixel-error" && hasValue) {
            options.errorBound.fixedBound = std::atof(argv[++k]);
        } else if (option == "--viewport" && hasValue) {
            if (std::sscanf(argv[++k], "%dx%d", &gFrameWidth, &gFrameHeight) != 2) return false;
        } else if (option == "--flight-frames" && hasValue) {
            options.flightFrames = std::atoi(argv[++k]);
        } else if (option == "--write-map" && hasValue) {
            options.mapFile = argv[++k];
        } else {
            return false;
        }
    }
    for (int side : options.sizes) {
        if (side < 2 || side > 16384) return false;
    }
    for (const std::string& map : options.maps) {
        if (map != "mountains" && map != "rough" && map != "mirrored" && map.rfind("file:", 0) != 0) return false;
    }
    if (gFrameWidth < 16 || gFrameHeight < 16 || gFrameWidth > 8192 || gFrameHeight > 8192) return false;
    return options.memorySide == 0 || (options.memorySide >= 2 && options.memorySide <= 16384);
}

// The viewer with the map as a named heightmap: its quadtree and kept levels built, and
// reshape's perspective (whose far plane reaches the whole map) set for the frame.
bool setUpViewer(Viewer& viewer, bool tintLevels, const ErrorBoundSettings& errorBound = ErrorBoundSettings()) {
    if (useChunkedTerrain(viewer, tintLevels, errorBound) != ChunkedTerrainStatus::Ok) return false;
    reshape(viewer, gFrameWidth, gFrameHeight);
    return true;
}

Rate chunkedFrame(Viewer& viewer, const Scene& scene) {
    const ViewParameters view = beginFrame(viewer.camera, viewer.windowSize.aspectRatio, clipPlanes(viewer).farPlane);
    drawTerrain(viewer, scene, view);
    endFrame();
    Rate rate;
    rate.triangles = viewer.chunked.lastFrame.triangles;
    rate.chunks = viewer.chunked.lastFrame.chunks;
    rate.drawCalls = viewer.chunked.lastFrame.drawCalls;
    rate.bound = viewer.chunked.errorBound;
    return rate;
}

// Frames, each after the builds the one before asked for, until a frame asks for none: the
// view as it stands once everything it needs is built.
void settle(Viewer& viewer, const Scene& scene) {
    for (int frame = 0; frame < 64; ++frame) {
        chunkedFrame(viewer, scene);
        if (viewer.chunked.lastSelection.wanted.empty()) return;
        viewer.chunked.cache->waitForBuilds();
    }
}

// ---- The largest vertex jump between two frames -------------------------------------------

DrawnSurface recordSurface(const Viewer& viewer, const ViewParameters& view) {
    const ChunkedTerrain& terrain = viewer.chunked.terrain;
    DrawnSurface surface = emptyDrawnSurface(terrain, view);
    for (const ChunkDraw& draw : viewer.chunked.lastSelection.draws) {
        const ChunkIndexPattern& pattern = terrain.patterns[size_t(terrain.nodes[size_t(draw.node)].pattern)];
        std::vector<float> heights;
        for (int k = 0; k < pattern.columns * pattern.rows; ++k)
            heights.push_back(draw.vertices->vertices[size_t(k) * size_t(terrain.floatsPerVertex) + size_t(terrain.positionOffset) + 1]);
        addDrawnNode(terrain, surface, draw.node, std::move(heights));
    }
    return surface;
}

// Low over the middle of the south edge, flying north across the map at the default speed, a
// step of kDefaultFlySpeed / 60 units each frame, the frames never waiting for a build: the
// frames per second, the figures of the last frame and the largest vertex jump of any two
// consecutive frames.
Rate flyAcross(Viewer& viewer, const Scene& scene, int frames) {
    const HeightField& field = viewer.heightField;
    const double pitch = 0.1;
    View view{"flight", {0.0, 60.0, field.depth / 2.0 - 2.0}, {0.0, -std::sin(pitch), -std::cos(pitch)}};
    placeCamera(viewer.camera, view);
    settle(viewer, scene);
    DrawnSurface previous = recordSurface(viewer, frameView(viewer.camera, viewer.windowSize.aspectRatio, clipPlanes(viewer).farPlane));
    Rate rate;
    double drawing = 0.0;
    for (int frame = 0; frame < frames; ++frame) {
        viewer.camera.eyeZ -= kDefaultFlySpeed / 60.0f;
        const Clock::time_point start = Clock::now();
        const Rate drawn = chunkedFrame(viewer, scene);
        drawing += secondsSince(start);
        const DrawnSurface current =
            recordSurface(viewer, frameView(viewer.camera, viewer.windowSize.aspectRatio, clipPlanes(viewer).farPlane));
        const double jump = largestJump(viewer.chunked.terrain, previous, current, gFrameWidth, gFrameHeight);
        rate = drawn;
        rate.jump = std::max(rate.jump, jump);
        previous = current;
    }
    rate.jump = std::max(rate.jump, 0.0);
    rate.framesPerSecond = frames / drawing;
    return rate;
}

// Peak memory of the quadtree path alone: load, build, draw every view.
int measureMemory(const Options& options, GLuint texture) {
    const long before = statusKilobytes("VmHWM:");
    auto viewer = std::make_unique<Viewer>();
    const std::string name = options.maps.front().rfind("file:", 0) == 0 ? "mountains" : options.maps.front();
    if (!loadNamedField(viewer->heightField, name, options.memorySide, options.colours)) return 1;
    const long loaded = statusKilobytes("VmHWM:");
    if (!setUpViewer(*viewer, false)) return 1;
    Scene scene;
    scene.terrainTexture = texture;
    for (const View& view : viewsFor(viewer->heightField)) {
        placeCamera(viewer->camera, view);
        settle(*viewer, scene);
        measure(0.5, [&] { return chunkedFrame(*viewer, scene); });
    }
    flyAcross(*viewer, scene, options.flightFrames);
    const HeightField& field = viewer->heightField;
    const double samples = double(field.width) * field.depth;
    const long peak = statusKilobytes("VmHWM:");
    std::printf("%s %d x %d%s: peak resident memory %.1f MiB in all (%.1f bytes per sample); %.1f MiB before the map "
                "(GL context and texture), so %.1f bytes per sample for the map, its tree, its cache and the frames "
                "(the map itself %.1f bytes per sample); cache %.1f MiB at the end\n",
                name.c_str(), field.width, field.depth, field.hasColours() ? " with colours" : "", peak / 1024.0,
                peak * 1024.0 / samples, before / 1024.0, (peak - before) * 1024.0 / samples,
                (loaded - before) * 1024.0 / samples, viewer->chunked.cache->bytes() / 1048576.0);
    return 0;
}

int writePicture(const Options& options, GLuint texture) {
    auto viewer = std::make_unique<Viewer>();
    if (!loadNamedField(viewer->heightField, options.maps.front(), options.sizes.front())) return 1;
    if (!setUpViewer(*viewer, true, options.errorBound)) return 1;
    Scene scene;
    scene.terrainTexture = texture;
    placeCamera(viewer->camera, overviewFor(viewer->heightField));
    settle(*viewer, scene);
    std::vector<uint8_t> pixels(size_t(gFrameWidth) * gFrameHeight * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, gFrameWidth, gFrameHeight, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(options.picture.c_str(), "wb"), &std::fclose);
    if (!file) return 1;
    std::fprintf(file.get(), "P6\n%d %d\n255\n", gFrameWidth, gFrameHeight);
    for (int row = gFrameHeight - 1; row >= 0; --row) {
        std::fwrite(&pixels[size_t(row) * gFrameWidth * 3], 1, size_t(gFrameWidth) * 3, file.get());
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    const std::string program = argv[0];
    gDefaultMapPath = program.substr(0, program.find_last_of('/') + 1) + "heightmap/Four Big Mountains.tga";
    if (!parseOptions(argc, argv, options)) {
        std::fprintf(stderr, "usage: %s [--sizes A,B,...] [--seconds S] [--no-single-list] [--maps mountains,rough,mirrored] "
                             "[--map-file FILE] [--triangle-budget N | --max-pixel-error P] [--viewport WxH] "
                             "[--flight-frames N] [--memory SIDE] [--colours] [--picture FILE.ppm] [--write-map FILE.tga]\n",
                     argv[0]);
        return 2;
    }
    if (!options.mapFile.empty()) {
        if (options.sizes.front() <= 8192 && writeMap(options.mapFile, options.maps.front(), options.sizes.front(), options.colours))
            return 0;
        std::fprintf(stderr, "cannot write %s\n", options.mapFile.c_str());
        return 1;
    }
    test_support::OffscreenGl gl;
    if (!gl.ready() || !bindOffscreenFramebuffer(gFrameWidth, gFrameHeight)) {
        std::fprintf(stderr, "no offscreen GL: %s\n", gl.ready() ? "no framebuffer of that size" : gl.why().c_str());
        return 1;
    }
    std::printf("renderer: %s, %d x %d\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)), gFrameWidth, gFrameHeight);
    setUpScene();
    const GLuint texture = makeTexture();
    if (options.memorySide > 0) return measureMemory(options, texture);
    if (!options.picture.empty()) return writePicture(options, texture);

    if (options.errorBound.fixedBound > 0) {
        std::printf("error bound: fixed at %g pixels\n", options.errorBound.fixedBound);
    } else {
        std::printf("error bound: chosen per frame under a budget of %lld triangles\n",
                    static_cast<long long>(options.errorBound.triangleBudget));
    }
    std::printf("\n| map | side | view | single list: fps | triangles | quadtree: fps | triangles | draw calls | nodes "
                "| bound (px) | largest jump (px) | fps ratio |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|---|---|---|\n");
    std::vector<std::string> builds;
    for (const std::string& mapName : options.maps)
    for (int listedSide : options.sizes) {
        // A map file has its own size: it runs once, its name shown without its folder.
        const bool fromFile = mapName.rfind("file:", 0) == 0;
        if (fromFile && listedSide != options.sizes.front()) continue;
        const std::string map = fromFile ? mapName.substr(mapName.find_last_of("/:") + 1) : mapName;
        auto viewer = std::make_unique<Viewer>();
        HeightField& heightField = viewer->heightField;
        const bool loaded = fromFile ? loadFileField(heightField, mapName.substr(5))
                                     : loadNamedField(heightField, mapName, listedSide);
        if (!loaded || heightField.width != heightField.depth) {
            std::fprintf(stderr, "cannot load %s as a square map\n", mapName.c_str());
            return 1;
        }
        const int side = heightField.width;
        const double samples = double(side) * side;

        Scene scene;
        scene.terrainTexture = texture;
        Clock::time_point start = Clock::now();
        if (!setUpViewer(*viewer, false, options.errorBound)) return 1;
        const double treeSeconds = secondsSince(start);
        start = Clock::now();
        {
            const std::vector<View> views = viewsFor(heightField);
            placeCamera(viewer->camera, views.front());
            chunkedFrame(*viewer, scene);
        }
        const double firstFrameSeconds = secondsSince(start);
        start = Clock::now();
        {
            ChunkedTerrain oneThread;
            buildChunkedTerrain(heightField, 0, 0, 0, oneThread, kChunkQuads, 1);
        }
        const double treeOneThreadSeconds = secondsSince(start);

        // The single list, with the whole field's normals it needs, up to 4096.
        GLuint list = 0;
        double listSeconds = 0;
        const bool singleList = options.singleList && side <= 4096;
        if (singleList) {
            start = Clock::now();
            makeVertexNormals(heightField);
            list = compileTerrainList(heightField, texture, 0, 0, 0).list;
            glFinish();
            listSeconds = secondsSince(start);
            std::vector<Vec3>().swap(heightField.normals);
        }
        char line[400];
        std::snprintf(line, sizeof line,
                      "| %s | %d | %s | %.2f s (%.0f ns per sample) | %.2f s (%.0f ns per sample) | %.3f s |",
                      map.c_str(), side, singleList ? (std::to_string(listSeconds) + " s").c_str() : "-", treeSeconds,
                      treeSeconds * 1e9 / samples, treeOneThreadSeconds, treeOneThreadSeconds * 1e9 / samples,
                      firstFrameSeconds);
        builds.push_back(line);

        // Both paths under the same perspective, the named map's, whose far plane reaches the
        // whole map (the single list at the default scene's 1000 would draw less of it).
        const int64_t listTriangles = int64_t(side - 1) * (2 * int64_t(side) - 2);
        auto row = [&](const char* name, const Rate& single, const Rate& chunked) {
            std::printf("| %s | %d | %s | %s | %s | %.1f | %lld | %d | %d | %.2f | %.2f | %s |\n", map.c_str(), side, name,
                        singleList ? std::to_string(single.framesPerSecond).substr(0, 5).c_str() : "-",
                        singleList ? std::to_string(listTriangles).c_str() : "-", chunked.framesPerSecond,
                        static_cast<long long>(chunked.triangles), chunked.drawCalls, chunked.chunks, chunked.bound,
                        chunked.jump,
                        singleList && single.framesPerSecond > 0
                            ? std::to_string(chunked.framesPerSecond / single.framesPerSecond).substr(0, 6).c_str()
                            : "-");
            std::fflush(stdout);
        };
        for (const View& view : viewsFor(heightField)) {
            placeCamera(viewer->camera, view);
            Rate single;
            if (singleList) {
                single = measure(options.seconds, [&] {
                    beginFrame(viewer->camera, viewer->windowSize.aspectRatio, clipPlanes(*viewer).farPlane);
                    glCallList(list);
                    endFrame();
                    Rate rate;
                    rate.triangles = listTriangles;
                    return rate;
                });
            }
            settle(*viewer, scene);
            const Rate chunked = measure(options.seconds, [&] { return chunkedFrame(*viewer, scene); });
            row(view.name, single, chunked);
        }
        Rate singleFlight;
        if (singleList) {
            // The list's rate does not depend on where the eye is over the map: the across view's.
            placeCamera(viewer->camera, viewsFor(heightField).back());
            singleFlight = measure(options.seconds, [&] {
                beginFrame(viewer->camera, viewer->windowSize.aspectRatio, clipPlanes(*viewer).farPlane);
                glCallList(list);
                endFrame();
                return Rate();
            });
        }
        row("flight across the map", singleFlight, flyAcross(*viewer, scene, options.flightFrames));
        if (list != 0) glDeleteLists(list, 1);
    }
    std::printf("\n| map | side | single list: normals, build and compile | tree and kept levels (all threads) | tree (1 thread) "
                "| first frame |\n");
    std::printf("|---|---|---|---|---|---|\n");
    for (const std::string& line : builds) std::printf("%s\n", line.c_str());
    return 0;
}
