// Scene set-up (GL state, texture, terrain list, eye height, light, water).
#include "app/viewer.h"

#include "app/display_switch.h"
#include "app/memory_budget.h"
#include "app/out_of_memory.h"
#include "app/test_hooks.h"
#include "terrain/terrain_light.h"
#include "terrain/terrain_list.h"
#include "terrain/terrain_mesh.h"
#include "texgen/texture_generation.h"
#include "timing/startup_times.h"
#include "water/water_gl.h"

#include <GL/freeglut.h>

#include <cstdio>
#include <cstdlib>
#include <new>
#include <optional>
#include <string>
#include <utility>

void initScene(Viewer& viewer) {
    // What the set-up is making at each moment, for the line when its memory runs out.
    const char* making = "the scene";
    try {
        // Back faces culled; front faces counter-clockwise (the initial setting).
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_TEXTURE_2D);
        glEnable(GL_CULL_FACE);

        Scene& scene = viewer.scenes.startScene(glutGetWindow());
        // The texture's tiles, image and "img.raw" are made on a thread of their own while this
        // one compiles the terrain list, which binds the texture by name; the upload follows. The
        // list's line is printed last, so the console reads as if one came after the other.
        making = "the terrain texture";
        TerrainTextureJob texture(viewer.heightField, viewer.textureSampling, viewer.textureImage,
                                  viewer.settings.texturesFolder);
        scene.terrainTexture = texture.name();
        int triangleCounter = 0;
        if (viewer.chunked.active) {
            // The chunks were built once, outside any context; this context only needs its
            // texture. The line reports the figure the single list would have printed.
            triangleCounter = viewer.chunked.terrain.singleListTriangleCounter;
        } else {
            making = "the terrain display list";
            const CompiledTerrainList terrain =
                compileTerrainList(viewer.heightField, scene.terrainTexture, 0.0f, 0.0f, 0.0f);
            markStartupPhase("list");
            scene.terrainList = terrain.list;
            triangleCounter = terrain.triangleCounter;
        }
        making = "the terrain texture";
        texture.finish();
        printTrianglesCreated(triangleCounter);
        if (!viewer.flight.active) viewer.camera.eyeY = terrainHeightAt(viewer.heightField, 0, 0) + kEyeHeight;

        // Under the context's identity model-view matrix: the light stays fixed in eye coordinates.
        // A flight's sun is placed in the world by every frame instead.
        if (viewer.flight.active && !testUsesDefaultLight()) {
            setUpTerrainSunLight();
        } else {
            setUpTerrainLight();
        }

        if (viewer.chunked.active) {
            making = "the texture pages";
            startTexturePages(viewer, scene.window);
        }

        making = "the water";
        initWater(viewer.water, viewer.settings.texturesFolder);
        scene.waterTexture = viewer.water.texture;
        markStartupPhase("water");

        // Only under the end-to-end tests' hook; otherwise the initial black stays.
        if (const std::optional<ClearColour> clear = testClearColour()) {
            glClearColor(clear->red, clear->green, clear->blue, 1.0f);
        }
    } catch (const std::bad_alloc&) {
        exitOutOfMemory(viewer, making);
    }
}

void startTexturePages(Viewer& viewer, int window) {
    ChunkedTerrainState& chunked = viewer.chunked;
    if (!chunked.pageCache) {
        // Once per run: the pages outlive every context. The tiles are the ones the whole-map
        // texture has just read (and reported).
        auto generator = std::make_unique<TerrainTextureGenerator>();
        addViewerLayers(*generator, viewer.settings.texturesFolder, false);
        chunked.pageLayout = texturePageLayout(viewer.heightField.width, viewer.heightField.depth);
        chunked.pageCache = std::make_unique<TexturePageCache>(chunked.pageCacheBytes, chunked.pageLayout.topLevel);
        TexturePageOptions options;
        options.layerHeightLow = viewer.textureSampling.layerHeightLow;
        options.layerHeightHigh = viewer.textureSampling.layerHeightHigh;
        chunked.pageGenerator = std::move(generator);
        chunked.pageMaker =
            std::make_unique<TexturePageMaker>(*chunked.pageGenerator, viewer.heightField, options,
                                               kTexturePageMakerThreads, kTexturePagesInFlight);
    }
    // A window set up again keeps its context: its old page textures are deleted in it. Every
    // other window's textures stay with their own contexts.
    chunked.pageTextures[window].reset();
    chunked.pageTextures[window] = std::make_unique<TexturePageTextures>();
}

void exitOutOfMemory(Viewer& viewer, const char* what) {
    // As for Esc, a full-screen mode is left first so the display gets its video mode back.
    leaveGameModeToQuit(viewer.displayModes);
    const std::string line = outOfMemoryLine(what, viewer.heightField.width, viewer.heightField.depth);
    std::fprintf(stderr, "%s\n", line.c_str());
    std::exit(kExitFailure);
}

ChunkedTerrainStatus useChunkedTerrain(Viewer& viewer, bool tintLevels, const ErrorBoundSettings& errorBoundSettings) {
    ChunkedTerrain terrain;
    const ChunkedTerrainStatus status = buildChunkedTerrain(viewer.heightField, 0.0f, 0.0f, 0.0f, terrain);
    if (status != ChunkedTerrainStatus::Ok) return status;
    std::unique_ptr<ChunkCache> cache;
    try {
        // The cache reads the tree where the viewer keeps it; the field stays in place too.
        viewer.chunked.cache.reset();
        viewer.chunked.terrain = std::move(terrain);
        cache = std::make_unique<ChunkCache>(viewer.chunked.terrain, viewer.chunked.cacheBytes);
    } catch (const std::bad_alloc&) {
        viewer.chunked.terrain = ChunkedTerrain();
        return ChunkedTerrainStatus::OutOfMemory;
    }
    if (!cache->buildKeptLevels()) {
        cache.reset();
        viewer.chunked.terrain = ChunkedTerrain();
        return ChunkedTerrainStatus::OutOfMemory;
    }
    viewer.chunked.cache = std::move(cache);
    viewer.chunked.farPlane = farPlaneForTerrain(viewer.chunked.terrain);
    viewer.chunked.tintLevels = tintLevels;
    viewer.chunked.errorBoundSettings = errorBoundSettings;
    viewer.chunked.active = true;
    return status;
}

void startFlying(Viewer& viewer) {
    const SceneSettings& settings = viewer.settings;
    FlightState& flight = viewer.flight;
    flight.active = true;
    flight.bounds = mapBounds(viewer.heightField, settings.water, viewer.waterPlacement.level);
    flight.towardsSun = towardsSun(settings.sunAzimuth, settings.sunElevation);
    flight.haze = settings.haze;
    Camera& camera = viewer.camera;
    camera.timed = true;
    camera.flySpeed = settings.flySpeed;
    if (testUsesDefaultStartView()) {
        camera.startView = StartView{camera.eyeX, terrainHeightAt(viewer.heightField, 0, 0) + kEyeHeight, camera.eyeZ,
                                     0.0f, 0.0f};
    } else {
        camera.startView = startViewFor(flight.bounds);
    }
    goToView(camera, camera.startView);
}
