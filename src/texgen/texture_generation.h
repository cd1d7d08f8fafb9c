// The GL side of the terrain texture: the synthesised image uploaded as a texture object, and
// written to "img.raw".
#pragma once

#include "terrain/height_field.h"
#include "texgen/synthesis.h"
#include "texgen/texture_layers.h"

#include <GL/gl.h>

#include <future>
#include <string>

// Binds textureName, prints "Creating/Generating texture ... \n", synthesises the 1024 x 1024
// texture from the generator's layers and field over origin (originX, originY) on all hardware
// threads, uploads it with linear filtering and writes "img.raw". GL is only called on the calling
// thread. A file that cannot be written is reported in one line on standard error; the upload does
// not depend on it. Throws std::bad_alloc when the image or the synthesis cannot get its memory;
// nothing is uploaded or written then. Needs a current GL context.
void generate(const TerrainTextureGenerator& generator, GLuint textureName, const HeightField& field,
              float originX, float originY);

// The same with the given sampling (fittedTextureSampling for a named map), synthesised into image,
// a buffer the caller may keep from one scene set-up to the next so that its pages are mapped
// once. The default sampling gives the bytes of the call above.
void generate(const TerrainTextureGenerator& generator, GLuint textureName, const HeightField& field,
              const TextureSampling& sampling, TextureBytes& image);

// Builds the six-layer generator (tiles from "textures/"), generates a new texture name, fills it
// from field as generate does and returns the name, which stays bound. Needs a current GL context.
GLuint generateTerrainTexture(const HeightField& field);

// The same with the given sampling, into the caller's image buffer (see generate), with the tiles
// read from texturesFolder (a folder path ending in '/').
GLuint generateTerrainTexture(const HeightField& field, const TextureSampling& sampling, TextureBytes& image,
                              const std::string& texturesFolder = kDefaultTexturesFolder);

// generateTerrainTexture in two halves, so that the calling thread can do other GL work (compile
// the terrain list, which binds the texture by name) while the image is made. The constructor
// generates and binds the new texture name on the calling thread; the six-layer generator (with
// its tiles), the "Creating/Generating texture ... " line, the synthesis into image and "img.raw"
// follow on a thread of their own (on the calling thread, in finish, when no thread can be
// started). finish waits for them and uploads the image on the calling thread, whose GL context
// must still be current. Texture, file and printed lines are generateTerrainTexture's, and in the
// same order provided the caller prints nothing until finish returns. field, sampling and image
// belong to the job until then; destroying an unfinished job waits for its thread. The tiles
// come from texturesFolder (a folder path ending in '/').
class TerrainTextureJob {
public:
    TerrainTextureJob(const HeightField& field, const TextureSampling& sampling, TextureBytes& image,
                      const std::string& texturesFolder = kDefaultTexturesFolder);
    TerrainTextureJob(const TerrainTextureJob&) = delete;
    TerrainTextureJob& operator=(const TerrainTextureJob&) = delete;

    // The texture's name, bound in GL from the constructor on.
    GLuint name() const { return name_; }

    // Waits for the image and uploads it with linear filtering; call once. Throws std::bad_alloc
    // when the tiles, the generator or the synthesis could not get their memory; the texture then
    // stays empty.
    void finish();

private:
    GLuint name_ = 0;
    TextureBytes& image_;
    std::future<void> work_;
};
