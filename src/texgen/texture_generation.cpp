// The GL side of the terrain texture: synthesis on the worker threads, then the upload and
// "img.raw" on the calling thread, which is the only one that calls GL.
#include "texgen/texture_generation.h"

#include "image/raw_texture.h"

#include <cstdio>
#include <new>
#include <string>

GLuint terrainTexture = 0;

void generate(const TerrainTextureGenerator& generator, GLuint textureName, const HeightField& field,
              float originX, float originY) {
    glBindTexture(GL_TEXTURE_2D, textureName);
    std::printf("Creating/Generating texture ... \n");
    std::fflush(stdout);

    TextureBytes image;
    try {
        image = synthesizeTerrainTexture(generator, field, kTextureLightDirection, originX, originY, 0);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "Cannot generate the terrain texture: out of memory\n");
        return;
    }

    glTexImage2D(GL_TEXTURE_2D, 0, 3, kTerrainTextureSize, kTerrainTextureSize, 0, GL_RGB, GL_UNSIGNED_BYTE,
                 image.data());

    const std::string error = writeRawTexture("img.raw", image.data(), image.size());
    if (!error.empty()) std::fprintf(stderr, "%s\n", error.c_str());
}

void generateTerrainTexture() {
    TerrainTextureGenerator generator;
    addViewerLayers(generator);
    glGenTextures(1, &terrainTexture);
    glBindTexture(GL_TEXTURE_2D, terrainTexture);
    generate(generator, terrainTexture, heightField, 0.0f, 0.0f);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
}
