// The racing line and the speeds planned along it.
#include <algorithm>
#include <cmath>

#include "platform/driver.h"
#include "platform/fmath.h"

namespace rd {

namespace {

constexpr float kGravity = 9.81f;
constexpr float kAirDensity = 1.2f;

/// The signed curvature of the circle through three points, 1/m: positive when
/// the way from a through b to c bends right (x right of +z).
float curvatureThrough(float ax, float az, float bx, float bz, float cx, float cz) {
    const float ux = bx - ax, uz = bz - az, vx = cx - bx, vz = cz - bz, wx = cx - ax, wz = cz - az;
    const float lengths = std::sqrt((ux * ux + uz * uz) * (vx * vx + vz * vz) * (wx * wx + wz * wz));
    if (!(lengths > 1e-9f)) return 0;
    return 2 * (uz * vx - ux * vz) / lengths;
}

}  // namespace

RacingLine layRacingLine(const std::vector<TrackSample>& centre, float usable, float spacing) {
    RacingLine line;
    const int m = static_cast<int>(centre.size());
    if (m < 3 || !(spacing > 0)) return line;
    usable = std::max(usable, 0.0f);
    auto sample = [&](int i) -> const TrackSample& {
        return centre[static_cast<std::size_t>((i % m + m) % m)];
    };
    const float closing = (sample(0).p - sample(m - 1).p).length();
    const float length = sample(m - 1).along + closing;
    const int n = std::max(8, static_cast<int>(std::lround(length / spacing)));
    line.centreLength = length;

    // The centre line resampled evenly: the curvature the relaxation below
    // straightens is then the same measure all round.
    std::vector<RacingLine::Point>& points = line.points;
    points.resize(static_cast<std::size_t>(n));
    int segment = 0;
    for (int k = 0; k < n; ++k) {
        const float s = length * static_cast<float>(k) / static_cast<float>(n);
        while (segment + 1 < m && sample(segment + 1).along <= s) ++segment;
        const TrackSample& a = sample(segment);
        const TrackSample& b = sample(segment + 1);
        const float run = segment + 1 < m ? b.along - a.along : closing;
        const float t = run > 0 ? std::clamp((s - a.along) / run, 0.0f, 1.0f) : 0.0f;
        RacingLine::Point& p = points[static_cast<std::size_t>(k)];
        const Vec3 at = lerp(a.p, b.p, t), right = normalized(lerp(a.right, b.right, t));
        p.x = at.x, p.z = at.z, p.rightX = right.x, p.rightZ = right.z;
    }

    // Least curvature: the offsets that make the sum of the squared curvatures
    // along the line smallest, inside the usable width. A second difference of
    // three points is their curvature times the square of their spacing, and the
    // spacing changes as the points move across (closer on the inside of a
    // bend), so each is weighted by its spacing measured afresh every sweep:
    // unweighted, the sum would pull the line to the shorter inside of every
    // bend instead of opening it out. Each point in turn moves across to its own
    // best place with its neighbours held (Gauss-Seidel); wide strides first
    // straighten the long bends that the neighbour-to-neighbour steps would take
    // thousands of sweeps to reach.
    std::vector<float> offset(static_cast<std::size_t>(n), 0.0f), weight(static_cast<std::size_t>(n), 1.0f);
    auto wrap = [n](int i) { return (i % n + n) % n; };
    auto px = [&](int i) {
        const RacingLine::Point& p = points[static_cast<std::size_t>(i)];
        return p.x + p.rightX * offset[static_cast<std::size_t>(i)];
    };
    auto pz = [&](int i) {
        const RacingLine::Point& p = points[static_cast<std::size_t>(i)];
        return p.z + p.rightZ * offset[static_cast<std::size_t>(i)];
    };
    int stride = 1;
    while (stride * 16 <= n) stride *= 2;
    for (; stride >= 1; stride /= 2) {
        const int sweeps = stride == 1 ? 120 : 40;
        for (int sweep = 0; sweep < sweeps; ++sweep) {
            // (Squared curvature over a stretch of the spacing: a difference squared over the spacing cubed.)
            for (int i = 0; i < n; ++i) {
                const int b = wrap(i + stride), a = wrap(i - stride);
                const float spacingHere = 0.5f * (Vec3{px(b) - px(i), 0, pz(b) - pz(i)}.length() +
                                                  Vec3{px(i) - px(a), 0, pz(i) - pz(a)}.length());
                const float unit = std::max(spacingHere, 1e-3f) / (spacing * static_cast<float>(stride));
                weight[static_cast<std::size_t>(i)] = 1 / (unit * unit * unit);
            }
            for (int i = 0; i < n; ++i) {
                const int a2 = wrap(i - 2 * stride), a1 = wrap(i - stride), b1 = wrap(i + stride),
                          b2 = wrap(i + 2 * stride);
                // The second differences about i - s, i and i + s; moving i by d
                // across changes them by d, -2d and d along its right vector.
                const float x = px(i), z = pz(i);
                const float xa1 = px(a1), za1 = pz(a1), xb1 = px(b1), zb1 = pz(b1);
                const float dAx = px(a2) - 2 * xa1 + x, dAz = pz(a2) - 2 * za1 + z;
                const float dIx = xa1 - 2 * x + xb1, dIz = za1 - 2 * z + zb1;
                const float dBx = x - 2 * xb1 + px(b2), dBz = z - 2 * zb1 + pz(b2);
                const float wA = weight[static_cast<std::size_t>(a1)],
                            wI = weight[static_cast<std::size_t>(i)],
                            wB = weight[static_cast<std::size_t>(b1)];
                const RacingLine::Point& p = points[static_cast<std::size_t>(i)];
                const float gradient = p.rightX * (wA * dAx - 2 * wI * dIx + wB * dBx) +
                                       p.rightZ * (wA * dAz - 2 * wI * dIz + wB * dBz);
                float& o = offset[static_cast<std::size_t>(i)];
                o = std::clamp(o - gradient / (wA + 4 * wI + wB), -usable, usable);
            }
        }
    }

    for (int k = 0; k < n; ++k) {
        RacingLine::Point& p = points[static_cast<std::size_t>(k)];
        p.offset = offset[static_cast<std::size_t>(k)];
    }
    for (int k = 0; k < n; ++k) {
        RacingLine::Point& p = points[static_cast<std::size_t>(k)];
        // Measured over two points either side: a point's own small steps are rounding, not the road.
        p.curvature = curvatureThrough(px(wrap(k - 2)), pz(wrap(k - 2)), px(k), pz(k), px(wrap(k + 2)),
                                       pz(wrap(k + 2)));
    }
    for (int k = 0; k < n; ++k) {
        RacingLine::Point& p = points[static_cast<std::size_t>(k)];
        p.x += p.rightX * p.offset;
        p.z += p.rightZ * p.offset;
    }
    float along = 0;
    for (int k = 0; k < n; ++k) {
        RacingLine::Point& p = points[static_cast<std::size_t>(k)];
        p.along = along;
        const RacingLine::Point& next = points[static_cast<std::size_t>(wrap(k + 1))];
        along += Vec3{next.x - p.x, 0, next.z - p.z}.length();
    }
    line.length = along;
    return line;
}

void planSpeeds(RacingLine& line, const ChassisSettings& chassis, float gripShare, float brakeShare,
                float topSpeed) {
    std::vector<RacingLine::Point>& points = line.points;
    const int n = static_cast<int>(points.size());
    if (n == 0) return;
    const float mass = std::max(chassis.mass, 1.0f);
    const float lateral = std::max(gripShare, 0.0f) * chassis.grip * kGravity;
    for (RacingLine::Point& p : points) {
        const float k = std::fabs(p.curvature);
        p.speed = k > 1e-6f ? std::min(topSpeed, std::sqrt(lateral / k)) : topSpeed;
    }
    // Backwards from the slowest point, twice round: every point then knows
    // the hardest braking any corner ahead of it asks for, across the line's close.
    int slowest = 0;
    for (int k = 1; k < n; ++k)
        if (points[static_cast<std::size_t>(k)].speed < points[static_cast<std::size_t>(slowest)].speed)
            slowest = k;
    const float brakes = std::max(brakeShare, 0.0f) * chassis.brakeForce;
    for (int step = 1; step <= 2 * n; ++step) {
        const int k = ((slowest - step) % n + n) % n;
        RacingLine::Point& p = points[static_cast<std::size_t>(k)];
        const RacingLine::Point& next = points[static_cast<std::size_t>((k + 1) % n)];
        const float run = Vec3{next.x - p.x, 0, next.z - p.z}.length();
        const float v = next.speed;
        // What slows the car from here to there: the brakes, the air and the tyres' rolling.
        const float drag = 0.5f * kAirDensity * chassis.dragArea * v * v;
        const float decel = (brakes + drag + chassis.rollingResistance * mass * kGravity) / mass;
        p.speed = std::min(p.speed, std::sqrt(v * v + 2 * decel * run));
    }
}

}  // namespace rd
