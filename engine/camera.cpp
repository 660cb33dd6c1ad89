// The camera's view and projection.
#include <cmath>
#include <numbers>

#include "platform/components.h"
#include "platform/fmath.h"

namespace rd {

Mat4 Camera::view() const {
    const Transform& t = transform();
    const Basis& b = t.rotation();
    const Vec3 p = t.position();
    // The inverse of the camera's placement: the transposed rotation, then the move.
    Mat4 v;
    const Vec3 rows[3] = {b.right, b.up, b.forward};
    for (int r = 0; r < 3; ++r) {
        v.at(r, 0) = rows[r].x;
        v.at(r, 1) = rows[r].y;
        v.at(r, 2) = rows[r].z;
        // This takes the camera's own position to the origin. With the camera at (0, 0, -10) and
        // forward (0, 0, 1), the world's origin gets depth 10.
        v.at(r, 3) = -dot(rows[r], p);
    }
    return v;
}

Mat4 Camera::projection(float aspect) const {
    aspect = aspect > 0 ? aspect : 1;
    float f = 1 / fmath::tan(fieldOfView * std::numbers::pi_v<float> / 360);
    // Narrower than the minimum aspect: the horizontal extent stays that of
    // the minimum, the vertical one grows with it.
    if (minimumAspect > 0 && aspect < minimumAspect) f *= aspect / minimumAspect;
    const float n = nearPlane, fa = farPlane;
    Mat4 p;
    p.at(0, 0) = f / aspect;
    p.at(1, 1) = f;
    p.at(2, 2) = (fa + n) / (fa - n);
    p.at(2, 3) = -2 * fa * n / (fa - n);
    p.at(3, 2) = 1;
    p.at(3, 3) = 0;
    return p;
}

Vec3 Camera::project(Vec3 world, float aspect) const {
    const Vec3 v = view().transformPoint(world);
    const Vec4 clip = projection(aspect) * Vec4{v.x, v.y, v.z, 1};
    // clip.w is the view depth, so the point is not in front of the camera; callers can tell by
    // the z returned.
    if (clip.w <= 0) return {0, 0, v.z};
    return {clip.x / clip.w, clip.y / clip.w, v.z};
}

}  // namespace rd
