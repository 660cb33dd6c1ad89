#pragma once
// Small building blocks for synthesizing the game's clips: seeded noise,
// filters, envelopes. Everything is deterministic for a given seed.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "platform/fmath.h"
#include "platform/maths.h"

namespace rd::synth {

inline constexpr int kRate = 48000;
using rd::kPi;
inline constexpr float kTau = 2 * kPi;

/// Fast seeded white noise in -1..1 (xorshift32).
class Noise {
public:
    explicit Noise(std::uint32_t seed) : s_(seed ? seed * 2654435761u : 0x9e3779b9u) {}
    float next() {
        s_ ^= s_ << 13;
        s_ ^= s_ >> 17;
        s_ ^= s_ << 5;
        return static_cast<float>(static_cast<std::int32_t>(s_)) * (1.0f / 2147483648.0f);
    }
    /// Uniform in [a, b).
    float range(float a, float b) { return a + (b - a) * (0.5f * next() + 0.5f); }

private:
    std::uint32_t s_;
};

/// Two-pole filter section (transposed direct form II) with the usual
/// cookbook designs.
class Biquad {
public:
    static Biquad lowPass(float hz, float q = 0.7071f, int rate = kRate) { return make(0, hz, q, 0, rate); }
    static Biquad highPass(float hz, float q = 0.7071f, int rate = kRate) { return make(1, hz, q, 0, rate); }
    /// Band-pass with 0 dB peak gain.
    static Biquad bandPass(float hz, float q, int rate = kRate) { return make(2, hz, q, 0, rate); }
    static Biquad peak(float hz, float q, float gainDb, int rate = kRate) {
        return make(3, hz, q, gainDb, rate);
    }

    float operator()(float x) {
        const float y = b0_ * x + z1_;
        z1_ = b1_ * x - a1_ * y + z2_;
        z2_ = b2_ * x - a2_ * y;
        return y;
    }
    void reset() { z1_ = z2_ = 0; }

private:
    static Biquad make(int kind, float hz, float q, float gainDb, int rate) {
        const float w = kTau * std::fmin(hz, 0.45f * static_cast<float>(rate)) / static_cast<float>(rate);
        const float c = fmath::cos(w), alpha = fmath::sin(w) / (2 * q);
        float b0, b1, b2, a0, a1, a2;
        switch (kind) {
            case 0:
                b0 = (1 - c) / 2, b1 = 1 - c, b2 = (1 - c) / 2, a0 = 1 + alpha, a1 = -2 * c, a2 = 1 - alpha;
                break;
            case 1:
                b0 = (1 + c) / 2, b1 = -(1 + c), b2 = (1 + c) / 2, a0 = 1 + alpha, a1 = -2 * c,
                a2 = 1 - alpha;
                break;
            case 2:
                b0 = alpha, b1 = 0, b2 = -alpha, a0 = 1 + alpha, a1 = -2 * c, a2 = 1 - alpha;
                break;
            default: {
                const float a = fmath::pow(10.0f, gainDb / 40);
                b0 = 1 + alpha * a, b1 = -2 * c, b2 = 1 - alpha * a, a0 = 1 + alpha / a, a1 = -2 * c,
                a2 = 1 - alpha / a;
            }
        }
        Biquad f;
        f.b0_ = b0 / a0, f.b1_ = b1 / a0, f.b2_ = b2 / a0, f.a1_ = a1 / a0, f.a2_ = a2 / a0;
        return f;
    }
    float b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0, z1_ = 0, z2_ = 0;
};

/// One-pole low-pass smoother.
class OnePole {
public:
    OnePole() = default;
    OnePole(float hz, int rate = kRate) : k_(1 - fmath::exp(-kTau * hz / static_cast<float>(rate))) {}
    float operator()(float x) { return y_ += k_ * (x - y_); }

private:
    float k_ = 1, y_ = 0;
};

/// The largest magnitude in `x`.
inline float peakOf(const std::vector<float>& x) {
    float p = 0;
    for (float v : x) p = std::fmax(p, std::fabs(v));
    return p;
}

/// Scales `x` so that its largest magnitude is `peak` (silence stays silent).
inline void scalePeak(std::vector<float>& x, float peak) {
    const float p = peakOf(x);
    if (p > 0)
        for (float& v : x) v *= peak / p;
}

/// The whole number of cycles nearest to `hz` over `n` samples, at least one, so
/// that a sine of that many cycles loops seamlessly.
inline double loopCycles(double hz, int n) { return std::max(1.0, std::round(hz * n / kRate)); }

/// Smooth saturation, unity slope at 0.
inline float saturate(float x) { return x / (1 + std::fabs(x)); }

/// Scales `x` so that its RMS is `target`, then down further if a peak would pass `ceiling`.
inline void normalise(std::vector<float>& x, float target, float ceiling = 0.95f) {
    double s = 0;
    float peak = 0;
    for (float v : x) {
        s += static_cast<double>(v) * v;
        peak = std::fmax(peak, std::fabs(v));
    }
    if (x.empty() || s <= 0) return;
    float g = target / static_cast<float>(std::sqrt(s / static_cast<double>(x.size())));
    if (peak * g > ceiling) g = ceiling / peak;
    for (float& v : x) v *= g;
}

/// Runs a generator over a loop with a lead-in: first the loop's last `warm`
/// samples, then the whole loop, which is kept. Every filter inside has then
/// settled into the loop's steady state and the loop point is seamless, as long
/// as the filters forget within `warm` samples. `gen(i)` sees i as the position
/// in the loop.
template <class Gen>
std::vector<float> settledLoop(int n, Gen&& gen, int warm = kRate / 6) {
    std::vector<float> out(static_cast<std::size_t>(n));
    for (int i = std::max(0, n - warm); i < n; ++i) gen(i);
    for (int i = 0; i < n; ++i) out[static_cast<std::size_t>(i)] = gen(i);
    return out;
}

/// A table of white noise that repeats every `n` samples.
inline std::vector<float> noiseTable(int n, std::uint32_t seed) {
    Noise r(seed);
    std::vector<float> t(static_cast<std::size_t>(n));
    for (float& v : t) v = r.next();
    return t;
}

/// One cycle of a waveform built from its first harmonics, read with linear
/// interpolation: a cheap oscillator that does not alias as long as the
/// harmonics stay below half the rate.
class Wavetable {
public:
    static constexpr int kSize = 2048;
    /// Harmonic h (1-based) has amplitude weights(h) (0 leaves it out) and
    /// starts at phase phases(h), in radians.
    template <class W, class P>
    Wavetable(int harmonics, W&& weights, P&& phases) : table_(kSize + 1) {
        for (int h = 1; h <= harmonics; ++h) {
            const float a = weights(h);
            if (a == 0) continue;
            const float ph = phases(h);
            for (int i = 0; i < kSize; ++i)
                table_[static_cast<std::size_t>(i)] +=
                    a * fmath::sin(kTau * static_cast<float>(h * i) / kSize + ph);
        }
        float peak = 0;
        for (float v : table_) peak = std::fmax(peak, std::fabs(v));
        for (float& v : table_) v /= peak > 0 ? peak : 1;
        table_[kSize] = table_[0];
    }
    /// Value at a phase in cycles (any value; only its fraction counts).
    float operator()(double phase) const {
        const double p = phase * kSize;
        long i = static_cast<long>(p);
        if (p < static_cast<double>(i)) --i;  // floor, without a library call
        const float f = static_cast<float>(p - static_cast<double>(i));
        const auto a = static_cast<std::size_t>(i & (kSize - 1));
        return table_[a] + f * (table_[a + 1] - table_[a]);
    }

    template <class W>
    Wavetable(int harmonics, W&& weights) : Wavetable(harmonics, weights, [](int) { return 0.0f; }) {}

private:
    std::vector<float> table_;
};

/// A plain sine, by table. The shared tables of the synthesis are never
/// destroyed: a clip still in the making as the program exits reads them.
inline const Wavetable& sineTable() {
    static const Wavetable& t = *new Wavetable(1, [](int) { return 1.0f; });
    return t;
}

}  // namespace rd::synth
