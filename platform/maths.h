#pragma once
// The small maths the scene uses: vectors, orientations, rectangles, matrices.
//
// World axes: x right, y up, z forward (a heading of 0 faces +z). Rotations
// follow from that: a positive yaw turns the forward axis towards +x (clockwise
// seen from above), a positive pitch tips it down, a positive roll lowers the
// right side. Screen space (rectangles, pointer positions) has its origin at
// the top left with y growing downwards.
#include <cmath>

#include "platform/fmath.h"

namespace rd {

/// The one pi of the code base, for float maths.
inline constexpr float kPi = static_cast<float>(fmath::detail::kPi);

struct Vec2 {
    float x = 0, y = 0;
    friend Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
    friend Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
    friend Vec2 operator*(Vec2 a, float s) { return {a.x * s, a.y * s}; }
    friend bool operator==(Vec2, Vec2) = default;
};

struct Vec3 {
    float x = 0, y = 0, z = 0;
    friend Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
    friend Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
    friend Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
    friend Vec3 operator-(Vec3 a) { return {-a.x, -a.y, -a.z}; }
    friend bool operator==(Vec3, Vec3) = default;
    float length() const { return std::sqrt(x * x + y * y + z * z); }
};

inline float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
/// `v` scaled to length 1; the zero vector stays zero.
inline Vec3 normalized(Vec3 v) {
    const float l = v.length();
    return l > 0 ? v * (1 / l) : v;
}
inline Vec3 lerp(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }

/// An orientation as three angles in radians, applied roll first, then pitch,
/// then yaw (so yaw is the heading whatever the pitch).
struct Orientation {
    float yaw = 0;
    float pitch = 0;
    float roll = 0;
    friend bool operator==(Orientation, Orientation) = default;
};

/// A rotation as the three axes it turns x, y and z into.
struct Basis {
    Vec3 right{1, 0, 0};
    Vec3 up{0, 1, 0};
    Vec3 forward{0, 0, 1};

    static Basis from(Orientation o);
    /// `v` given in this basis's axes, in the axes it is expressed in.
    Vec3 apply(Vec3 v) const { return right * v.x + up * v.y + forward * v.z; }
    /// The inverse rotation applied to `v`.
    Vec3 applyInverse(Vec3 v) const { return {dot(right, v), dot(up, v), dot(forward, v)}; }
    /// This rotation after `inner`: (a * b).apply(v) == a.apply(b.apply(v)).
    friend Basis operator*(const Basis& a, const Basis& b) {
        return {a.apply(b.right), a.apply(b.up), a.apply(b.forward)};
    }
    /// Whether the up axis is the world's: no pitch or roll anywhere.
    bool upright() const { return up.x == 0 && up.y == 1 && up.z == 0; }
};

inline Basis Basis::from(Orientation o) {
    const float cy = fmath::cos(o.yaw), sy = fmath::sin(o.yaw);
    if (o.pitch == 0 && o.roll == 0) return {{cy, 0, -sy}, {0, 1, 0}, {sy, 0, cy}};
    const float cp = fmath::cos(o.pitch), sp = fmath::sin(o.pitch);
    if (o.roll == 0) return {{cy, 0, -sy}, {sy * sp, cp, cy * sp}, {sy * cp, -sp, cy * cp}};
    const float cr = fmath::cos(o.roll), sr = fmath::sin(o.roll);
    const Basis yaw{{cy, 0, -sy}, {0, 1, 0}, {sy, 0, cy}};
    const Basis pitch{{1, 0, 0}, {0, cp, sp}, {0, -sp, cp}};
    const Basis roll{{cr, -sr, 0}, {sr, cr, 0}, {0, 0, 1}};
    return yaw * (pitch * roll);
}

/// The heading and pitch that look along `direction` (roll 0). Straight up or
/// down keeps `yawIfVertical` as the heading.
inline Orientation lookAlong(Vec3 direction, float yawIfVertical = 0) {
    const float flat = std::sqrt(direction.x * direction.x + direction.z * direction.z);
    Orientation o;
    o.yaw = flat > 0 ? fmath::atan2(direction.x, direction.z) : yawIfVertical;
    o.pitch = fmath::atan2(-direction.y, flat);
    return o;
}

/// An axis-aligned rectangle: its top-left corner and its size.
struct Rect {
    float x = 0, y = 0, w = 0, h = 0;
    Vec2 centre() const { return {x + w / 2, y + h / 2}; }
    /// Half-open: the left and top edges are inside, the right and bottom are not.
    bool contains(Vec2 p) const { return p.x >= x && p.x < x + w && p.y >= y && p.y < y + h; }
    bool overlaps(const Rect& o) const {
        return x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h;
    }
    friend bool operator==(const Rect&, const Rect&) = default;
};

struct Vec4 {
    float x = 0, y = 0, z = 0, w = 0;
};

/// A 4x4 matrix for column vectors, stored column by column (m[column * 4 + row]),
/// the layout graphics interfaces take as is.
struct Mat4 {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    float& at(int row, int column) { return m[column * 4 + row]; }
    float at(int row, int column) const { return m[column * 4 + row]; }
    /// The rotation `b` followed by the move to `position`.
    static Mat4 placement(const Basis& b, Vec3 position) {
        Mat4 r;
        const Vec3 cols[4] = {b.right, b.up, b.forward, position};
        for (int c = 0; c < 4; ++c) {
            r.at(0, c) = cols[c].x;
            r.at(1, c) = cols[c].y;
            r.at(2, c) = cols[c].z;
        }
        return r;
    }
    friend Mat4 operator*(const Mat4& a, const Mat4& b) {
        Mat4 r;
        for (int row = 0; row < 4; ++row)
            for (int c = 0; c < 4; ++c) {
                float s = 0;
                for (int k = 0; k < 4; ++k) s += a.at(row, k) * b.at(k, c);
                r.at(row, c) = s;
            }
        return r;
    }
    Vec4 operator*(Vec4 v) const {
        return {at(0, 0) * v.x + at(0, 1) * v.y + at(0, 2) * v.z + at(0, 3) * v.w,
                at(1, 0) * v.x + at(1, 1) * v.y + at(1, 2) * v.z + at(1, 3) * v.w,
                at(2, 0) * v.x + at(2, 1) * v.y + at(2, 2) * v.z + at(2, 3) * v.w,
                at(3, 0) * v.x + at(3, 1) * v.y + at(3, 2) * v.z + at(3, 3) * v.w};
    }
    Vec3 transformPoint(Vec3 p) const {
        const Vec4 r = *this * Vec4{p.x, p.y, p.z, 1};
        return {r.x, r.y, r.z};
    }
    /// A point's homogeneous image: x, y, z and w.
    Vec4 project(Vec3 p) const { return *this * Vec4{p.x, p.y, p.z, 1}; }

    static Mat4 translate(Vec3 t) {
        Mat4 r;
        r.at(0, 3) = t.x;
        r.at(1, 3) = t.y;
        r.at(2, 3) = t.z;
        return r;
    }
    static Mat4 scale(float x, float y, float z) {
        Mat4 r;
        r.at(0, 0) = x;
        r.at(1, 1) = y;
        r.at(2, 2) = z;
        return r;
    }
    /// About the vertical axis, as a yaw turns a local offset.
    static Mat4 yaw(float a) {
        Mat4 r;
        const float c = fmath::cos(a), s = fmath::sin(a);
        r.at(0, 0) = c;
        r.at(0, 2) = s;
        r.at(2, 0) = -s;
        r.at(2, 2) = c;
        return r;
    }
    /// About the x axis: a wheel rolling forward (+z) turns its top forward.
    static Mat4 pitch(float a) {
        Mat4 r;
        const float c = fmath::cos(a), s = fmath::sin(a);
        r.at(1, 1) = c;
        r.at(1, 2) = -s;
        r.at(2, 1) = s;
        r.at(2, 2) = c;
        return r;
    }
    /// View space to clip space: depth from -1 at `nearZ` to 1 at `farZ`, w the depth.
    static Mat4 perspective(float fovYRadians, float aspect, float nearZ, float farZ) {
        Mat4 r;
        const float f = 1.0f / fmath::tan(fovYRadians / 2);
        r.at(0, 0) = f / aspect;
        r.at(1, 1) = f;
        r.at(2, 2) = (farZ + nearZ) / (nearZ - farZ);
        r.at(2, 3) = 2 * farZ * nearZ / (nearZ - farZ);
        r.at(3, 2) = -1;
        r.at(3, 3) = 0;
        return r;
    }
    static Mat4 ortho(float left, float right, float bottom, float top) {
        Mat4 r;
        r.at(0, 0) = 2 / (right - left);
        r.at(1, 1) = 2 / (top - bottom);
        r.at(2, 2) = -1;
        r.at(0, 3) = -(right + left) / (right - left);
        r.at(1, 3) = -(top + bottom) / (top - bottom);
        return r;
    }
};

/// A view from `eye` looking along `forward` (any length but zero): screen right
/// is the world's right of the view direction (+x for a view along +z).
inline Mat4 viewAlong(Vec3 eye, Vec3 forward, Vec3 up = {0, 1, 0}) {
    const Vec3 f = forward.length() > 0 ? normalized(forward) : Vec3{0, 0, 1};
    // The world is left-handed (right = up x forward), so this is the right.
    Vec3 r = cross(up, f);
    if (r.length() < 1e-5f) r = cross(Vec3{0, 0, 1}, f);
    r = normalized(r);
    const Vec3 u = cross(f, r);
    Mat4 v;
    v.at(0, 0) = r.x, v.at(0, 1) = r.y, v.at(0, 2) = r.z, v.at(0, 3) = -dot(r, eye);
    v.at(1, 0) = u.x, v.at(1, 1) = u.y, v.at(1, 2) = u.z, v.at(1, 3) = -dot(u, eye);
    v.at(2, 0) = -f.x, v.at(2, 1) = -f.y, v.at(2, 2) = -f.z, v.at(2, 3) = dot(f, eye);
    return v;
}

}  // namespace rd
