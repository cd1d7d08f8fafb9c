// From the command line's options to the run's scene settings.
#include "app/scene_settings.h"

// Copies parsed options into a SceneSettings whose member initialisers stand for whatever a source
// does not set. The source is read first because it decides both the textures folder and which
// other options count. Both overloads share that order, so the viewer and terrain-texgen agree on
// a named heightmap's path, range and exaggeration.
SceneSettings sceneSettingsFor(const ViewerOptions& options, const std::string& executablePath,
                               const PathExists& exists) {
    SceneSettings settings;
    settings.source = options.source();
    settings.texturesFolder = texturesFolder(settings.source, executablePath, exists);
    settings.windowGeometry = options.geometry;
    switch (settings.source) {
    // The initialisers already name the default heightmap, the range 0..40 and fitToMap false, so
    // there is nothing to copy.
    case SceneSource::DefaultScene:
        break;
    case SceneSource::Demo:
        settings.heightmapPath = demoHeightmapPath(executablePath, exists);
        break;
    case SceneSource::NamedHeightmap:
        settings.heightmapPath = options.heightmapPath;
        settings.heightLow = options.heightLow;
        settings.heightHigh = options.heightHigh;
        settings.fitToMap = true;
        settings.water = options.water;
        settings.waterLevel = options.waterLevel;
        settings.exaggeration = options.exaggeration;
        settings.heightRangeGiven = options.heightRangeGiven;
        settings.waterLevelGiven = options.waterLevelGiven;
        settings.flySpeed = options.flySpeed;
        settings.sunAzimuth = options.sunAzimuth;
        settings.sunElevation = options.sunElevation;
        settings.haze = options.haze;
        break;
    }
    return settings;
}

SceneSettings sceneSettingsFor(const TexgenOptions& options, const std::string& executablePath,
                               const PathExists& exists) {
    SceneSettings settings;
    settings.source = options.source();
    settings.texturesFolder = texturesFolder(settings.source, executablePath, exists);
    // Any other source keeps the initialisers' path and range. Water, flight and light fields are
    // not set in this overload even for a named heightmap, so they keep their defaults too.
    if (settings.source == SceneSource::NamedHeightmap) {
        settings.heightmapPath = options.heightmapPath;
        settings.heightLow = options.heightLow;
        settings.heightHigh = options.heightHigh;
        settings.fitToMap = true;
        settings.exaggeration = options.exaggeration;
        settings.heightRangeGiven = options.heightRangeGiven;
    }
    return settings;
}
