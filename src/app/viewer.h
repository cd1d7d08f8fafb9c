// The viewer's whole state in one record of records, and its scene set-up. The process's single
// Viewer lives in runViewer's frame; the GLUT callbacks reach it through the user data they are
// registered with, and everything else takes it as a parameter.
#pragma once

#include "app/camera.h"
#include "app/display_modes.h"
#include "app/flight.h"
#include "app/frame_phases.h"
#include "app/frame_logic.h"
#include "app/scene.h"
#include "app/scene_settings.h"
#include "app/terrain_pages.h"
#include "app/window_focus.h"
#include "terrain/chunk_cache.h"
#include "terrain/chunked_terrain.h"
#include "terrain/chunked_terrain_gl.h"
#include "terrain/error_bound.h"
#include "terrain/height_field.h"
#include "texgen/synthesis.h"
#include "texgen/texture_layers.h"
#include "texgen/texture_page_cache.h"
#include "texgen/texture_page_maker.h"
#include "texgen/texture_pages_gl.h"
#include "water/water.h"

#include <cstddef>
#include <map>
#include <memory>

// How a named heightmap's terrain is drawn: a quadtree of chunks with levels of detail
// (chunked_terrain.h) over the loaded and rescaled field, whose vertex arrays are made as the
// view needs them (chunk_cache.h). The arrays live outside any rendering context, so a
// full-screen window draws them with nothing but a texture of its own. Inactive for the default
// scene and the demo, which draw the single display list.
struct ChunkedTerrainState {
    bool active = false;       // set once the chunks are built: frames draw them, not the list
    bool tintLevels = false;   // --lod-tint: each chunk in the colour of its level
    ChunkedTerrain terrain;
    std::unique_ptr<ChunkCache> cache;   // the nodes' arrays; written by the frame
    size_t cacheBytes = kDefaultChunkCacheBytes;   // the cache's limit, read by useChunkedTerrain
    double farPlane = 1000.0;  // world units; reaches the whole map from any point of it
    ErrorBoundSettings errorBoundSettings;   // --max-pixel-error, --triangle-budget
    double errorBound = 0.0;   // pixels: the latest frame's bound (written by the frame), 0 before it
    // What the latest frame drew of the terrain, for benchmarks and tests; not shown on screen.
    ChunkDrawStatistics lastFrame;
    // The nodes the latest frame drew and their arrays as drawn (morphed), valid until the next
    // frame; for benchmarks and tests.
    ChunkSelection lastSelection;

    // The texture pages the nodes are drawn with (texture_pages.h): made on threads of their own
    // as the frames ask for them, held in a cache of pageCacheBytes outside any context, and
    // uploaded in each window's context as that window draws them. A node whose page is not
    // made yet draws with its nearest made ancestor, or the whole-map texture.
    size_t pageCacheBytes = kDefaultTextureCacheBytes;   // --texture-cache, read by the first scene set-up
    TexturePageLayout pageLayout;
    std::unique_ptr<TerrainTextureGenerator> pageGenerator;
    std::unique_ptr<TexturePageCache> pageCache;
    std::unique_ptr<TexturePageMaker> pageMaker;
    std::map<int, std::unique_ptr<TexturePageTextures>> pageTextures;   // by window
    int pageWindow = 0;                  // the window that drew pages last
    PageDrawCounts lastFramePages;       // what the latest frame's nodes were drawn with
    // The page lines' figures (test_hooks.h): the frame's phases, and whether it drew with pages.
    FramePhaseClock phaseClock;
    bool pageLineDue = false;
};

// Flying over a named heightmap: the frame's clip planes follow the eye, the sun stays put in the
// world, the haze. Inactive for the default scene and the demo.
struct FlightState {
    bool active = false;
    MapBounds bounds;     // everything drawn, for the clip planes
    Vec3 towardsSun;      // unit vector, world frame
    bool haze = false;    // --haze: linear fog to the clear colour, reaching it at the map's farthest corner
};

// Each member has one writer:
//  - settings, heightField, textureSampling, waterPlacement, chunked: the process entry, before
//    the first scene set-up (Esc releases the height field); flight too, by startFlying; chunked's
//    errorBound, cache, lastFrame and lastSelection: the frame;
//  - camera: the input callbacks (speeds, drag, mode, a flight's keys), the frame (motion), each
//    scene set-up of the default scene and the demo (the eye height) and startFlying (a named
//    map's start view);
//  - windowSize: reshape;
//  - frameRate: the frame;
//  - displayModes: the key callbacks and the idle step, through its own members;
//  - water, scenes, textureImage: the scene set-up, and the frame for the water's ripples.
struct Viewer {
    // What the run shows and where its files are, set by the process entry before the heightmap
    // is loaded; with no argument the default scene's.
    SceneSettings settings;
    HeightField heightField;   // loaded and rescaled (0..40 by default) once, before the first scene set-up
    // Where the texture samples the field and where the water lies: the default scene's own for
    // it, fitted to the map for a named heightmap; set with the field.
    TextureSampling textureSampling;
    WaterPlacement waterPlacement;
    Camera camera;
    WindowSize windowSize;
    FrameRate frameRate;
    DisplayModes displayModes;

    // The one water sheet: its ripples run on whichever window draws, and every scene set-up
    // starts them over; its texture name is the drawn scene's.
    WaterSurface water;

    SceneTable scenes;   // one scene per window, each made in that window's context

    // The synthesised texture's bytes, kept from one scene set-up to the next so that each
    // full-screen entry refills the same pages instead of mapping new ones.
    TextureBytes textureImage;

    ChunkedTerrainState chunked;   // a named heightmap's terrain; written by useChunkedTerrain
    FlightState flight;            // written by startFlying
};

// Sets up a new scene for the current window in its rendering context: GL enables, terrain
// texture, terrain list (for chunks, only the line the list would print), eye height at the
// ground of world (0, 0) (not for a flight, whose eye stays where it is), light, water. When any of it cannot get its memory, ends the process
// as exitOutOfMemory does.
void initScene(Viewer& viewer);

// For a named heightmap's scene set-up, in the window's context (current): the texture pages'
// cache and maker the first time (--texture-cache bytes, the tiles of
// viewer.settings.texturesFolder), and the window's own page textures, replacing those of an
// earlier set-up of the same window.
void startTexturePages(Viewer& viewer, int window);

// Leaves any game mode, prints outOfMemoryLine(what, the field's width and depth) on standard
// error and ends the process with kExitFailure (255).
[[noreturn]] void exitOutOfMemory(Viewer& viewer, const char* what);

// For a named heightmap, once it is loaded and rescaled: builds the quadtree over
// viewer.heightField, its top levels' arrays and a cache of viewer.chunked.cacheBytes for the rest,
// and makes every scene set-up and frame from then on use them instead of the single list, with
// the levels tinted when tintLevels is set and each frame's error bound chosen as errorBoundSettings
// says. Returns buildChunkedTerrain's status; on failure
// (ChunkedTerrainStatus::OutOfMemory for a map too large for the memory) the viewer is unchanged.
ChunkedTerrainStatus useChunkedTerrain(Viewer& viewer, bool tintLevels,
                                       const ErrorBoundSettings& errorBoundSettings = ErrorBoundSettings());

// For a named heightmap, once it is loaded: the camera moves by time at the settings' speed from
// the map's start view (the default scene's eye under the test hook, test_hooks.h), the frame
// keeps the whole map within its clip planes, and the sun and haze are the settings'.
void startFlying(Viewer& viewer);
