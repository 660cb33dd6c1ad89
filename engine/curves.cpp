/*
 * Evaluates curves through keyframes: the constructor sorts the keys by time, and evaluate blends
 * the two around t using their tangents. Times outside the keys give the nearest end's value, and
 * an empty curve gives 0.
 */
#include "platform/curves.h"

#include <algorithm>

namespace rd {

Curve::Curve(std::vector<Keyframe> keys) : keys_(std::move(keys)) {
    // evaluate's binary search needs this order. Keys with equal times stay as given, so the curve
    // jumps there from the first one's value to the last one's.
    std::stable_sort(keys_.begin(), keys_.end(),
                     [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
}

Curve Curve::linear(float t0, float v0, float t1, float v1) {
    const float slope = t1 != t0 ? (v1 - v0) / (t1 - t0) : 0;
    return Curve({{t0, v0, slope, slope}, {t1, v1, slope, slope}});
}

Curve Curve::constant(float v) { return Curve({{0, v, 0, 0}}); }

float Curve::evaluate(float t) const {
    if (keys_.empty()) return 0;
    if (t <= keys_.front().time) return keys_.front().value;
    if (t >= keys_.back().time) return keys_.back().value;
    // The two end tests leave t between the first and last key, so hi has a key before it.
    auto hi = std::upper_bound(keys_.begin(), keys_.end(), t,
                               [](float x, const Keyframe& k) { return x < k.time; });
    const Keyframe& b = *hi;
    const Keyframe& a = *(hi - 1);
    const float dt = b.time - a.time;
    if (dt <= 0) return b.value;
    const float s = (t - a.time) / dt;
    const float s2 = s * s, s3 = s2 * s;
    // Cubic Hermite basis; tangents are slopes per unit of time, hence the dt.
    const float h00 = 2 * s3 - 3 * s2 + 1;
    const float h10 = s3 - 2 * s2 + s;
    const float h01 = -2 * s3 + 3 * s2;
    const float h11 = s3 - s2;
    return h00 * a.value + h10 * dt * a.outTangent + h01 * b.value + h11 * dt * b.inTangent;
}

}  // namespace rd
