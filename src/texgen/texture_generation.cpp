// The GL side of the terrain texture: synthesis on the worker threads, then the upload and
// "img.raw" on the calling thread, which is the only one that calls GL.
#include "texgen/texture_generation.h"

#include "image/raw_texture.h"
#include "image/texture_upload.h"
#include "texgen/synthesis.h"

#include <cstdio>
#include <new>
#include <string>

void generate(const TerrainTextureGenerator& generator, GLuint textureName, const HeightField& field,
              float originX, float originY) {
    TextureSampling sampling;
    sampling.originX = originX;
    sampling.originY = originY;
    TextureBytes image;
    generate(generator, textureName, field, sampling, image);
}

void generate(const TerrainTextureGenerator& generator, GLuint textureName, const HeightField& field,
              const TextureSampling& sampling, TextureBytes& image) {
    glBindTexture(GL_TEXTURE_2D, textureName);
    std::printf("Creating/Generating texture ... \n");
    std::fflush(stdout);

    try {
        synthesizeTerrainTextureInto(image, RowKernel::Fastest, generator, field, kTextureLightDirection, sampling, 0);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "Cannot generate the terrain texture: out of memory\n");
        return;
    }

    uploadRgbTexture(textureName, kTerrainTextureSize, kTerrainTextureSize, image.data());

    const FileWriteResult written = writeRawTexture("img.raw", image.data(), image.size());
    if (!written.ok()) std::fprintf(stderr, "%s\n", cannotWriteMessage("img.raw", written).c_str());
}

GLuint generateTerrainTexture(const HeightField& field) {
    TextureBytes image;
    return generateTerrainTexture(field, TextureSampling(), image);
}

GLuint generateTerrainTexture(const HeightField& field, const TextureSampling& sampling, TextureBytes& image,
                              const std::string& texturesFolder) {
    TerrainTextureGenerator generator;
    addViewerLayers(generator, texturesFolder);
    // The name held before is not deleted: the display list of the earlier set-up binds it.
    GLuint texture = 0;
    glGenTextures(1, &texture);
    generate(generator, texture, field, sampling, image);
    return texture;
}
