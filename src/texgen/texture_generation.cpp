// The GL side of the terrain texture: synthesis on the worker threads, then the upload and
// "img.raw"; only the calling thread calls GL.
#include "texgen/texture_generation.h"

#include "image/raw_texture.h"
#include "image/texture_upload.h"
#include "texgen/synthesis.h"
#include "timing/startup_times.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

namespace {

// The console line, then the image (throws std::bad_alloc when it cannot get its memory).
void announceAndSynthesize(const TerrainTextureGenerator& generator, const HeightField& field,
                           const TextureSampling& sampling, TextureBytes& image, unsigned threadCount) {
    std::printf("Creating/Generating texture ... \n");
    std::fflush(stdout);
    SynthesisOptions options;
    options.sampling = sampling;
    options.threadCount = threadCount;
    synthesizeTerrainTexture(image, generator, field, options);
    markStartupPhase("synthesis");
}

// "img.raw", its failure reported in one line on standard error.
void writeImageFile(const TextureBytes& image) {
    const FileWriteResult written = writeRawTexture("img.raw", image.data(), image.size());
    if (!written.ok()) std::fprintf(stderr, "%s\n", cannotWriteMessage("img.raw", written).c_str());
    markStartupPhase("img.raw");
}

void upload(GLuint textureName, const TextureBytes& image) {
    uploadRgbTexture(textureName, kTerrainTextureSize, kTerrainTextureSize, image.data());
    markStartupPhase("upload");
}

}  // namespace

TerrainTextureJob::TerrainTextureJob(const HeightField& field, const TextureSampling& sampling, TextureBytes& image,
                                     const std::string& texturesFolder)
    : image_(image) {
    // The name held before is not deleted: the display list of the earlier set-up binds it.
    glGenTextures(1, &name_);
    glBindTexture(GL_TEXTURE_2D, name_);
    // Everything but GL: the tiles, the line, the image and its file. The generator lives on this
    // work's own stack, so it is gone, tiles and all, before finish returns.
    auto work = [&field, sampling, &image, texturesFolder, started = startupClock()] {
        TerrainTextureGenerator generator;
        addViewerLayers(generator, texturesFolder);
        markStartupPhase("tiles", started);
        // One hardware thread is left to the caller's GL work.
        const unsigned threads = std::max(2u, std::thread::hardware_concurrency()) - 1;
        announceAndSynthesize(generator, field, sampling, image, threads);
        writeImageFile(image);
    };
    try {
        work_ = std::async(std::launch::async, work);
    } catch (const std::system_error&) {
        // No thread to be had: the work runs in finish, on the calling thread.
        work_ = std::async(std::launch::deferred, std::move(work));
    }
}

void TerrainTextureJob::finish() {
    work_.get();
    upload(name_, image_);
}
