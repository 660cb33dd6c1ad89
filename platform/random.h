#pragma once
// Seedable random numbers; the engine holds one, seeded by --seed.
#include <cstdint>
#include <random>

namespace rd {

class Random {
public:
    explicit Random(std::uint32_t seed = 1) : gen_(seed) {}
    /// Uniform float in [a, b].
    float range(float a, float b) {
        if (!(b > a)) return a;
        const float u = static_cast<float>(gen_() - gen_.min()) / static_cast<float>(gen_.max() - gen_.min());
        return a + (b - a) * u;
    }
    /// Uniform integer in [a, b); a when the range is empty.
    int range(int a, int b) {
        if (b <= a) return a;
        return a + static_cast<int>(gen_() % static_cast<std::uint32_t>(b - a));
    }

private:
    std::mt19937 gen_;
};

}  // namespace rd
