#pragma once
// What the drawing asks of OpenGL ES 3.0: two shader programs (lit 3D meshes
// and flat 2D shapes), meshes uploaded once, and a batch of 2D triangles that
// is flushed whenever its texture changes.
#include <GLES3/gl3.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/maths.h"
#include "platform/ui.h"

namespace rd::gfx {

/// What the drawing has asked of OpenGL so far, for the draw benchmark: draw
/// calls, the triangles they drew, and the state they changed between them
/// (programs, vertex arrays and textures bound, uniforms uploaded, blending
/// and depth switched for the 2D batch). Plain counters on the one GL thread.
struct DrawCounts {
    long long drawCalls = 0, triangles = 0, stateChanges = 0;
};
DrawCounts& drawCounts();

/// One vertex of a 3D mesh. `color.a` is how much of the object's paint
/// replaces the vertex colour (1 on a car's body panels, 0 on glass and
/// tyres). A zero normal marks a surface that glows and takes no light.
struct Vertex3 {
    float px, py, pz;
    float nx, ny, nz;
    float r, g, b, a;
};

class Mesh {
public:
    Mesh() = default;
    explicit Mesh(const std::vector<Vertex3>& vertices);
    ~Mesh();
    Mesh(Mesh&& other) noexcept;
    Mesh& operator=(Mesh&& other) noexcept;
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;

    void draw() const { drawRange(0, count_); }
    /// The `corners` corners from corner `first` on (three a triangle, in the
    /// order the mesh was built from): a part of a mesh built from many.
    void drawRange(int first, int corners) const;
    /// The triangles' corners (three a triangle), not the distinct vertices stored.
    int vertexCount() const { return count_; }

private:
    GLuint vao_ = 0, vbo_ = 0, ibo_ = 0;
    GLenum indexType_ = GL_UNSIGNED_SHORT;
    int count_ = 0;
};

/// The lit 3D program: a sun (`sun` the unit direction towards it), sky light
/// from above, distance fog.
class MeshProgram {
public:
    MeshProgram();
    ~MeshProgram();
    /// It owns its GL program: moved, never copied (a copy would delete it twice).
    MeshProgram(MeshProgram&& other) noexcept;
    MeshProgram& operator=(MeshProgram&& other) noexcept;
    MeshProgram(const MeshProgram&) = delete;
    MeshProgram& operator=(const MeshProgram&) = delete;
    void use(const Mat4& viewProjection, Vec3 eye, Vec3 sun, Color fog, float fogDensity) const;
    void setModel(const Mat4& model, Color paint) const;

private:
    GLuint program_ = 0;
    GLint viewProjection_ = -1, model_ = -1, paint_ = -1, eye_ = -1, sun_ = -1, fog_ = -1, fogDensity_ = -1;
    // The placement and paint last uploaded since `use`.
    mutable float lastModel_[16] = {};
    mutable float lastPaint_[3] = {};
    mutable bool modelSet_ = false, paintSet_ = false;
};

struct Texture {
    GLuint id = 0;
    int width = 0, height = 0;
    /// Where the picture lies in the texture (a part of an atlas, or all of it).
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
};

/// Flat 2D drawing in pixels with the origin at the top left.
class Batch2D {
public:
    Batch2D();
    ~Batch2D();
    /// It owns its GL program, buffers and texture: moved, never copied.
    Batch2D(Batch2D&& other) noexcept;
    Batch2D& operator=(Batch2D&& other) noexcept;
    Batch2D(const Batch2D&) = delete;
    Batch2D& operator=(const Batch2D&) = delete;
    void begin(int width, int height);
    /// Flat shapes sample `texture` at (u, v): a white texel of the text atlas,
    /// so that shapes and text share one texture and one draw call.
    void setSolid(GLuint texture, float u, float v) {
        solid_ = texture;
        solidU_ = u;
        solidV_ = v;
    }
    void end() { flush(); }
    /// Flat shapes from the batch's own white texture, which no text upload touches.
    void setSolidWhite() { setSolid(white_, 0.5f, 0.5f); }

    void rect(float x, float y, float w, float h, Color c);
    void roundedRect(float x, float y, float w, float h, float radius, Color c);
    /// A filled ring sector from angle a0 to a1 (radians, 0 pointing right, growing clockwise on screen).
    void arc(float cx, float cy, float inner, float outer, float a0, float a1, Color c, int segments = 32);
    void circle(float cx, float cy, float radius, Color c) { arc(cx, cy, 0, radius, 0, 6.2831853f, c, 40); }
    void line(float x0, float y0, float x1, float y1, float width, Color c);
    void triangle(float x0, float y0, float x1, float y1, float x2, float y2, Color c);
    /// A textured quad; `tint` multiplies the texture.
    void image(const Texture& t, float x, float y, float w, float h, Color tint);
    /// A vertical gradient over the whole rectangle.
    void gradient(float x, float y, float w, float h, Color top, Color bottom);

private:
    struct V {
        float x, y, u, v;
        float r, g, b, a;
    };
    void use(GLuint texture);
    void flush();
    void release();
    void push(float x, float y, float u, float v, Color c) {
        vertices_.push_back({x, y, u, v, c.r, c.g, c.b, c.a});
    }
    void solid(float x, float y, Color c) {
        vertices_.push_back({x, y, solidU_, solidV_, c.r, c.g, c.b, c.a});
    }

    GLuint program_ = 0, vao_ = 0, vbo_ = 0, white_ = 0;
    GLint projection_ = -1;
    GLuint current_ = 0;
    GLuint solid_ = 0;
    float solidU_ = 0.5f, solidV_ = 0.5f;
    std::vector<V> vertices_;
};

/// The 3D view at fewer pixels than the screen's: an offscreen picture with its
/// own depth buffer, drawn into at its size and then stretched over the screen
/// with linear filtering, so that the flat parts drawn after it stay sharp.
/// Made on the first `bind` and remade when the size changes; a renderer made
/// anew on a new context (a lost one given back) makes its own.
class SceneTarget {
public:
    SceneTarget() = default;
    ~SceneTarget();
    /// It owns its GL framebuffer, texture and program: moved, never copied.
    SceneTarget(SceneTarget&& other) noexcept;
    SceneTarget& operator=(SceneTarget&& other) noexcept;
    SceneTarget(const SceneTarget&) = delete;
    SceneTarget& operator=(const SceneTarget&) = delete;

    /// Binds it at `width` x `height` pixels, cleared, with the viewport over it;
    /// false (nothing bound) where the driver cannot render into such a picture.
    bool bind(int width, int height);
    /// Draws it over the whole of `framebuffer`, `width` x `height` pixels: no
    /// blending, no depth, every pixel written.
    void stretchOnto(GLuint framebuffer, int width, int height);
    int width() const { return width_; }
    int height() const { return height_; }

private:
    void release();
    GLuint framebuffer_ = 0, color_ = 0, depth_ = 0, program_ = 0, vao_ = 0;
    GLint picture_ = -1;
    int width_ = 0, height_ = 0;
    bool complete_ = false;
};

/// How much of the screen's resolution the 3D view is drawn at by default:
/// all of it up to a 1280 x 720 screen's pixel count, beyond that as much as
/// keeps the view near that count (a 2400 x 1080 phone draws it at 0.6), never
/// under half. The 3D view's fill is what a large screen pays for; its edges
/// soften a little where text and HUD, drawn at full size, stay sharp.
float defaultRenderScale(int width, int height);
/// The scale asked for (0.5..1, 0 for the default), at a screen of `width` x `height`.
float renderScaleFor(float asked, int width, int height);
/// The 3D view's size in pixels at scale `scale` of `pixels`, at least one.
int scaledPixels(int pixels, float scale);

/// Compiles and links a program; a failure is a programming error and throws.
GLuint linkProgram(const char* vertexSource, const char* fragmentSource);

}  // namespace rd::gfx
