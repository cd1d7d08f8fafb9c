// The terrain list in an offscreen context: calling it sends the mesh's strips, binds the texture
// it was built with, and turns colour material on only for a field with colours and normals. Its
// GL calls, recorded one by one, are those of the list as first built (every vertex stored in a
// mesh vector, then replayed), and the default heightmap's lit, textured picture is the same.
#include "terrain/terrain_list.h"

#include "terrain/heightmap_file.h"
#include "terrain/normals.h"

#include "support/literal_terrain_mesh.h"
#include "support/offscreen_framebuffer.h"
#include "support/offscreen_gl.h"
#include "terrain/frustum.h"
#include "terrain/terrain_mesh.h"

#include <GL/gl.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

// ---- Recording the GL calls a list is compiled from -------------------------------------------
// The calls the terrain list makes are defined here as well, so that this executable's own
// references (terrain_list.cpp's among them) reach these first; each notes the call while a
// recording is on and hands it on to the driver's function of the same name.

namespace {

struct GlCall {
    const char* name;
    uint32_t arguments[4];   // floats by their bits, enums and names as they are; unused ones 0
};

bool operator==(const GlCall& a, const GlCall& b) {
    return std::strcmp(a.name, b.name) == 0 && std::memcmp(a.arguments, b.arguments, sizeof a.arguments) == 0;
}

std::ostream& operator<<(std::ostream& out, const GlCall& call) {
    out << call.name << "(";
    for (int k = 0; k < 4; ++k) out << (k ? ", " : "") << "0x" << std::hex << call.arguments[k] << std::dec;
    return out << ")";
}

std::vector<GlCall>* recording = nullptr;

uint32_t bits(float value) {
    uint32_t word;
    std::memcpy(&word, &value, sizeof word);
    return word;
}

void note(const char* name, uint32_t a = 0, uint32_t b = 0, uint32_t c = 0, uint32_t d = 0) {
    if (recording != nullptr) recording->push_back(GlCall{name, {a, b, c, d}});
}

// The driver's own entry point (the next definition after this executable's).
template <typename Function>
Function driver(const char* name) {
    const Function function = reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
    if (function == nullptr) {
        std::fprintf(stderr, "no GL entry point %s\n", name);
        std::abort();
    }
    return function;
}

}  // namespace

extern "C" {

// The list's name is not recorded (two lists get two names), only that one was asked for.
GLuint glGenLists(GLsizei range) {
    note("glGenLists", uint32_t(range));
    static const auto next = driver<GLuint (*)(GLsizei)>("glGenLists");
    return next(range);
}
void glNewList(GLuint list, GLenum mode) {
    note("glNewList", mode);
    static const auto next = driver<void (*)(GLuint, GLenum)>("glNewList");
    next(list, mode);
}
void glEndList() {
    note("glEndList");
    static const auto next = driver<void (*)()>("glEndList");
    next();
}
void glColorMaterial(GLenum face, GLenum mode) {
    note("glColorMaterial", face, mode);
    static const auto next = driver<void (*)(GLenum, GLenum)>("glColorMaterial");
    next(face, mode);
}
void glEnable(GLenum capability) {
    note("glEnable", capability);
    static const auto next = driver<void (*)(GLenum)>("glEnable");
    next(capability);
}
void glBindTexture(GLenum target, GLuint texture) {
    note("glBindTexture", target, texture);
    static const auto next = driver<void (*)(GLenum, GLuint)>("glBindTexture");
    next(target, texture);
}
void glBegin(GLenum mode) {
    note("glBegin", mode);
    static const auto next = driver<void (*)(GLenum)>("glBegin");
    next(mode);
}
void glEnd() {
    note("glEnd");
    static const auto next = driver<void (*)()>("glEnd");
    next();
}
void glColor3f(GLfloat red, GLfloat green, GLfloat blue) {
    note("glColor3f", bits(red), bits(green), bits(blue));
    static const auto next = driver<void (*)(GLfloat, GLfloat, GLfloat)>("glColor3f");
    next(red, green, blue);
}
void glNormal3f(GLfloat x, GLfloat y, GLfloat z) {
    note("glNormal3f", bits(x), bits(y), bits(z));
    static const auto next = driver<void (*)(GLfloat, GLfloat, GLfloat)>("glNormal3f");
    next(x, y, z);
}
void glTexCoord2f(GLfloat s, GLfloat t) {
    note("glTexCoord2f", bits(s), bits(t));
    static const auto next = driver<void (*)(GLfloat, GLfloat)>("glTexCoord2f");
    next(s, t);
}
void glVertex3f(GLfloat x, GLfloat y, GLfloat z) {
    note("glVertex3f", bits(x), bits(y), bits(z));
    static const auto next = driver<void (*)(GLfloat, GLfloat, GLfloat)>("glVertex3f");
    next(x, y, z);
}

}  // extern "C"

namespace {

// The list as it was first built: the whole mesh made first, then replayed into the list.
GLuint literalTerrainList(const HeightField& field, GLuint texture, float x, float y, float z) {
    const TerrainMesh mesh = literal::terrainMesh(field, x, y, z);
    const GLuint list = glGenLists(1);
    glNewList(list, GL_COMPILE);
    glColor3f(1.0f, 1.0f, 1.0f);
    if (mesh.colourMaterial) {
        glColorMaterial(GL_FRONT, GL_DIFFUSE);
        glEnable(GL_COLOR_MATERIAL);
    }
    glBindTexture(GL_TEXTURE_2D, texture);
    const size_t perStrip = size_t(mesh.verticesPerStrip);
    for (int strip = 0; strip < mesh.stripCount; ++strip) {
        glBegin(GL_TRIANGLE_STRIP);
        for (size_t k = 0; k < perStrip; ++k) {
            const TerrainVertex& vertex = mesh.vertices[size_t(strip) * perStrip + k];
            if (mesh.hasColours) glColor3f(vertex.red, vertex.green, vertex.blue);
            if (mesh.hasNormals) glNormal3f(vertex.normal.x, vertex.normal.y, vertex.normal.z);
            glTexCoord2f(vertex.s, vertex.t);
            glVertex3f(vertex.x, vertex.y, vertex.z);
        }
        glEnd();
    }
    glEndList();
    std::printf("%d triangles created\n", mesh.triangleCounter);
    return list;
}

// The calls and the printed line of one list build.
struct Recorded {
    std::vector<GlCall> calls;
    std::string printed;
    GLuint list = 0;
};

template <typename Build>
Recorded record(Build build) {
    Recorded result;
    recording = &result.calls;
    testing::internal::CaptureStdout();
    result.list = build();
    result.printed = testing::internal::GetCapturedStdout();
    recording = nullptr;
    return result;
}

void expectSameCalls(const Recorded& built, const Recorded& expected) {
    EXPECT_EQ(built.printed, expected.printed);
    ASSERT_EQ(built.calls.size(), expected.calls.size());
    for (size_t k = 0; k < built.calls.size(); ++k) {
        if (!(built.calls[k] == expected.calls[k])) {
            ADD_FAILURE() << "call " << k << ": " << built.calls[k] << ", expected " << expected.calls[k];
            return;
        }
    }
}

class TerrainListGl : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_OFFSCREEN_GL(gl_);
        // The whole field maps inside the clip volume (y is the height), to window x, y in 0..2000.
        glViewport(0, 0, 2000, 2000);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-10, 10, -10, 10, -10, 10);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }
    test_support::OffscreenGl gl_;
};

HeightField smallField(bool withColoursAndNormals) {
    HeightField field;
    field.width = 4;
    field.depth = 3;
    field.heights = {0, 1, 2, 3, 1, 2, 3, 4, 2, 3, 4, 5};
    if (withColoursAndNormals) {
        field.colours.assign(12 * 3, 0.5f);
        field.normals.assign(12, Vec3(0, 1, 0));
    }
    return field;
}

// Triangles of non-zero area sent by calling list, counted in feedback mode (culling off, so none
// are dropped). A driver may join the strips of a list with degenerate triangles, which show no area.
int trianglesOf(GLuint list) {
    std::vector<GLfloat> feedback(4096);
    glFeedbackBuffer(GLsizei(feedback.size()), GL_3D, feedback.data());
    glRenderMode(GL_FEEDBACK);
    glCallList(list);
    const GLint used = glRenderMode(GL_RENDER);
    int triangles = 0;
    for (GLint at = 0; at < used; at += 2 + 3 * 3) {
        EXPECT_EQ(feedback[at], GLfloat(GL_POLYGON_TOKEN));
        EXPECT_EQ(feedback[at + 1], 3.0f);
        const GLfloat* a = &feedback[at + 2];
        const GLfloat* b = a + 3;
        const GLfloat* c = b + 3;
        const float area = (b[0] - a[0]) * (c[1] - a[1]) - (c[0] - a[0]) * (b[1] - a[1]);
        if (area != 0.0f) ++triangles;
    }
    return triangles;
}

TEST_F(TerrainListGl, SendsTheStripsAndBindsItsTexture) {
    GLuint textures[2];
    glGenTextures(2, textures);
    const HeightField field = smallField(false);
    testing::internal::CaptureStdout();
    const GLuint list = buildTerrainList(field, textures[1], 0, 0, 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              std::to_string(buildTerrainMesh(field, 0, 0, 0).triangleCounter) + " triangles created\n");
    ASSERT_NE(list, 0u);

    glBindTexture(GL_TEXTURE_2D, textures[0]);
    EXPECT_EQ(trianglesOf(list), (3 - 1) * (2 * 4 - 2));
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, GLint(textures[1]));
    EXPECT_FALSE(glIsEnabled(GL_COLOR_MATERIAL));

    testing::internal::CaptureStdout();
    const GLuint coloured = buildTerrainList(smallField(true), textures[0], 0, 0, 0);
    testing::internal::GetCapturedStdout();
    glCallList(coloured);
    EXPECT_TRUE(glIsEnabled(GL_COLOR_MATERIAL));
    glDisable(GL_COLOR_MATERIAL);
}

// Fields of every shape, each array present or not: the list makes the first build's calls, in
// its order, with the same arguments to the bit, and prints the same line.
TEST_F(TerrainListGl, MakesTheCallsOfTheListBuiltFromAMeshVector) {
    struct Case {
        const char* name;
        int width, depth;
        bool colours, normals;
        float x, y, z;
    };
    const Case cases[] = {
        {"plain", 5, 4, false, false, 0, 0, 0},       {"normals", 9, 7, false, true, 0, 0, 0},
        {"colours", 7, 9, true, false, 0, 0, 0},      {"both, shifted", 6, 5, true, true, 1.5f, -3.0f, 0.25f},
        {"one row", 8, 1, true, true, 0, 0, 0},       {"one column", 1, 8, true, true, 0, 0, 0},
        {"no field", 0, 0, false, false, 0, 0, 0},
    };
    GLuint texture = 0;
    glGenTextures(1, &texture);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeightField field;
        field.width = c.width;
        field.depth = c.depth;
        for (int i = 0; i < c.width * c.depth; ++i) field.heights.push_back(0.37f * float(i % 11) + 0.011f * float(i));
        if (c.colours) {
            for (int i = 0; i < 3 * c.width * c.depth; ++i) field.colours.push_back(float(i % 255) / 255.0f);
        }
        if (c.normals) {
            for (int i = 0; i < c.width * c.depth; ++i) field.normals.push_back(Vec3(0.1f * float(i % 3), 0.9f, 0.01f * float(i)));
        }
        const Recorded built = record([&] { return buildTerrainList(field, texture, c.x, c.y, c.z); });
        const Recorded expected = record([&] { return literalTerrainList(field, texture, c.x, c.y, c.z); });
        expectSameCalls(built, expected);
    }
}

// The default heightmap (the build's default data, loaded and rescaled as at start-up), from the
// start-up eye with the viewer's light, lighting, culling and depth test: the same calls, and the
// same picture to the byte.
TEST_F(TerrainListGl, DefaultHeightmapGivesTheSameCallsAndPicture) {
    constexpr int kWidth = 640, kHeight = 480;
    ASSERT_TRUE(bindOffscreenFramebuffer(kWidth, kHeight));
    HeightField field;
    testing::internal::CaptureStdout();
    const HeightmapStatus status = loadHeightmap(TERRAIN_BINARY_DIR "/heightmap/Four Big Mountains.tga", field);
    ASSERT_EQ(status, HeightmapStatus::Ok) << "the build writes the default heightmap (target default-data)";
    scaleHeightField(field, 0.0f, 40.0f);
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(makeVertexNormals(field));

    // A texture with detail in every texel, so texture coordinates show in the picture.
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    std::vector<uint8_t> texels(64 * 64 * 3);
    for (size_t k = 0; k < texels.size(); ++k) texels[k] = uint8_t((k * 53 + k / 192 * 7) % 256);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 64, 64, 0, GL_RGB, GL_UNSIGNED_BYTE, texels.data());

    const Recorded built = record([&] { return buildTerrainList(field, texture, 0, 0, 0); });
    const Recorded expected = record([&] { return literalTerrainList(field, texture, 0, 0, 0); });
    EXPECT_EQ(built.printed, "131076 triangles created\n");
    // glGenLists, glNewList, glColor3f, glBindTexture; per strip glBegin, a normal, texture
    // coordinates and a position per vertex, glEnd; glEndList.
    EXPECT_EQ(built.calls.size(), 4u + 255u * (2u + 512u * 3u) + 1u);
    expectSameCalls(built, expected);

    // The start-up view: 1.75 above the ground of (0, 0), at z = 5, looking along -z.
    ViewParameters view;
    view.eyeY = terrainHeightAt(field, 0, 0) + 1.75;
    view.eyeZ = 5.0;
    view.targetY = view.eyeY;
    view.targetZ = view.eyeZ - 10.0;
    glViewport(0, 0, kWidth, kHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixd(perspectiveMatrix(view.fieldOfViewY, view.aspect, view.nearPlane, view.farPlane).m);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    const GLfloat ambient[4] = {0.3f, 0.3f, 0.3f, 1.0f}, diffuse[4] = {1, 1, 1, 1}, position[4] = {0, 100, 0, 1};
    glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
    glLightfv(GL_LIGHT0, GL_SPECULAR, diffuse);
    glLightfv(GL_LIGHT0, GL_POSITION, position);
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, 1);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_CULL_FACE);
    glLoadMatrixd(lookAtMatrix(view.eyeX, view.eyeY, view.eyeZ, view.targetX, view.targetY, view.targetZ, view.upX,
                               view.upY, view.upZ)
                      .m);

    auto picture = [&](GLuint list) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glColor3f(1, 1, 1);
        glCallList(list);
        std::vector<uint8_t> pixels(size_t(kWidth) * kHeight * 4);
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    };
    const std::vector<uint8_t> fromField = picture(built.list);
    const std::vector<uint8_t> fromMesh = picture(expected.list);
    size_t drawn = 0;
    for (size_t k = 0; k < fromField.size(); k += 4) drawn += (fromField[k] | fromField[k + 1] | fromField[k + 2]) != 0;
    EXPECT_GT(drawn, fromField.size() / 4 / 3) << "the terrain should fill much of the view";
    EXPECT_TRUE(fromField == fromMesh);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
}

}  // namespace
