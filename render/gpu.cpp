/*
 * Turns vertices into OpenGL ES 3.0 draw calls along two paths: 3D meshes uploaded once and drawn
 * by index, and 2D shapes gathered in memory and uploaded at each flush. For a lit mesh the
 * program's `use` comes first, then `setModel`, then the mesh's draw, since uniforms go to
 * whichever program is current. 2D shapes go between `begin` and `end`, and come out in the order
 * they were asked for. The 3D view may go to a smaller offscreen picture first: `bind` it, draw,
 * then `stretchOnto` the screen. These paths share the remembered vertex array binding and the
 * draw counters, both unlocked, so the work stays on the one GL thread.
 */
#include "render/gpu.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace rd::gfx {

// The reference is writable, and the drawing below only ever adds to it: to measure a stretch of
// work, compare two readings or zero the counters first.
DrawCounts& drawCounts() {
    static DrawCounts counts;
    return counts;
}

namespace {

/// The vertex array bound on the one GL thread, so that a draw of the mesh
/// already bound (the world's runs of parts, a car's wheels) binds nothing.
GLuint boundVertexArray = 0;
/// Binds `vao`; false when it was bound already.
bool bindVertexArray(GLuint vao) {
    // The skip is right only while every vertex array is bound through this function. A direct
    // glBindVertexArray elsewhere would leave the remembered name stale, and a later draw could
    // then read another mesh's buffers.
    if (vao == boundVertexArray) return false;
    glBindVertexArray(vao);
    boundVertexArray = vao;
    return true;
}

// GL reports a failed compile only through the status query, so it is asked for at once and the
// driver's log goes into the exception, cut to what fits in 1024 bytes. The source must end in a
// zero byte, as no length is passed.
GLuint compile(GLenum kind, const char* source) {
    const GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024];
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        throw std::runtime_error(std::string("shader: ") + log);
    }
    return shader;
}

// Lighting and fog per vertex: on a software rasteriser the fragments are what
// costs, so the fragment shader only interpolates a colour.
const char* kMeshVertex = R"(#version 300 es
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProjection;
uniform mat4 uModel;
uniform vec3 uPaint;
uniform vec3 uEye;
uniform vec3 uSun;
uniform vec3 uFog;
uniform float uFogDensity;
out vec3 vColor;
void main() {
    vec4 world = uModel * vec4(aPos, 1.0);
    vec3 normal = mat3(uModel) * aNormal;
    vec3 color = mix(aColor.rgb, uPaint, aColor.a);
    float len = length(normal);
    if (len > 0.001) {
        vec3 n = normal / len;
        vec3 sun = uSun;
        float diffuse = max(dot(n, sun), 0.0);
        float sky = 0.5 + 0.5 * n.y;
        vec3 toEye = normalize(uEye - world.xyz);
        // pow(x, 16) as four squarings: llvmpipe would take a logarithm and an exponential.
        float shine = max(dot(reflect(-sun, n), toEye), 0.0);
        shine *= shine;
        shine *= shine;
        shine *= shine;
        shine *= shine * 0.25;
        color = color * (0.32 + 0.28 * sky + 0.62 * diffuse) + vec3(shine);
    }
    float d = length(uEye - world.xyz) * uFogDensity;
    vColor = mix(color, uFog, 1.0 - exp(-d * d));
    gl_Position = uViewProjection * world;
}
)";

// The alpha written is a constant 1: the vertex colour's alpha was already spent in the vertex
// shader as the share of paint, and is not transparency here.
const char* kMeshFragment = R"(#version 300 es
precision mediump float;
in vec3 vColor;
out vec4 outColor;
void main() { outColor = vec4(vColor, 1.0); }
)";

// Positions arrive in pixels and only `uProjection` knows the screen's size, so a resize needs a
// new matrix from `begin` and no change to how shapes are built.
const char* k2dVertex = R"(#version 300 es
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uProjection;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = uProjection * vec4(aPos, 0.0, 1.0);
}
)";

// The scene target stretched over the screen: two triangles covering it, made
// from the vertex's number alone (no buffer to bind), sampling the picture
// with the texture's linear filter and writing it as it is.
const char* kStretchVertex = R"(#version 300 es
const vec2 corners[6] = vec2[6](vec2(-1.0, -1.0), vec2(1.0, -1.0), vec2(1.0, 1.0),
                                vec2(-1.0, -1.0), vec2(1.0, 1.0), vec2(-1.0, 1.0));
out highp vec2 vUv;
void main() {
    vec2 p = corners[gl_VertexID];
    vUv = p * 0.5 + 0.5;
    gl_Position = vec4(p, 0.0, 1.0);
}
)";

// The coordinate is highp for the same reason as in the 2D shader: sixteen bits are too few to
// address single texels across a wide picture.
const char* kStretchFragment = R"(#version 300 es
precision mediump float;
in highp vec2 vUv;
uniform sampler2D uPicture;
out vec4 outColor;
void main() { outColor = texture(uPicture, vUv); }
)";

// One shader serves images, text and flat shapes: a flat shape samples a white texel, and white
// times the vertex colour leaves that colour unchanged.
const char* k2dFragment = R"(#version 300 es
precision mediump float;
// A phone's mediump is 16 bits: too few to address a texel of an atlas a
// thousand or more wide.
in highp vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
out vec4 outColor;
void main() { outColor = texture(uTexture, vUv) * vColor; }
)";

}  // namespace

// Links the two stages into a program the caller owns and must delete.
GLuint linkProgram(const char* vertexSource, const char* fragmentSource) {
    const GLuint vs = compile(GL_VERTEX_SHADER, vertexSource);
    const GLuint fs = compile(GL_FRAGMENT_SHADER, fragmentSource);
    const GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    // Deleting an attached shader only marks it: GL keeps it while the program holds it and frees
    // it along with the program, so no shader names need to be kept.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024];
        glGetProgramInfoLog(program, sizeof log, nullptr, log);
        throw std::runtime_error(std::string("program: ") + log);
    }
    return program;
}

// --- meshes ------------------------------------------------------------------

Mesh::Mesh(const std::vector<Vertex3>& vertices) : count_(static_cast<int>(vertices.size())) {
    // Each distinct vertex stored and shaded once: the corners a quad's two
    // triangles share, and a face drawn both ways, are one vertex for the
    // vertex shader, which on llvmpipe runs on the drawing thread.
    std::vector<Vertex3> distinct;
    std::vector<std::uint32_t> indices;
    distinct.reserve(vertices.size());
    indices.reserve(vertices.size());
    // The keys are views into the caller's `vertices`, which stays put for the whole constructor,
    // so no vertex is copied for the lookup.
    std::unordered_map<std::string_view, std::uint32_t> seen;
    seen.reserve(vertices.size());
    for (const Vertex3& v : vertices) {
        // Vertices are compared byte by byte, which works because Vertex3 is ten floats with no
        // padding between them. Equality is therefore exact: 0.0 and -0.0 count as different and
        // merely cost one more stored vertex.
        const std::string_view bytes(reinterpret_cast<const char*>(&v), sizeof v);
        // The candidate index is the place the vertex would take in `distinct`, and is kept only
        // if the vertex is new. A quad given as A B C, A C D stores four vertices and the indices
        // 0 1 2 0 2 3, so corner order, which `drawRange` relies on, is unchanged.
        const auto [it, added] = seen.try_emplace(bytes, static_cast<std::uint32_t>(distinct.size()));
        if (added) distinct.push_back(v);
        indices.push_back(it->second);
    }
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glGenBuffers(1, &ibo_);
    // Bound before the buffers below, because the vertex array records the index buffer and the
    // attribute layout set while it is bound. A draw then needs to bind nothing else.
    bindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(distinct.size() * sizeof(Vertex3)), distinct.data(),
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    // With 65535 distinct vertices the highest index is 65534, so 16 bits hold them all and halve
    // the index buffer. One vertex more switches the mesh to 32-bit indices, and `indexType_`
    // tells `drawRange` which was chosen.
    if (distinct.size() <= 0xffff) {
        const std::vector<std::uint16_t> shorter(indices.begin(), indices.end());
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(shorter.size() * sizeof(std::uint16_t)),
                     shorter.data(), GL_STATIC_DRAW);
        indexType_ = GL_UNSIGNED_SHORT;
    } else {
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint32_t)),
                     indices.data(), GL_STATIC_DRAW);
        indexType_ = GL_UNSIGNED_INT;
    }
    // Ten floats, 40 bytes a vertex: position at float 0, normal at 3, colour at 6. The attribute
    // numbers and offsets must follow both Vertex3 and the `layout` lines of the mesh vertex
    // shader.
    const auto stride = static_cast<GLsizei>(sizeof(Vertex3));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(6 * sizeof(float)));
    // Unbound again so that a later index buffer binding, such as the next mesh's, cannot replace
    // the one recorded in this vertex array.
    bindVertexArray(0);
}

// A default-made or moved-from mesh holds only zero names and makes no GL call here. Any other
// must be destroyed while its context is current.
Mesh::~Mesh() {
    if (ibo_) glDeleteBuffers(1, &ibo_);
    if (vbo_) glDeleteBuffers(1, &vbo_);
    if (vao_) {
        // A deleted name may be handed out again: it is bound no more.
        if (vao_ == boundVertexArray) bindVertexArray(0);
        glDeleteVertexArrays(1, &vao_);
    }
}

// The source is left with zero names, so each buffer is deleted once, and with a count of zero, so
// drawing the source does nothing.
Mesh::Mesh(Mesh&& other) noexcept
    : vao_(std::exchange(other.vao_, 0)),
      vbo_(std::exchange(other.vbo_, 0)),
      ibo_(std::exchange(other.ibo_, 0)),
      indexType_(other.indexType_),
      count_(std::exchange(other.count_, 0)) {}

Mesh& Mesh::operator=(Mesh&& other) noexcept {
    if (this != &other) {
        this->~Mesh();
        vao_ = std::exchange(other.vao_, 0);
        vbo_ = std::exchange(other.vbo_, 0);
        ibo_ = std::exchange(other.ibo_, 0);
        indexType_ = other.indexType_;
        count_ = std::exchange(other.count_, 0);
    }
    return *this;
}

// `first` and `corners` are not checked against the mesh's length, so the caller keeps them within
// `vertexCount()`. An empty range returns before anything is bound or counted.
void Mesh::drawRange(int first, int corners) const {
    if (corners <= 0) return;
    DrawCounts& counts = drawCounts();
    if (bindVertexArray(vao_)) ++counts.stateChanges;
    // glDrawElements takes its start as a byte offset into the index buffer, not as an index:
    // corner 300 lies at byte 600 with 16-bit indices and at byte 1200 with 32-bit ones.
    const std::size_t bytes = indexType_ == GL_UNSIGNED_SHORT ? sizeof(std::uint16_t) : sizeof(std::uint32_t);
    glDrawElements(GL_TRIANGLES, corners, indexType_,
                   reinterpret_cast<const void*>(static_cast<std::uintptr_t>(first) * bytes));
    ++counts.drawCalls;
    counts.triangles += corners / 3;
}

// The names must match the uniforms in the mesh vertex shader exactly. A name GL does not find
// gives -1, and uploads to -1 are silently ignored, so a misspelling shows only in the picture.
MeshProgram::MeshProgram() : program_(linkProgram(kMeshVertex, kMeshFragment)) {
    viewProjection_ = glGetUniformLocation(program_, "uViewProjection");
    model_ = glGetUniformLocation(program_, "uModel");
    paint_ = glGetUniformLocation(program_, "uPaint");
    eye_ = glGetUniformLocation(program_, "uEye");
    sun_ = glGetUniformLocation(program_, "uSun");
    fog_ = glGetUniformLocation(program_, "uFog");
    fogDensity_ = glGetUniformLocation(program_, "uFogDensity");
}

MeshProgram::~MeshProgram() {
    if (program_) glDeleteProgram(program_);
}

// The remembered placement and paint are not carried over: the new object starts with both marked
// unset, and its first `setModel` uploads them again.
MeshProgram::MeshProgram(MeshProgram&& other) noexcept
    : program_(std::exchange(other.program_, 0)),
      viewProjection_(other.viewProjection_),
      model_(other.model_),
      paint_(other.paint_),
      eye_(other.eye_),
      sun_(other.sun_),
      fog_(other.fog_),
      fogDensity_(other.fogDensity_) {}

MeshProgram& MeshProgram::operator=(MeshProgram&& other) noexcept {
    if (this != &other) {
        if (program_) glDeleteProgram(program_);
        program_ = std::exchange(other.program_, 0);
        viewProjection_ = other.viewProjection_;
        model_ = other.model_;
        paint_ = other.paint_;
        eye_ = other.eye_;
        sun_ = other.sun_;
        fog_ = other.fog_;
        fogDensity_ = other.fogDensity_;
    }
    return *this;
}

// Sets what stays the same for a whole pass of meshes. `sun` must have unit length, as the shader
// uses it without normalising it; the fog colour's alpha is ignored.
void MeshProgram::use(const Mat4& viewProjection, Vec3 eye, Vec3 sun, Color fog, float fogDensity) const {
    glUseProgram(program_);
    glUniformMatrix4fv(viewProjection_, 1, GL_FALSE, viewProjection.m);
    glUniform3f(eye_, eye.x, eye.y, eye.z);
    glUniform3f(sun_, sun.x, sun.y, sun.z);
    glUniform3f(fog_, fog.r, fog.g, fog.b);
    glUniform1f(fogDensity_, fogDensity);
    drawCounts().stateChanges += 6;
    // Forgetting both makes the first `setModel` of the pass upload placement and paint, whatever
    // the last pass ended with.
    modelSet_ = paintSet_ = false;
}

// Needs `use` first, with no other program made current since, or the uploads would land in the
// wrong program. The paint's alpha is not sent: each vertex's own alpha says how much paint it
// takes.
void MeshProgram::setModel(const Mat4& model, Color paint) const {
    // Only what changed: the world's parts, the floor and the sparks share one
    // placement, a car's wheels its paint.
    if (!modelSet_ || std::memcmp(model.m, lastModel_, sizeof lastModel_) != 0) {
        glUniformMatrix4fv(model_, 1, GL_FALSE, model.m);
        std::memcpy(lastModel_, model.m, sizeof lastModel_);
        modelSet_ = true;
        ++drawCounts().stateChanges;
    }
    if (!paintSet_ || paint.r != lastPaint_[0] || paint.g != lastPaint_[1] || paint.b != lastPaint_[2]) {
        glUniform3f(paint_, paint.r, paint.g, paint.b);
        lastPaint_[0] = paint.r;
        lastPaint_[1] = paint.g;
        lastPaint_[2] = paint.b;
        paintSet_ = true;
        ++drawCounts().stateChanges;
    }
}

// --- 2D ----------------------------------------------------------------------

Batch2D::Batch2D() : program_(linkProgram(k2dVertex, k2dFragment)) {
    projection_ = glGetUniformLocation(program_, "uProjection");
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    // A new batch comes with a new renderer, perhaps on a new context: what was
    // bound on another is forgotten.
    boundVertexArray = 0;
    // With the remembered name just cleared this is sure to reach GL, so the attribute layout
    // below is recorded in the batch's own vertex array.
    bindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    const auto stride = static_cast<GLsizei>(sizeof(V));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(2 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(4 * sizeof(float)));
    bindVertexArray(0);
    // A single white texel lets flat shapes go through the textured shader. Its sides are one
    // pixel, so any coordinate, such as the default 0.5, 0.5, finds it.
    const unsigned char white[4] = {255, 255, 255, 255};
    glGenTextures(1, &white_);
    glBindTexture(GL_TEXTURE_2D, white_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    // Set explicitly because GL's default minifying filter expects mipmaps; without them the
    // texture would be incomplete and sample as black.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // Clearing the vector after each flush keeps its capacity, so an ordinary frame appends
    // without allocating.
    vertices_.reserve(8192);
    solid_ = white_;
}

Batch2D::~Batch2D() { release(); }

// Leaves every name zero, so it can run again without effect: the destructor calls it even after a
// move has emptied the batch.
void Batch2D::release() {
    if (white_) glDeleteTextures(1, &white_);
    if (vbo_) glDeleteBuffers(1, &vbo_);
    if (vao_) {
        if (vao_ == boundVertexArray) bindVertexArray(0);
        glDeleteVertexArrays(1, &vao_);
    }
    if (program_) glDeleteProgram(program_);
    white_ = vbo_ = vao_ = program_ = 0;
}

// The flat shapes' texture moves along with its coordinates. It may be the batch's own white texel
// or one lent through `setSolid`; only the white texel is ever deleted by the batch.
Batch2D::Batch2D(Batch2D&& other) noexcept
    : program_(std::exchange(other.program_, 0)),
      vao_(std::exchange(other.vao_, 0)),
      vbo_(std::exchange(other.vbo_, 0)),
      white_(std::exchange(other.white_, 0)),
      projection_(other.projection_),
      current_(std::exchange(other.current_, 0)),
      solid_(std::exchange(other.solid_, 0)),
      solidU_(other.solidU_),
      solidV_(other.solidV_),
      vertices_(std::move(other.vertices_)) {}

Batch2D& Batch2D::operator=(Batch2D&& other) noexcept {
    if (this != &other) {
        // The old GL objects go before the new names arrive, since overwriting the names would
        // lose them. The self-move check above keeps this from deleting the very names about to be
        // taken.
        release();
        program_ = std::exchange(other.program_, 0);
        vao_ = std::exchange(other.vao_, 0);
        vbo_ = std::exchange(other.vbo_, 0);
        white_ = std::exchange(other.white_, 0);
        projection_ = other.projection_;
        current_ = std::exchange(other.current_, 0);
        solid_ = std::exchange(other.solid_, 0);
        solidU_ = other.solidU_;
        solidV_ = other.solidV_;
        vertices_ = std::move(other.vertices_);
    }
    return *this;
}

// Starts a 2D pass over a screen of this size in pixels. Depth testing is left off and blending on
// afterwards, as `end` only flushes: 3D drawing that follows must set its own state.
void Batch2D::begin(int width, int height) {
    glUseProgram(program_);
    // Height is passed before 0 to turn the y axis over: y = 0 is the top edge and y = `height`
    // the bottom one.
    const Mat4 p = Mat4::ortho(0, static_cast<float>(width), static_cast<float>(height), 0);
    glUniformMatrix4fv(projection_, 1, GL_FALSE, p.m);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    drawCounts().stateChanges += 5;
    // Starting on the flat shapes' texture spares a first shape the switch. Anything still
    // gathered from a pass that was never ended is dropped by the clear.
    current_ = solid_;
    vertices_.clear();
}

// The flush must come before the change, because the gathered vertices belong to the old texture.
// Alternating textures is what costs: text, an image, then text again takes three draw calls,
// while a run on one texture takes one.
void Batch2D::use(GLuint texture) {
    if (texture == current_) return;
    flush();
    current_ = texture;
}

// Draws what has been gathered and empties the list. Program, texture, vertex array and buffer are
// bound anew each time, since other drawing or a texture upload may have come between; the
// projection stays with the program from `begin`.
void Batch2D::flush() {
    if (vertices_.empty()) return;
    glUseProgram(program_);
    // The `uTexture` sampler is never set and so keeps its initial value 0, which is why the
    // texture has to be on unit 0.
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, current_);
    bindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    // Giving the buffer new storage lets the driver keep the old one for draws still in flight,
    // instead of waiting for them to finish.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices_.size() * sizeof(V)), vertices_.data(),
                 GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices_.size()));
    DrawCounts& counts = drawCounts();
    ++counts.drawCalls;
    counts.triangles += static_cast<long long>(vertices_.size() / 3);
    counts.stateChanges += 4;  // program, texture, vertex array, buffer
    vertices_.clear();
}

void Batch2D::triangle(float x0, float y0, float x1, float y1, float x2, float y2, Color c) {
    use(solid_);
    solid(x0, y0, c);
    solid(x1, y1, c);
    solid(x2, y2, c);
}

void Batch2D::rect(float x, float y, float w, float h, Color c) {
    triangle(x, y, x + w, y, x + w, y + h, c);
    triangle(x, y, x + w, y + h, x, y + h, c);
}

// Both triangles have the same colour change from top to bottom and none from left to right, so
// the diagonal between them does not show.
void Batch2D::gradient(float x, float y, float w, float h, Color top, Color bottom) {
    use(solid_);
    solid(x, y, top);
    solid(x + w, y, top);
    solid(x + w, y + h, bottom);
    solid(x, y, top);
    solid(x + w, y + h, bottom);
    solid(x, y + h, bottom);
}

void Batch2D::roundedRect(float x, float y, float w, float h, float radius, Color c) {
    // At half the shorter side the corners meet: a 100 x 20 bar asked for radius 30 gets 10, which
    // leaves the side strips no height and makes the ends half circles.
    radius = std::min(radius, std::min(w, h) / 2);
    if (radius < 1) return rect(x, y, w, h, c);
    // A full-height middle and two side strips between the corners: the pieces touch but do not
    // overlap, as a translucent colour would otherwise blend twice and show darker bands.
    rect(x + radius, y, w - 2 * radius, h, c);
    rect(x, y + radius, radius, h - 2 * radius, c);
    rect(x + w - radius, y + radius, radius, h - 2 * radius, c);
    const float pi = 3.14159265f;
    // As many segments as keep each chord within a quarter of a pixel of the
    // curve, and no more: every triangle costs the software rasteriser's setup
    // on the drawing thread, and a screen of buttons has hundreds of corners.
    const float step = 2 * std::acos(1 - std::min(0.25f / radius, 1.0f));
    // At radius 10 the step is about 0.448 radians, a quarter turn needs 3.5 of them, and 4
    // segments are drawn. The upper limit of 8 is reached at a radius of about 52 pixels; beyond
    // that the chords stray further than a quarter pixel.
    const int segments = std::clamp(static_cast<int>(std::ceil(0.5f * pi / step)), 2, 8);
    arc(x + radius, y + radius, 0, radius, pi, 1.5f * pi, c, segments);
    arc(x + w - radius, y + radius, 0, radius, 1.5f * pi, 2 * pi, c, segments);
    arc(x + w - radius, y + h - radius, 0, radius, 0, 0.5f * pi, c, segments);
    arc(x + radius, y + h - radius, 0, radius, 0.5f * pi, pi, c, segments);
}

// With `inner` at 0 each segment is one triangle reaching to the centre; with a hole it is a
// four-sided piece made of two. No segments draws nothing.
void Batch2D::arc(float cx, float cy, float inner, float outer, float a0, float a1, Color c, int segments) {
    use(solid_);
    // Each segment starts where the last one ended, at the very same angle:
    // its point is carried over rather than worked out again.
    float c0 = std::cos(a0), s0 = std::sin(a0);
    for (int i = 0; i < segments; ++i) {
        // Worked out from the segment's number rather than by adding a step each time, so rounding
        // does not build up and the last point lands on `a1`. A quarter turn in 4 segments ends
        // them at 22.5, 45, 67.5 and 90 degrees.
        const float t1 = a0 + (a1 - a0) * static_cast<float>(i + 1) / static_cast<float>(segments);
        const float c1 = std::cos(t1), s1 = std::sin(t1);
        solid(cx + c0 * outer, cy + s0 * outer, c);
        solid(cx + c1 * outer, cy + s1 * outer, c);
        solid(cx + c1 * inner, cy + s1 * inner, c);
        if (inner > 0) {
            solid(cx + c0 * outer, cy + s0 * outer, c);
            solid(cx + c1 * inner, cy + s1 * inner, c);
            solid(cx + c0 * inner, cy + s0 * inner, c);
        }
        c0 = c1;
        s0 = s1;
    }
}

void Batch2D::line(float x0, float y0, float x1, float y1, float width, Color c) {
    const float dx = x1 - x0, dy = y1 - y0;
    const float len = std::sqrt(dx * dx + dy * dy);
    // A line without length has no direction, and the division below would be by zero.
    if (len <= 0) return;
    // The offset is half the width, at right angles to the line: from (0, 0) to (10, 0) at width 4
    // it is 2 pixels in y, giving a band from -2 to 2. The ends are cut square at the two points.
    const float nx = -dy / len * width / 2, ny = dx / len * width / 2;
    triangle(x0 + nx, y0 + ny, x1 + nx, y1 + ny, x1 - nx, y1 - ny, c);
    triangle(x0 + nx, y0 + ny, x1 - nx, y1 - ny, x0 - nx, y0 - ny, c);
}

// A texture without a GL name draws nothing, so a picture that is not there simply leaves a gap.
// `v0` goes to the top edge, matching the batch's downward y.
void Batch2D::image(const Texture& t, float x, float y, float w, float h, Color tint) {
    if (!t.id) return;
    use(t.id);
    push(x, y, t.u0, t.v0, tint);
    push(x + w, y, t.u1, t.v0, tint);
    push(x + w, y + h, t.u1, t.v1, tint);
    push(x, y, t.u0, t.v0, tint);
    push(x + w, y + h, t.u1, t.v1, tint);
    push(x, y + h, t.u0, t.v1, tint);
}

// --- the scene target ----------------------------------------------------------

float defaultRenderScale(int width, int height) {
    // Multiplied as doubles so that a huge screen cannot overflow an int, with each side at least
    // 1 so that an empty window does not divide by zero.
    const double pixels = static_cast<double>(std::max(width, 1)) * std::max(height, 1);
    constexpr double kPixels = 1280.0 * 720.0;
    if (pixels <= kPixels) return 1;
    // The square root is there because the scale applies to both sides: 1920 x 1080 has 2.25 times
    // the pixels aimed for and gets 0.667, which is 1280 x 720. At 3840 x 2160 the root is 0.333
    // and the floor of 0.5 takes over.
    return static_cast<float>(std::max(0.5, std::sqrt(kPixels / pixels)));
}

float renderScaleFor(float asked, int width, int height) {
    // Written as a negated comparison so that NaN takes the default too, along with zero and
    // negative values. Other requests are clamped: 0.3 becomes 0.5 and 2 becomes 1.
    if (!(asked > 0)) return defaultRenderScale(width, height);
    return std::clamp(asked, 0.5f, 1.0f);
}

int scaledPixels(int pixels, float scale) {
    // Rounds to the nearest pixel, halves upwards: 3 pixels at 0.5 make 2. The floor of one keeps
    // an empty window from asking for a picture of no size.
    return std::max(1, static_cast<int>(std::lround(static_cast<double>(pixels) * scale)));
}

SceneTarget::~SceneTarget() { release(); }

// Zeroing the size matters as much as zeroing the names: the next `bind` makes new objects, and
// the size mismatch is what gives them storage.
void SceneTarget::release() {
    if (framebuffer_) glDeleteFramebuffers(1, &framebuffer_);
    if (color_) glDeleteTextures(1, &color_);
    if (depth_) glDeleteRenderbuffers(1, &depth_);
    if (vao_) {
        if (vao_ == boundVertexArray) bindVertexArray(0);
        glDeleteVertexArrays(1, &vao_);
    }
    if (program_) glDeleteProgram(program_);
    framebuffer_ = color_ = depth_ = vao_ = program_ = 0;
    width_ = height_ = 0;
    complete_ = false;
}

SceneTarget::SceneTarget(SceneTarget&& other) noexcept
    : framebuffer_(std::exchange(other.framebuffer_, 0)),
      color_(std::exchange(other.color_, 0)),
      depth_(std::exchange(other.depth_, 0)),
      program_(std::exchange(other.program_, 0)),
      vao_(std::exchange(other.vao_, 0)),
      picture_(other.picture_),
      width_(std::exchange(other.width_, 0)),
      height_(std::exchange(other.height_, 0)),
      complete_(std::exchange(other.complete_, false)) {}

SceneTarget& SceneTarget::operator=(SceneTarget&& other) noexcept {
    if (this != &other) {
        release();
        framebuffer_ = std::exchange(other.framebuffer_, 0);
        color_ = std::exchange(other.color_, 0);
        depth_ = std::exchange(other.depth_, 0);
        program_ = std::exchange(other.program_, 0);
        vao_ = std::exchange(other.vao_, 0);
        picture_ = other.picture_;
        width_ = std::exchange(other.width_, 0);
        height_ = std::exchange(other.height_, 0);
        complete_ = std::exchange(other.complete_, false);
    }
    return *this;
}

bool SceneTarget::bind(int width, int height) {
    // The names are made once and kept across size changes; only the storage behind them is remade
    // below.
    if (!framebuffer_) {
        program_ = linkProgram(kStretchVertex, kStretchFragment);
        picture_ = glGetUniformLocation(program_, "uPicture");
        glGenVertexArrays(1, &vao_);
        glGenFramebuffers(1, &framebuffer_);
        glGenTextures(1, &color_);
        glGenRenderbuffers(1, &depth_);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    // The size is recorded before the driver's verdict, so a size it refuses is not tried again
    // every frame: `complete_` stays false and `bind` returns false until another size is asked
    // for.
    if (width != width_ || height != height_) {
        width_ = width;
        height_ = height;
        glBindTexture(GL_TEXTURE_2D, color_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        // Clamped, so that the screen's edge rows blend nothing from the opposite edge.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glBindRenderbuffer(GL_RENDERBUFFER, depth_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color_, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
        // Checked only after both attachments have storage, since the answer depends on their
        // formats and sizes.
        complete_ = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        drawCounts().stateChanges += 2;
    }
    if (!complete_) {
        // Falls back to framebuffer 0, so drawing that goes on after a refusal does not land in an
        // unusable picture.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return false;
    }
    glViewport(0, 0, width, height);
    // A clear obeys the depth mask: had earlier drawing left depth writes off, the old depths
    // would stay and hide parts of the new view.
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    ++drawCounts().stateChanges;
    return true;
}

// Call it while this picture is still the bound framebuffer, straight after drawing the view: the
// first invalidation applies to whatever is bound. Depth test, blending and face culling are left
// off afterwards.
void SceneTarget::stretchOnto(GLuint framebuffer, int width, int height) {
    // The depth is not needed after the view: a tiled GPU then need not write it out.
    const GLenum depth = GL_DEPTH_ATTACHMENT;
    glInvalidateFramebuffer(GL_FRAMEBUFFER, 1, &depth);
    // Bound before the picture is sampled, because reading a texture that is also being drawn into
    // gives undefined results.
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    // Every pixel of the screen is written and its depth is not used: a tiled
    // GPU need not read back the last frame's (the screen was not cleared).
    const GLenum window[2] = {GL_COLOR, GL_DEPTH}, attached[2] = {GL_COLOR_ATTACHMENT0, GL_DEPTH_ATTACHMENT};
    // GL names the parts of the window's own framebuffer differently from those of one made by the
    // program, and the wrong set is an error, hence the choice by whether `framebuffer` is 0.
    glInvalidateFramebuffer(GL_FRAMEBUFFER, 2, framebuffer == 0 ? window : attached);
    glViewport(0, 0, width, height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glUseProgram(program_);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, color_);
    glUniform1i(picture_, 0);
    // This vertex array has no attributes enabled: the shader makes its corners from the vertex
    // number, and no mesh's buffers left bound are read.
    bindVertexArray(vao_);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    DrawCounts& counts = drawCounts();
    ++counts.drawCalls;
    counts.triangles += 2;
    counts.stateChanges += 7;  // framebuffer, depth, blend, program, texture, uniform, vertex array
}

}  // namespace rd::gfx
