#include "render/meshes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>

namespace rd::gfx {

namespace {

Color rgb(float r, float g, float b) { return {r, g, b, 1}; }
Color mean(Color a, Color b) { return {(a.r + b.r) / 2, (a.g + b.g) / 2, (a.b + b.b) / 2, (a.a + b.a) / 2}; }

const Color kGlass = rgb(0.10f, 0.13f, 0.18f);
const Color kTrim = rgb(0.07f, 0.07f, 0.08f);
const Color kHeadlight = rgb(1.0f, 0.96f, 0.80f);
const Color kTailLight = rgb(0.85f, 0.06f, 0.05f);
const Color kWhite = rgb(1, 1, 1);
const Color kRiser = rgb(0.55f, 0.56f, 0.6f);

/// A small deterministic hash in 0..1: scenery must not draw on the game's random numbers.
float hash01(std::uint32_t n) {
    n = (n ^ 61u) ^ (n >> 16);
    n *= 9u;
    n ^= n >> 4;
    n *= 0x27d4eb2du;
    n ^= n >> 15;
    return static_cast<float>(n & 0xffffffu) / static_cast<float>(0x1000000);
}

}  // namespace

void MeshBuilder::triangle(Vec3 a, Vec3 b, Vec3 c, Color color, float paint, bool glow) {
    Vec3 n = glow ? Vec3{} : normalized(cross(b - a, c - a));
    for (Vec3 p : {a, b, c})
        vertices.push_back({p.x, p.y, p.z, n.x, n.y, n.z, color.r, color.g, color.b, paint});
}

void MeshBuilder::quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Color color, float paint, bool glow) {
    // One normal for both halves, so a flat face is lit evenly.
    const Vec3 n = glow ? Vec3{} : normalized(cross(b - a, c - a));
    for (Vec3 p : {a, b, c, a, c, d})
        vertices.push_back({p.x, p.y, p.z, n.x, n.y, n.z, color.r, color.g, color.b, paint});
}

namespace {

/// A quad whose normal is turned to face away from `inside`.
void face(MeshBuilder& m, Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 inside, Color color, float paint) {
    const Vec3 n = cross(b - a, c - a);
    const Vec3 mid = (a + b + c + d) * 0.25f;
    if (dot(n, mid - inside) < 0) m.quad(d, c, b, a, color, paint);
    else m.quad(a, b, c, d, color, paint);
}

}  // namespace

void MeshBuilder::box(Vec3 c, Vec3 h, Color color, float paint) {
    frustum(c.x - h.x, c.x + h.x, c.z - h.z, c.z + h.z, c.y - h.y, c.y + h.y, 0, 0, 0, color, color, paint,
            paint);
}

void MeshBuilder::frustum(float x0, float x1, float z0, float z1, float y0, float y1, float insetX,
                          float insetFront, float insetBack, Color side, Color top, float sidePaint,
                          float topPaint) {
    const Vec3 b00{x0, y0, z0}, b10{x1, y0, z0}, b11{x1, y0, z1}, b01{x0, y0, z1};
    const Vec3 t00{x0 + insetX, y1, z0 + insetBack}, t10{x1 - insetX, y1, z0 + insetBack};
    const Vec3 t11{x1 - insetX, y1, z1 - insetFront}, t01{x0 + insetX, y1, z1 - insetFront};
    const Vec3 inside{(x0 + x1) / 2, (y0 + y1) / 2, (z0 + z1) / 2};
    face(*this, b00, b10, t10, t00, inside, side, sidePaint);  // back
    face(*this, b11, b01, t01, t11, inside, side, sidePaint);  // front
    face(*this, b01, b00, t00, t01, inside, side, sidePaint);  // left
    face(*this, b10, b11, t11, t10, inside, side, sidePaint);  // right
    face(*this, t00, t10, t11, t01, inside, top, topPaint);    // top
    face(*this, b00, b01, b11, b10, inside, side, sidePaint);  // bottom
}

void MeshBuilder::cylinderX(Vec3 c, float radius, float halfWidth, Color side, Color cap, int segments) {
    for (int i = 0; i < segments; ++i) {
        const float a0 = 2 * kPi * static_cast<float>(i) / static_cast<float>(segments);
        const float a1 = 2 * kPi * static_cast<float>(i + 1) / static_cast<float>(segments);
        const Vec3 p0{0, std::sin(a0) * radius, std::cos(a0) * radius},
            p1{0, std::sin(a1) * radius, std::cos(a1) * radius};
        const Vec3 l{-halfWidth, 0, 0}, r{halfWidth, 0, 0};
        face(*this, c + p0 + l, c + p1 + l, c + p1 + r, c + p0 + r, c, side, 0);
        triangle(c + l, c + p0 + l, c + p1 + l, cap);
        triangle(c + r, c + p1 + r, c + p0 + r, cap);
    }
    // Fix the caps' normals to point out along the axle.
    for (std::size_t i = vertices.size() - static_cast<std::size_t>(segments) * 12; i < vertices.size();
         ++i) {
        Vertex3& v = vertices[i];
        if (std::fabs(v.nx) > 0.5f) v.nx = v.px > c.x ? 1.0f : -1.0f, v.ny = 0, v.nz = 0;
    }
}

void MeshBuilder::cylinderY(Vec3 base, float radius, float topRadius, float height, Color color,
                            int segments) {
    for (int i = 0; i < segments; ++i) {
        const float a0 = 2 * kPi * static_cast<float>(i) / static_cast<float>(segments);
        const float a1 = 2 * kPi * static_cast<float>(i + 1) / static_cast<float>(segments);
        const Vec3 d0{std::cos(a0), 0, std::sin(a0)}, d1{std::cos(a1), 0, std::sin(a1)};
        const Vec3 top = base + Vec3{0, height, 0};
        if (topRadius <= 0) {
            const Vec3 a = base + d0 * radius, b = base + d1 * radius;
            const Vec3 n = normalized(cross(b - a, top - a));
            const Vec3 out = normalized(d0 + d1);
            const std::size_t from = vertices.size();
            const Vec3 nn = dot(n, out) < 0 ? n * -1.0f : n;
            for (Vec3 p : {a, b, top})
                vertices.push_back({p.x, p.y, p.z, nn.x, nn.y, nn.z, color.r, color.g, color.b, 0});
            turnToward(from, out);
        } else {
            face(*this, base + d0 * radius, base + d1 * radius, top + d1 * topRadius, top + d0 * topRadius,
                 base + Vec3{0, height / 2, 0}, color, 0);
        }
    }
}

void MeshBuilder::flatQuad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Color color) {
    const Vec3 n{0, 1, 0};
    const std::size_t from = vertices.size();
    for (Vec3 p : {a, b, c, a, c, d})
        vertices.push_back({p.x, p.y, p.z, n.x, n.y, n.z, color.r, color.g, color.b, 0});
    turnToward(from, n);
}

void MeshBuilder::turnToward(std::size_t from, Vec3 toward) {
    for (std::size_t i = from; i + 2 < vertices.size(); i += 3) {
        const Vertex3 &a = vertices[i], &b = vertices[i + 1], &c = vertices[i + 2];
        const Vec3 n =
            cross(Vec3{b.px - a.px, b.py - a.py, b.pz - a.pz}, Vec3{c.px - a.px, c.py - a.py, c.pz - a.pz});
        if (dot(n, toward) < 0) std::swap(vertices[i + 1], vertices[i + 2]);
    }
}

void MeshBuilder::bothSides(std::size_t from) {
    const std::size_t to = vertices.size();
    for (std::size_t i = from; i + 2 < to; i += 3)
        for (std::size_t k : {i, i + 2, i + 1}) vertices.push_back(vertices[k]);
}

// --- cars --------------------------------------------------------------------

namespace {

struct Body {
    float length = 4.2f;  // bumper to bumper
    float bodyBottom = 0.28f, bodyTop = 0.78f;
    float cabinBack = -1.3f, cabinFront = 0.7f, cabinTop = 1.42f;
    float insetFront = 0.6f, insetBack = 0.4f;
    float wheelRadius = 0.33f;
    float wheelBase = 2.6f;
};

void lights(MeshBuilder& m, const Body& b) {
    const float front = b.length / 2, back = -b.length / 2;
    const float y = b.bodyTop - 0.14f;
    for (float side : {-1.0f, 1.0f}) {
        m.box({side * 0.62f, y, front + 0.005f}, {0.2f, 0.07f, 0.02f}, kHeadlight);
        m.box({side * 0.66f, y, back - 0.005f}, {0.16f, 0.07f, 0.02f}, kTailLight);
    }
    m.box({0, b.bodyBottom + 0.08f, front + 0.02f}, {0.86f, 0.09f, 0.04f}, kTrim);  // bumpers
    m.box({0, b.bodyBottom + 0.08f, back - 0.02f}, {0.86f, 0.09f, 0.04f}, kTrim);
    m.box({0, y - 0.02f, front + 0.01f}, {0.34f, 0.07f, 0.015f}, kTrim);  // grille
}

void lowerBody(MeshBuilder& m, const Body& b) {
    const float hw = 0.9f;
    // Slightly tapered shoulders, then a dark sill between the wheels.
    m.frustum(-hw, hw, -b.length / 2, b.length / 2, b.bodyBottom, b.bodyTop, 0.04f, 0.18f, 0.08f, kWhite,
              kWhite, 1, 1);
    m.box({0, b.bodyBottom - 0.05f, 0}, {hw - 0.05f, 0.06f, b.length / 2 - 0.5f}, kTrim);
}

void cabin(MeshBuilder& m, const Body& b, float roofPaint = 1) {
    // The glasshouse, then a painted roof panel on it.
    m.frustum(-0.82f, 0.82f, b.cabinBack, b.cabinFront, b.bodyTop, b.cabinTop - 0.06f, 0.1f, b.insetFront,
              b.insetBack, kGlass, kGlass, 0, 0);
    const float ix = 0.1f + 0.02f;
    const float zf = b.cabinFront - b.insetFront + 0.02f, zb = b.cabinBack + b.insetBack - 0.02f;
    m.box({0, b.cabinTop - 0.03f, (zf + zb) / 2}, {0.82f - ix, 0.035f, std::max(0.1f, (zf - zb) / 2)}, kWhite,
          roofPaint);
    // Pillars between the windows, in body colour.
    for (float side : {-1.0f, 1.0f})
        m.box({side * 0.77f, (b.bodyTop + b.cabinTop) / 2, (b.cabinFront + b.cabinBack) / 2 + 0.05f},
              {0.03f, (b.cabinTop - b.bodyTop) / 2 - 0.04f, 0.04f}, kWhite, 1);
}

Body bodyFor(BodyStyle style) {
    Body b;
    b.length = bodyLength(style);
    if (style == BodyStyle::Hatch) {
        b.cabinBack = -1.85f, b.cabinFront = 0.55f, b.cabinTop = 1.48f, b.insetFront = 0.65f,
        b.insetBack = 0.12f, b.wheelBase = 2.45f;
    } else if (style == BodyStyle::Saloon) {
        b.cabinBack = -1.35f, b.cabinFront = 0.85f, b.cabinTop = 1.42f, b.insetFront = 0.6f,
        b.insetBack = 0.5f, b.wheelBase = 2.75f;
    } else if (style == BodyStyle::Coupe) {
        b.bodyBottom = 0.24f, b.bodyTop = 0.7f, b.cabinBack = -1.5f, b.cabinFront = 0.6f, b.cabinTop = 1.22f,
        b.insetFront = 0.75f, b.insetBack = 0.95f, b.wheelBase = 2.6f;
    } else if (style == BodyStyle::Estate) {
        b.cabinBack = -2.25f, b.cabinFront = 0.9f, b.cabinTop = 1.47f, b.insetFront = 0.6f,
        b.insetBack = 0.08f, b.wheelBase = 2.8f;
    } else if (style == BodyStyle::Roadster) {
        b.bodyBottom = 0.24f, b.bodyTop = 0.7f, b.wheelBase = 2.4f;
    } else if (style == BodyStyle::Pickup) {
        b.bodyBottom = 0.36f, b.bodyTop = 0.95f, b.cabinBack = -0.3f, b.cabinFront = 1.1f, b.cabinTop = 1.85f,
        b.insetFront = 0.35f, b.insetBack = 0.05f, b.wheelRadius = 0.4f, b.wheelBase = 3.1f;
    } else if (style == BodyStyle::Van) {
        b.bodyBottom = 0.32f, b.bodyTop = 0.95f, b.cabinBack = -2.42f, b.cabinFront = 1.45f,
        b.cabinTop = 2.05f, b.insetFront = 0.75f, b.insetBack = 0.02f, b.wheelRadius = 0.36f,
        b.wheelBase = 3.0f;
    }
    return b;
}

}  // namespace

std::vector<Vertex3> carBody(BodyStyle style, WheelLayout& wheels) {
    const Body b = bodyFor(style);
    MeshBuilder m;
    lowerBody(m, b);
    lights(m, b);
    if (style == BodyStyle::Roadster) {
        // Open top: a dark cockpit tub, a raked windscreen and two roll hoops.
        m.box({0, b.bodyTop + 0.005f, -0.45f}, {0.7f, 0.01f, 0.75f}, kTrim);
        const Vec3 a{-0.78f, b.bodyTop, 0.45f}, c{0.78f, b.bodyTop, 0.45f};
        const Vec3 d{-0.74f, b.bodyTop + 0.38f, 0.12f}, e{0.74f, b.bodyTop + 0.38f, 0.12f};
        const std::size_t screen = m.vertices.size();
        m.quad(a, c, e, d, kGlass);
        m.bothSides(screen);  // seen through the open top from behind too
        for (float side : {-0.38f, 0.38f})
            m.box({side, b.bodyTop + 0.3f, -0.95f}, {0.18f, 0.28f, 0.08f}, kTrim);
        m.frustum(-0.85f, 0.85f, -2.0f, -1.1f, b.bodyTop, b.bodyTop + 0.12f, 0.1f, 0.1f, 0.2f, kWhite, kWhite,
                  1, 1);
    } else if (style == BodyStyle::Pickup) {
        cabin(m, b);
        // The load bed: a dark floor between painted walls.
        const float z0 = -b.length / 2 + 0.05f, z1 = b.cabinBack - 0.05f, top = b.bodyTop + 0.38f;
        m.box({0, b.bodyTop + 0.01f, (z0 + z1) / 2}, {0.8f, 0.01f, (z1 - z0) / 2}, kTrim);
        for (float side : {-1.0f, 1.0f})
            m.box({side * 0.85f, (b.bodyTop + top) / 2, (z0 + z1) / 2},
                  {0.05f, (top - b.bodyTop) / 2, (z1 - z0) / 2}, kWhite, 1);
        m.box({0, (b.bodyTop + top) / 2, z0 + 0.05f}, {0.9f, (top - b.bodyTop) / 2, 0.05f}, kWhite, 1);
    } else if (style == BodyStyle::Van) {
        // A tall painted box with the windscreen and side windows set into it.
        m.frustum(-0.9f, 0.9f, b.cabinBack, b.cabinFront, b.bodyTop, b.cabinTop, 0.05f, b.insetFront,
                  b.insetBack, kWhite, kWhite, 1, 1);
        const float zf = b.cabinFront - 0.02f;
        const Vec3 a{-0.82f, b.bodyTop + 0.08f, zf - 0.04f}, c{0.82f, b.bodyTop + 0.08f, zf - 0.04f};
        const Vec3 d{-0.78f, b.cabinTop - 0.12f, zf - b.insetFront + 0.1f},
            e{0.78f, b.cabinTop - 0.12f, zf - b.insetFront + 0.1f};
        m.quad(a, c, e, d, kGlass);
        for (float side : {-1.0f, 1.0f})
            m.box({side * 0.87f, b.bodyTop + 0.5f, 0.35f}, {0.02f, 0.27f, 0.5f}, kGlass);
    } else {
        cabin(m, b);
    }
    wheels.radius = b.wheelRadius;
    wheels.frontZ = b.wheelBase / 2;
    wheels.rearZ = -b.wheelBase / 2;
    wheels.halfTrack = 0.8f;
    return m.vertices;
}

std::vector<Vertex3> wheel(const WheelLayout& w) {
    MeshBuilder m;
    m.cylinderX({0, 0, 0}, w.radius, w.width / 2, rgb(0.06f, 0.06f, 0.06f), rgb(0.55f, 0.56f, 0.58f), 18);
    // A pale spoke across each face, so that the wheel is seen to turn.
    for (float side : {-1.0f, 1.0f})
        m.box({side * (w.width / 2 + 0.004f), 0, 0}, {0.006f, w.radius * 0.72f, 0.05f},
              rgb(0.92f, 0.92f, 0.9f));
    return m.vertices;
}

// --- the stadium -------------------------------------------------------------

namespace {

using Sample = TrackSample;

Vec3 offset(const Sample& s, float by, float y) { return Vec3{s.p.x, y, s.p.z} + s.right * by; }

/// A strip between two offsets from the centre line, from sample i to i + 1.
void strip(MeshBuilder& m, const Sample& a, const Sample& b, float from, float to, float y, Color c) {
    m.flatQuad(offset(a, from, y), offset(a, to, y), offset(b, to, y), offset(b, from, y), c);
}

float turning(const std::vector<Sample>& line, std::size_t i) {
    const std::size_t n = line.size();
    const Vec3 r0 = line[(i + n - 2) % n].right, r1 = line[(i + 2) % n].right;
    return 1 - dot(r0, r1);
}

void grandstand(MeshBuilder& m, const Sample& s, float from, float length, std::uint32_t seed,
                Detail detail) {
    const bool far = detail != Detail::Full;
    const Vec3 f{-s.right.z, 0, s.right.x};  // along the track
    auto place = [&](float across, float y, float alongBy) {
        return Vec3{s.p.x, y, s.p.z} + s.right * across + f * alongBy;
    };
    const int steps = 6;
    for (int k = 0; k < steps; ++k) {
        const float a0 = from + static_cast<float>(k) * 1.6f, a1 = a0 + 1.6f;
        const float y = 0.6f + static_cast<float>(k) * 1.0f;
        // Riser and tread, then the crowd as coloured blocks on the tread.
        const std::size_t riser = m.vertices.size();
        m.quad(place(a0, y - 1.0f, 0), place(a0, y - 1.0f, length), place(a0, y, length), place(a0, y, 0),
               kRiser);
        m.bothSides(riser);  // glimpsed through the stand's open ends from behind
        m.flatQuad(place(a0, y, 0), place(a1, y, 0), place(a1, y, length), place(a0, y, length),
                   rgb(0.68f, 0.69f, 0.72f));
        // Each seat's spectator, or none (the riser behind shows through).
        std::vector<std::pair<float, Color>> seats;
        for (float z = 0.4f; z < length - 0.4f; z += 0.9f) {
            const std::uint32_t h =
                seed * 7919u + static_cast<std::uint32_t>(k * 1000) + static_cast<std::uint32_t>(z * 10);
            const bool empty = hash01(h) < 0.25f;
            seats.push_back({z, empty ? kRiser
                                      : rgb(0.3f + 0.7f * hash01(h + 1), 0.2f + 0.7f * hash01(h + 2),
                                            0.2f + 0.7f * hash01(h + 3))});
        }
        const Vec3 across = s.right * 0.3f, up{0, 0.9f, 0};
        // A spectator is a front and a top: the back of a stand is never seen.
        // Far off the top is seen edge on and left out.
        auto block = [&](float z0, float z1, Color c0, Color c1) {
            const Vec3 p0 = place(a0 + 0.7f, y, z0), p1 = place(a0 + 0.7f, y, z1);
            const std::size_t front = m.vertices.size();
            m.quad(p0 - across, p1 - across, p1 - across + up, p0 - across + up, c0);
            m.turnToward(front, s.right * -1.0f);
            if (!far) m.flatQuad(p0 - across + up, p0 + across + up, p1 + across + up, p1 - across + up, c0);
            // Shaded from one end to the other: the colours of the seats there.
            for (std::size_t i = front; i < m.vertices.size(); ++i) {
                Vertex3& v = m.vertices[i];
                const Vec3 at{v.px - p0.x, 0, v.pz - p0.z};
                const Color c = dot(at, f) > (z1 - z0) / 2 ? c1 : c0;
                v.r = c.r, v.g = c.g, v.b = c.b;
            }
        };
        if (!far) {
            for (const auto& [z, shirt] : seats)
                if (!(shirt == kRiser)) block(z - 0.3f, z + 0.3f, shirt, shirt);
        } else {
            // Far off, four seats (eight further still) are one front whose
            // ends take the mean of their halves' seats, a third of it the
            // riser seen between them.
            const std::size_t group = detail == Detail::Distant ? 8 : 4;
            auto mean = [&](std::size_t i, std::size_t j) {
                float r = 0, g = 0, b = 0;
                for (std::size_t k2 = i; k2 <= j; ++k2)
                    r += seats[k2].second.r, g += seats[k2].second.g, b += seats[k2].second.b;
                const float w = 2.0f / 3 / static_cast<float>(j - i + 1);
                return rgb(r * w + kRiser.r / 3, g * w + kRiser.g / 3, b * w + kRiser.b / 3);
            };
            for (std::size_t i = 0; i < seats.size(); i += group) {
                const std::size_t j = std::min(i + group - 1, seats.size() - 1), mid = i + (j - i) / 2;
                block(seats[i].first - 0.3f, seats[j].first + 0.3f, mean(i, mid),
                      mean(std::min(mid + 1, j), j));
            }
        }
    }
    const float back = from + static_cast<float>(steps) * 1.6f;
    const float top = 0.6f + static_cast<float>(steps) * 1.0f;
    // The back wall and the roof are seen from the track and from outside or above.
    const std::size_t shell = m.vertices.size();
    m.quad(place(back, 0, 0), place(back, 0, length), place(back, top + 3, length), place(back, top + 3, 0),
           rgb(0.45f, 0.46f, 0.5f));
    // A roof on posts.
    m.quad(place(from - 1, top + 3.2f, 0), place(back + 0.5f, top + 3.6f, 0),
           place(back + 0.5f, top + 3.6f, length), place(from - 1, top + 3.2f, length),
           rgb(0.82f, 0.84f, 0.88f));
    m.bothSides(shell);
    for (float z = 0; z <= length; z += length / 4)
        m.box(place(from - 0.5f, (top + 3.2f) / 2, z), {0.12f, (top + 3.2f) / 2, 0.12f},
              rgb(0.3f, 0.3f, 0.32f));
}

void lampPost(MeshBuilder& m, Vec3 base, Vec3 towardTrack, bool far) {
    const Color steel = rgb(0.42f, 0.44f, 0.47f);
    m.cylinderY(base, 0.14f, 0.1f, 11, steel, far ? 4 : 6);
    const Vec3 head = base + Vec3{0, 11, 0} + towardTrack * 2.2f;
    const std::size_t arm = m.vertices.size();
    m.box(base + Vec3{0, 11, 0} + towardTrack * 1.1f,
          {0.08f + std::fabs(towardTrack.x) * 1.1f, 0.08f, 0.08f + std::fabs(towardTrack.z) * 1.1f}, steel);
    // Far off the arm is its two long sides and the head has neither top nor
    // bottom (the glow covers that): the rest is under a pixel wide there or
    // seen from above, which only the top-down view does, from close by.
    if (far) {
        std::vector<Vertex3> sides;
        for (std::size_t i = arm; i < m.vertices.size(); i += 3)
            if (std::fabs(m.vertices[i].nx * towardTrack.x + m.vertices[i].nz * towardTrack.z) < 0.5f &&
                std::fabs(m.vertices[i].ny) < 0.5f)
                sides.insert(sides.end(), m.vertices.begin() + static_cast<std::ptrdiff_t>(i),
                             m.vertices.begin() + static_cast<std::ptrdiff_t>(i + 3));
        m.vertices.resize(arm);
        m.vertices.insert(m.vertices.end(), sides.begin(), sides.end());
    }
    m.box(head, {0.5f, 0.14f, 0.5f}, steel);
    if (far) m.vertices.resize(m.vertices.size() - 12);  // the box's last two faces: top, bottom
    MeshBuilder glow;
    glow.quad(head + Vec3{-0.42f, -0.15f, -0.42f}, head + Vec3{0.42f, -0.15f, -0.42f},
              head + Vec3{0.42f, -0.15f, 0.42f}, head + Vec3{-0.42f, -0.15f, 0.42f}, rgb(1, 0.95f, 0.7f), 0,
              true);
    m.vertices.insert(m.vertices.end(), glow.vertices.begin(), glow.vertices.end());
}

void tree(MeshBuilder& m, Vec3 base, float size, float shade, Detail detail) {
    const Color leaf = rgb(0.12f + 0.08f * shade, 0.36f + 0.16f * shade, 0.14f + 0.05f * shade);
    if (detail == Detail::Distant) {
        // Beyond 200 m the trunk under the crown is under a pixel wide and a
        // few tall, and a three-sided cone a tenth wider has the crown's
        // outline within a pixel.
        m.cylinderY(base + Vec3{0, 1.6f * size, 0}, 2.4f * size, 0, 5.2f * size, leaf, 3);
        return;
    }
    if (detail == Detail::Far) {
        // One five-sided cone over both tiers' outline, on a trunk that is a
        // three-sided spike as wide as the trunk where it meets the ground.
        m.cylinderY(base, 0.3f * size, 0, 2.4f * size, rgb(0.36f, 0.25f, 0.15f), 3);
        m.cylinderY(base + Vec3{0, 1.6f * size, 0}, 2.2f * size, 0, 5.2f * size, leaf, 5);
        return;
    }
    m.cylinderY(base, 0.25f * size, 0.18f * size, 2.2f * size, rgb(0.36f, 0.25f, 0.15f), 4);
    m.cylinderY(base + Vec3{0, 1.6f * size, 0}, 2.2f * size, 0, 4.2f * size, leaf, 7);
    m.cylinderY(base + Vec3{0, 3.4f * size, 0}, 1.6f * size, 0, 3.4f * size, leaf, 7);
}

}  // namespace

namespace {

/// The centre line's point `along` metres from its first sample, wrapping
/// round the lap, with the direction across the track there.
Sample sampleAlong(const std::vector<Sample>& line, float along) {
    const Sample& last = line.back();
    const float lap = last.along + (line.front().p - last.p).length();
    if (lap <= 0) return line.front();
    along = std::fmod(along, lap);
    if (along < 0) along += lap;
    std::size_t i = 0;
    while (i + 1 < line.size() && line[i + 1].along <= along) ++i;
    const Sample& a = line[i];
    const Sample& b = line[(i + 1) % line.size()];
    const float span = (i + 1 < line.size() ? b.along : lap) - a.along;
    const float t = span > 0 ? (along - a.along) / span : 0;
    Sample s;
    s.p = a.p + (b.p - a.p) * t;
    s.right = a.right + (b.right - a.right) * t;
    const float len = s.right.length();
    s.right = len > 0 ? s.right * (1 / len) : a.right;
    s.along = along;
    return s;
}

}  // namespace

std::vector<Vertex3> stadium(const std::vector<TrackSample>& line, float halfWidth, float vergeWidth,
                             float barrierOffset, float startLine, Detail detail) {
    MeshBuilder m;
    const bool far = detail != Detail::Full;
    // Grass in mown stripes, so the ground itself shows speed.
    const float tile = 24, extent = 600;
    const Color lightGrass = rgb(0.30f, 0.52f, 0.22f), darkGrass = rgb(0.26f, 0.47f, 0.19f);
    // Tiles are cut where the cells the stadium is split into meet, so that
    // a cell's grass is its whole square in every detail: in distant detail it
    // is that square in the stripes' mean colour, and beside a cell drawn in
    // full it leaves neither a gap nor an overlap.
    if (detail == Detail::Distant) {
        const Color mean{(lightGrass.r + darkGrass.r) / 2, (lightGrass.g + darkGrass.g) / 2,
                         (lightGrass.b + darkGrass.b) / 2, 1};
        for (float x = -extent; x < extent; x += kStadiumCell)
            for (float z = -extent; z < extent; z += kStadiumCell)
                m.flatQuad({x, 0, z}, {x + kStadiumCell, 0, z}, {x + kStadiumCell, 0, z + kStadiumCell},
                           {x, 0, z + kStadiumCell}, mean);
    } else {
        std::vector<float> at;
        for (float x = -extent; x < extent; x += tile) at.push_back(x);
        for (float x = -extent; x <= extent; x += kStadiumCell) at.push_back(x);
        std::sort(at.begin(), at.end());
        at.erase(std::unique(at.begin(), at.end()), at.end());
        for (std::size_t i = 0; i + 1 < at.size(); ++i)
            for (std::size_t j = 0; j + 1 < at.size(); ++j) {
                const float x = at[i], z = at[j];
                const bool light =
                    (static_cast<int>(std::floor(x / tile)) + static_cast<int>(std::floor(z / tile))) % 2 ==
                    0;
                m.flatQuad({x, 0, z}, {at[i + 1], 0, z}, {at[i + 1], 0, at[j + 1]}, {x, 0, at[j + 1]},
                           light ? lightGrass : darkGrass);
            }
    }
    if (line.size() < 3) return m.vertices;

    const std::size_t n = line.size();
    const float hw = halfWidth;
    // The tarmac, its lines and the walls change colour every second segment
    // at most, so two segments are one where the track runs straight (the same
    // picture) and, far off, everywhere (a chord a few centimetres inside the
    // curve). The kerbs change colour every segment and keep them all.
    auto runsStraight = [&](std::size_t i) { return turning(line, i) < 0.0002f; };
    // In distant detail four segments are one where the track runs straight:
    // from a driving camera a stripe of the tarmac's shading or a dash of the
    // centre line is a third of a pixel deep there, so they take the mean of
    // their colours; the walls keep their panels, which a wall seen across
    // the view shows.
    auto straightFor = [&](std::size_t i, std::size_t count) {
        for (std::size_t k = i; k < i + count; ++k)
            if (k >= n || !runsStraight(k)) return false;
        return true;
    };
    const Color darkTarmac = rgb(0.23f, 0.23f, 0.25f), lightTarmac = rgb(0.25f, 0.25f, 0.27f);
    const Color lines = rgb(0.93f, 0.93f, 0.9f), dash = rgb(0.85f, 0.85f, 0.8f);
    for (std::size_t i = 0, step = 1; i < n; i += step) {
        step = i % 2 == 0 && i + 1 < n && (far || (runsStraight(i) && runsStraight(i + 1))) ? 2 : 1;
        if (detail == Detail::Distant && i % 4 == 0 && straightFor(i, 4)) step = 4;
        const Sample& a = line[i];
        const Sample& b = line[(i + step) % n];
        const bool dark = (i / 2) % 2 == 0;
        if (step == 4) {
            strip(m, a, b, -hw, hw, 0.02f, mean(darkTarmac, lightTarmac));
            // Dashed on the first two (dark) segments, the light tarmac between.
            strip(m, a, b, -0.12f, 0.12f, 0.03f, mean(dash, lightTarmac));
        } else {
            strip(m, a, b, -hw, hw, 0.02f, dark ? darkTarmac : lightTarmac);
            if (i % 4 < 2) strip(m, a, b, -0.12f, 0.12f, 0.03f, dash);  // dashed centre line
        }
        strip(m, a, b, -hw + 0.3f, -hw + 0.6f, 0.03f, lines);
        strip(m, a, b, hw - 0.6f, hw - 0.3f, 0.03f, lines);
        // Kerbs where the track turns, a sand verge elsewhere.
        auto kerbAt = [&](std::size_t k) { return turning(line, k) > 0.0005f; };
        bool oneVerge = step >= 2;
        for (std::size_t k = i; k < i + step; ++k) oneVerge = oneVerge && !kerbAt(k);
        for (std::size_t k = i; k < i + step; k += oneVerge ? step : 1) {
            const Sample& ka = line[k];
            const Sample& kb = line[(k + (oneVerge ? step : 1)) % n];
            const bool kerb = kerbAt(k);
            const Color kerbColor = (k % 2 == 0) ? rgb(0.86f, 0.1f, 0.08f) : rgb(0.95f, 0.95f, 0.95f);
            for (float side : {-1.0f, 1.0f}) {
                if (kerb) strip(m, ka, kb, side * hw, side * (hw + vergeWidth), 0.035f, kerbColor);
                else strip(m, ka, kb, side * hw, side * (hw + vergeWidth), 0.025f, rgb(0.62f, 0.56f, 0.42f));
            }
        }
        // Barriers: a low wall each side, panels alternating white and red.
        for (std::size_t w = i; w < i + step; w += std::min<std::size_t>(step, 2)) {
            const Sample& wa = line[w];
            const Sample& wb = line[(w + std::min<std::size_t>(step, 2)) % n];
            for (float side : {-1.0f, 1.0f}) {
                const float d = side * barrierOffset;
                const Color wall = (w / 2) % 2 == 0 ? rgb(0.92f, 0.92f, 0.92f) : rgb(0.78f, 0.12f, 0.1f);
                const Vec3 a0 = offset(wa, d, 0), b0 = offset(wb, d, 0), a1 = offset(wa, d, 1.0f),
                           b1 = offset(wb, d, 1.0f);
                // The wall is seen from the track and, across the infield, from behind; its top from above.
                const std::size_t face = m.vertices.size();
                m.quad(a0, b0, b1, a1, wall);
                m.bothSides(face);
                if (far) continue;
                const std::size_t top = m.vertices.size();
                const Vec3 a2 = offset(wa, d + side * 0.4f, 1.0f), b2 = offset(wb, d + side * 0.4f, 1.0f);
                m.quad(a1, b1, b2, a2, rgb(0.7f, 0.7f, 0.72f));
                m.turnToward(top, {0, 1, 0});
            }
        }
    }
    // The start and finish line across the tarmac where the race counts its
    // laps: a chequered band centred on it.
    {
        const Sample s = sampleAlong(line, startLine);
        const Vec3 f{-s.right.z, 0, s.right.x};
        const int columns = 16;
        for (int row = 0; row < 2; ++row)
            for (int c = 0; c < columns; ++c) {
                const float x0 = -hw + 2 * hw * static_cast<float>(c) / columns, x1 = x0 + 2 * hw / columns;
                const float z0 = static_cast<float>(row - 1) * 1.0f, z1 = z0 + 1.0f;
                const Vec3 base{s.p.x, 0.04f, s.p.z};
                m.flatQuad(base + s.right * x0 + f * z0, base + s.right * x1 + f * z0,
                           base + s.right * x1 + f * z1, base + s.right * x0 + f * z1,
                           (row + c) % 2 == 0 ? rgb(0.05f, 0.05f, 0.05f) : rgb(0.97f, 0.97f, 0.97f));
            }
        // A gantry over the line.
        for (float side : {-1.0f, 1.0f})
            m.box(offset(s, side * (hw + 2.5f), 3.5f), {0.25f, 3.5f, 0.25f}, rgb(0.3f, 0.3f, 0.33f));
        const Vec3 mid = offset(s, 0, 7.2f);
        m.box(mid,
              {std::fabs(s.right.x) * (hw + 2.7f) + 0.3f, 0.6f, std::fabs(s.right.z) * (hw + 2.7f) + 0.3f},
              rgb(0.1f, 0.1f, 0.12f));
    }
    // Stands along both straights, lamp posts all round the outside.
    float lastLamp = -1e9f;
    int stand = 0;
    float lastStand = -1e9f;
    for (std::size_t i = 0; i < n; ++i) {
        const Sample& s = line[i];
        const bool straight = turning(line, i) < 0.0002f;
        if (s.along - lastLamp > 38) {
            lastLamp = s.along;
            lampPost(m, offset(s, hw + 9, 0), s.right * -1.0f, far);
            lampPost(m, offset(s, -(hw + 9), 0), s.right, far);
        }
        if (straight && s.along - lastStand > 70 && i + 12 < n && turning(line, i + 12) < 0.0002f) {
            lastStand = s.along;
            grandstand(m, s, hw + 12, 40, static_cast<std::uint32_t>(++stand), detail);
        }
    }
    // Trees on a jittered grid, away from the track and the stands.
    for (int gx = -30; gx <= 30; ++gx)
        for (int gz = -30; gz <= 30; ++gz) {
            const std::uint32_t h = static_cast<std::uint32_t>((gx + 100) * 1000 + gz + 100);
            if (hash01(h) < 0.6f) continue;
            const Vec3 p{static_cast<float>(gx) * 16 + (hash01(h + 11) - 0.5f) * 12, 0,
                         static_cast<float>(gz) * 16 + (hash01(h + 13) - 0.5f) * 12};
            float nearest = 1e9f;
            for (std::size_t i = 0; i < n; i += 2) nearest = std::min(nearest, (p - line[i].p).length());
            if (nearest < hw + 26 || nearest > 220) continue;
            tree(m, p, 1.0f + hash01(h + 17) * 0.9f, hash01(h + 19), detail);
        }
    return m.vertices;
}

std::vector<Vertex3> showroomFloor(Vec3 left, Vec3 right) {
    MeshBuilder m;
    // A dark floor with a pool of light round each turntable: one grid, its
    // brightness by the distance to the nearer table.
    auto light = [&](float x, float z) {
        const float d = std::min((Vec3{x, 0, z} - left).length(), (Vec3{x, 0, z} - right).length());
        const float l = 0.05f + 0.3f * std::exp(-std::max(0.0f, d - 3.0f) * 0.22f);
        return Color{l, l, l * 1.12f, 1};
    };
    // Fine cells where the light falls off, the plain dark floor beyond them.
    const float cell = 1.5f, x0 = -27, x1 = 27, z0 = -18, z1 = 30;
    const Vec3 n{0, 1, 0};
    for (float x = x0; x < x1; x += cell)
        for (float z = z0; z < z1; z += cell) {
            const Vec3 p00{x, 0, z}, p10{x + cell, 0, z}, p11{x + cell, 0, z + cell}, p01{x, 0, z + cell};
            for (Vec3 p : {p00, p10, p11, p00, p11, p01}) {
                const Color c = light(p.x, p.z);
                m.vertices.push_back({p.x, p.y, p.z, n.x, n.y, n.z, c.r, c.g, c.b, 0});
            }
        }
    const Color dark = light(x1 + 40, z1 + 40);
    const float far = 200;
    m.flatQuad({-far, 0, z1}, {far, 0, z1}, {far, 0, far}, {-far, 0, far}, dark);
    m.flatQuad({-far, 0, -far}, {far, 0, -far}, {far, 0, z0}, {-far, 0, z0}, dark);
    m.flatQuad({-far, 0, z0}, {x0, 0, z0}, {x0, 0, z1}, {-far, 0, z1}, dark);
    m.flatQuad({x1, 0, z0}, {far, 0, z0}, {far, 0, z1}, {x1, 0, z1}, dark);
    for (Vec3 centre : {left, right})
        for (int i = 0; i < 48; ++i) {
            const float a0 = 2 * kPi * static_cast<float>(i) / 48,
                        a1 = 2 * kPi * static_cast<float>(i + 1) / 48;
            const Vec3 c0 = centre + Vec3{std::cos(a0) * 3.2f, 0.02f, std::sin(a0) * 3.2f};
            const Vec3 c1 = centre + Vec3{std::cos(a1) * 3.2f, 0.02f, std::sin(a1) * 3.2f};
            m.flatQuad(centre + Vec3{0, 0.02f, 0}, centre + Vec3{0, 0.02f, 0}, c1, c0,
                       rgb(0.5f, 0.52f, 0.56f));
            // The turntable's rim, lit.
            const Vec3 e0 = centre + Vec3{std::cos(a0) * 3.38f, 0.02f, std::sin(a0) * 3.38f};
            const Vec3 e1 = centre + Vec3{std::cos(a1) * 3.38f, 0.02f, std::sin(a1) * 3.38f};
            m.quad(c0, c1, e1, e0, rgb(0.95f, 0.85f, 0.55f), 0, true);
        }
    // Seen from above only: its faces turned up for the view's culling.
    m.turnToward(0, {0, 1, 0});
    return m.vertices;
}

std::vector<Chunk> splitIntoChunks(const std::vector<Vertex3>& vertices, float size) {
    std::map<std::pair<int, int>, Chunk> cells;
    for (std::size_t i = 0; i + 2 < vertices.size(); i += 3) {
        const float cx = (vertices[i].px + vertices[i + 1].px + vertices[i + 2].px) / 3;
        const float cz = (vertices[i].pz + vertices[i + 1].pz + vertices[i + 2].pz) / 3;
        const std::pair<int, int> key{static_cast<int>(std::floor(cx / size)),
                                      static_cast<int>(std::floor(cz / size))};
        Chunk& c = cells[key];
        for (std::size_t k = i; k < i + 3; ++k) {
            const Vertex3& v = vertices[k];
            if (c.vertices.empty() && k == i) c.min = c.max = {v.px, v.py, v.pz};
            c.min = {std::min(c.min.x, v.px), std::min(c.min.y, v.py), std::min(c.min.z, v.pz)};
            c.max = {std::max(c.max.x, v.px), std::max(c.max.y, v.py), std::max(c.max.z, v.pz)};
            c.vertices.push_back(v);
        }
    }
    std::vector<Chunk> out;
    for (auto& [key, c] : cells) {
        c.cellX = key.first;
        c.cellZ = key.second;
        out.push_back(std::move(c));
    }
    return out;
}

}  // namespace rd::gfx

namespace rd::gfx {

namespace {

/// A triangle's front, as long as twice its area.
Vec3 frontOf(const Vertex3& a, const Vertex3& b, const Vertex3& c) {
    return cross(Vec3{b.px - a.px, b.py - a.py, b.pz - a.pz}, Vec3{c.px - a.px, c.py - a.py, c.pz - a.pz});
}

}  // namespace

std::vector<FacingGroup> groupByFacing(std::vector<Vertex3>& vertices) {
    // Faces turned nearly straight up first, by the half metre of height (a
    // tier of a stand is seen from above only from above it; the ground, drawn
    // first, stays under what stands on it where the two meet at one depth),
    // then the rest by slope and by bearing in twelve sectors round the
    // compass, so that those facing an eye lie in a few runs, then those
    // turned nearly straight down, from the highest.
    constexpr float kFlat = 0.98f, kHeightStep = 0.5f;
    constexpr int kSectors = 12;
    struct Triangle {
        int kind, sub;
        std::size_t at;
        Vec3 front;
    };
    std::vector<Triangle> triangles;
    triangles.reserve(vertices.size() / 3);
    for (std::size_t i = 0; i + 2 < vertices.size(); i += 3) {
        const Vertex3 &a = vertices[i], &b = vertices[i + 1], &c = vertices[i + 2];
        const Vec3 n = frontOf(a, b, c);
        const float length = n.length();
        if (!(length > 0)) continue;
        const Vec3 front = n * (1 / length);
        const float low = std::min({a.py, b.py, c.py}), high = std::max({a.py, b.py, c.py});
        Triangle t{1, 0, i, front};
        if (front.y > kFlat) {
            t.kind = 0;
            t.sub = static_cast<int>(std::floor(low / kHeightStep));
        } else if (front.y < -kFlat) {
            t.kind = 2;
            t.sub = -static_cast<int>(std::floor(high / kHeightStep));
        } else {
            const int slope = front.y < -0.3f ? 0 : front.y < 0.3f ? 1 : 2;
            const float turn = (std::atan2(front.z, front.x) + kPi) / (2 * kPi);
            const int sector = std::min(static_cast<int>(turn * kSectors), kSectors - 1);
            t.sub = slope * kSectors + sector;
        }
        triangles.push_back(t);
    }
    std::stable_sort(triangles.begin(), triangles.end(), [](const Triangle& x, const Triangle& y) {
        return std::pair{x.kind, x.sub} < std::pair{y.kind, y.sub};
    });
    std::vector<Vertex3> ordered;
    ordered.reserve(triangles.size() * 3);
    std::vector<FacingGroup> groups;
    for (std::size_t from = 0; from < triangles.size();) {
        std::size_t to = from;
        Vec3 sum{};
        while (to < triangles.size() && triangles[to].kind == triangles[from].kind &&
               triangles[to].sub == triangles[from].sub)
            sum = sum + triangles[to++].front;
        FacingGroup g;
        g.first = static_cast<int>(ordered.size());
        g.corners = static_cast<int>(3 * (to - from));
        g.axis = normalized(sum);
        Vec3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
        float leastCos = 1;
        for (std::size_t k = from; k < to; ++k) {
            leastCos = std::min(leastCos, dot(g.axis, triangles[k].front));
            g.spread = std::max(g.spread, (triangles[k].front - g.axis).length());
            for (std::size_t c = triangles[k].at; c < triangles[k].at + 3; ++c) {
                const Vertex3& v = vertices[c];
                lo = {std::min(lo.x, v.px), std::min(lo.y, v.py), std::min(lo.z, v.pz)};
                hi = {std::max(hi.x, v.px), std::max(hi.y, v.py), std::max(hi.z, v.pz)};
                ordered.push_back(v);
            }
        }
        g.cosSpread = std::clamp(leastCos, -1.0f, 1.0f);
        g.sinSpread = std::sqrt(1 - g.cosSpread * g.cosSpread);
        g.centre = (lo + hi) * 0.5f;
        g.nearest = 1e30f;
        for (std::size_t c = static_cast<std::size_t>(g.first); c < ordered.size(); ++c) {
            const Vec3 p{ordered[c].px, ordered[c].py, ordered[c].pz};
            g.radius = std::max(g.radius, (p - g.centre).length());
            g.nearest = std::min(g.nearest, dot(g.axis, p));
        }
        groups.push_back(g);
        from = to;
    }
    vertices = std::move(ordered);
    return groups;
}

bool turnedAway(const FacingGroup& g, Vec3 eye) {
    // A front f within `spread` of the axis a, seen from e at corner p:
    // dot(f, e - p) <= dot(a, e) - nearest + spread * |e - p|, and |e - p| is
    // at most the distance to the centre and the radius. Exact for faces all
    // turned one way (a wall, a stand's tier); the slack keeps faces seen
    // edge on, which rounding may draw as a sliver.
    const Vec3 toEye = eye - g.centre;
    const float distance = toEye.length();
    const float slack = 1e-4f * (distance + g.radius) + 1e-4f;
    if (dot(g.axis, eye) - g.nearest + g.spread * (distance + g.radius) < -slack) return true;
    // Or by angles: seen from a sphere whose directions to the eye lie within
    // b of its centre's, every front is turned away when the axis is more
    // than a right angle plus the spread plus b from that direction.
    if (distance <= g.radius) return false;
    const float sinB = g.radius / distance, cosB = std::sqrt(1 - sinB * sinB);
    if (g.cosSpread * cosB - g.sinSpread * sinB <= 0) return false;  // the spread and b a right angle or more
    const float sinSum = g.sinSpread * cosB + g.cosSpread * sinB;
    return dot(g.axis, toEye) < -(sinSum * distance + slack);
}

}  // namespace rd::gfx
