#pragma once
// The little matrix algebra the drawing needs: column-major 4x4 matrices as
// OpenGL ES takes them, in the world's own axes (y up, yaw 0 facing +z, +x to
// the right of a car at yaw 0).
#include <cmath>

#include "platform/objects.h"

namespace rd::desk {

struct Mat4 {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    Mat4() = default;
    /// The engine's matrices have the same layout.
    explicit Mat4(const rd::Mat4& engine) {
        for (int i = 0; i < 16; ++i) m[i] = engine.m[i];
    }
    float& at(int row, int col) { return m[col * 4 + row]; }
    float at(int row, int col) const { return m[col * 4 + row]; }

    friend Mat4 operator*(const Mat4& a, const Mat4& b) {
        Mat4 r;
        for (int c = 0; c < 4; ++c)
            for (int row = 0; row < 4; ++row) {
                float s = 0;
                for (int k = 0; k < 4; ++k) s += a.at(row, k) * b.at(k, c);
                r.at(row, c) = s;
            }
        return r;
    }
    Vec3 point(Vec3 p) const {
        return {at(0, 0) * p.x + at(0, 1) * p.y + at(0, 2) * p.z + at(0, 3),
                at(1, 0) * p.x + at(1, 1) * p.y + at(1, 2) * p.z + at(1, 3),
                at(2, 0) * p.x + at(2, 1) * p.y + at(2, 2) * p.z + at(2, 3)};
    }
    /// Homogeneous transform: x, y, z and w.
    void project(Vec3 p, float out[4]) const {
        for (int row = 0; row < 4; ++row)
            out[row] = at(row, 0) * p.x + at(row, 1) * p.y + at(row, 2) * p.z + at(row, 3);
    }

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
    /// About the vertical axis, as the engine's yaw turns a local offset.
    static Mat4 yaw(float a) {
        Mat4 r;
        const float c = std::cos(a), s = std::sin(a);
        r.at(0, 0) = c;
        r.at(0, 2) = s;
        r.at(2, 0) = -s;
        r.at(2, 2) = c;
        return r;
    }
    /// About the x axis: a wheel rolling forward (+z) turns its top forward.
    static Mat4 pitch(float a) {
        Mat4 r;
        const float c = std::cos(a), s = std::sin(a);
        r.at(1, 1) = c;
        r.at(1, 2) = -s;
        r.at(2, 1) = s;
        r.at(2, 2) = c;
        return r;
    }
    static Mat4 perspective(float fovYRadians, float aspect, float nearZ, float farZ) {
        Mat4 r;
        const float f = 1.0f / std::tan(fovYRadians / 2);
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

inline Vec3 crossV(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float dotV(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 unitV(Vec3 v) {
    const float l = v.length();
    return l > 0 ? v * (1 / l) : Vec3{0, 0, 1};
}

/// A view from `eye` looking along `forward`, in the world's axes: screen right
/// is the world's right of the view direction (+x for a view along +z).
inline Mat4 lookAlong(Vec3 eye, Vec3 forward, Vec3 up = {0, 1, 0}) {
    const Vec3 f = unitV(forward);
    // The world is left-handed (right = up x forward), so this is the right.
    Vec3 r = crossV(up, f);
    if (r.length() < 1e-5f) r = crossV(Vec3{0, 0, 1}, f);
    r = unitV(r);
    const Vec3 u = crossV(f, r);
    Mat4 v;
    v.at(0, 0) = r.x, v.at(0, 1) = r.y, v.at(0, 2) = r.z, v.at(0, 3) = -dotV(r, eye);
    v.at(1, 0) = u.x, v.at(1, 1) = u.y, v.at(1, 2) = u.z, v.at(1, 3) = -dotV(u, eye);
    v.at(2, 0) = -f.x, v.at(2, 1) = -f.y, v.at(2, 2) = -f.z, v.at(2, 3) = dotV(f, eye);
    return v;
}

}  // namespace rd::desk
