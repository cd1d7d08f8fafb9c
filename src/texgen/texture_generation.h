// The GL side of the terrain texture: the synthesised image uploaded as a texture object, and
// written to "img.raw".
#pragma once

#include "terrain/height_field.h"
#include "texgen/synthesis.h"
#include "texgen/texture_layers.h"

#include <GL/gl.h>

#include <future>
#include <string>

// The viewer's terrain texture, made in two halves so that the calling thread can do other GL
// work (compile the terrain list, which binds the texture by name) while the image is made. The
// constructor generates and binds a new texture name on the calling thread (the name held before
// is not deleted: the display list of an earlier set-up binds it). Then, on a thread of its own
// (on the calling thread, in finish, when no thread can be started): the six-layer generator with
// its tiles read from texturesFolder (a folder path ending in '/', flat colours for tiles that are
// missing), the line "Creating/Generating texture ... ", the synthesis into image with the given
// sampling on all hardware threads but one, and "img.raw" (a file that cannot be written is
// reported in one line on standard error; the upload does not depend on it). finish waits for
// them and uploads the image with linear filtering on the calling thread, whose GL context must
// still be current. The printed lines keep this order provided the caller prints nothing until
// finish returns. field, sampling and image belong to the job until then; image is a buffer the
// caller may keep from one scene set-up to the next so that its pages are mapped once.
// Destroying an unfinished job waits for its thread.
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
