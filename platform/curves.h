#pragma once
// Keyframed curves of one variable, evaluated by cubic Hermite interpolation
// between keys and clamped to the end values outside them.
#include <vector>

namespace rd {

struct Keyframe {
    float time = 0;
    float value = 0;
    float inTangent = 0;
    float outTangent = 0;
};

class Curve {
public:
    Curve() = default;
    explicit Curve(std::vector<Keyframe> keys);
    /// Straight line from (t0, v0) to (t1, v1).
    static Curve linear(float t0, float v0, float t1, float v1);
    /// Constant value everywhere.
    static Curve constant(float v);

    float evaluate(float t) const;
    const std::vector<Keyframe>& keys() const { return keys_; }

private:
    std::vector<Keyframe> keys_;  // sorted by time
};

}  // namespace rd
