#include "engine/mixer_limiter.h"

#include <algorithm>
#include <cmath>

#include "engine/mixer_device_vector.h"
#include "platform/fmath.h"

namespace rd::mix {

namespace {

/// Never reaches 1: linear below the knee, then bends towards 0.999.
inline float softClip(float x) {
    constexpr float knee = Limiter::kKnee;
    const float a = std::fabs(x);
    if (a <= knee) return x;
    const float t = (a - knee) / (1 - knee);
    const float y = knee + (0.999f - knee) * (t / (1 + t));
    return x < 0 ? -y : y;
}

}  // namespace

Limiter::Limiter(int rate)
    : attack_(1 - fmath::exp(-1.0f / (0.0005f * static_cast<float>(rate)))),
      release_(1 - fmath::exp(-1.0f / (0.15f * static_cast<float>(rate)))),
      hold_(rate / 80) {}

float Limiter::apply(float* out, int frames, float level) {
    // Most blocks need nothing: under the threshold with the gain fully back.
    if (gain_ > 0.9999f && level <= kThreshold) {
        gain_ = 1;
        held_ = 0;
        return level;  // the block goes out as it is
    }
    const float attack = attack_, release = release_;
    const int hold = hold_;
    // The gain's chain from frame to frame first, on its own, with what the
    // gain makes of each frame's larger side; then the gains put on, and only
    // where that passes the clip's knee, the clip.
    float g = gain_;
    int held = held_;
    float* gains = gains_;
    float top = 0;
    // While the gain has not moved in the block (`steady`), the frames' gains
    // are not written down: they are all g.
    bool steady = true;
    auto unsteady = [&](int i) {  // from frame i on
        if (!steady) return;
        for (int k = 0; k < 2 * i; ++k) gains[k] = g;
        steady = false;
    };
    auto frame = [&](int i) {
        const float m = std::max(std::fabs(out[2 * i]), std::fabs(out[2 * i + 1]));
        const float target = m > kThreshold ? kThreshold / m : 1.0f;
        if (target < g) {
            g += (target - g) * attack;
            held = hold;
        } else if (held > 0) {
            --held;
        } else {
            g += (target - g) * release;
        }
        gains[2 * i] = gains[2 * i + 1] = g;
        top = std::max(top, m * g);  // the frame's largest magnitude once the gain is on
    };
    int i = 0;
#ifdef RD_VECTOR
    // Most frames the gain does not move: four at a time, while none of them
    // pulls it down, they are passed over in a few vector steps if the hold
    // lasts, or if the release can no longer move the gain. Its step towards
    // full gain rounds away once the gain is within a few ten-thousandths of
    // it, and a step towards a nearer target then rounds away too. That is
    // where the gain rests once it has let go, just short of 1, so most blocks
    // of a loud mix are passed over as held ones are.
    const i4 bits = {0x7fffffff, 0x7fffffff, 0x7fffffff, 0x7fffffff};  // all but the sign
    f4 tops = {0, 0, 0, 0};
    auto resting = [&] { return g + (1.0f - g) * release == g; };
    bool rests = resting();
    for (; i + 4 <= frames; i += 4) {
        const f4 a = load<f4>(out + 2 * i), b = load<f4>(out + 2 * i + 4);
        const f4 l = (f4)((i4)__builtin_shufflevector(a, b, 0, 2, 4, 6) & bits);
        const f4 r = (f4)((i4)__builtin_shufflevector(a, b, 1, 3, 5, 7) & bits);
        const f4 m = l < r ? r : l;
        // Only a frame above the threshold can pull the gain down: the rest
        // aim at full gain, which the gain never exceeds.
        const i64x2 over = (i64x2)(m > kThreshold);
        bool down = false;
        if ((over[0] | over[1]) != 0) {
            const f4 target = m > kThreshold ? kThreshold / m : 1.0f;
            const i64x2 below = (i64x2)(target < g);
            down = (below[0] | below[1]) != 0;
        }
        if (down || (held < 4 && !rests)) {
            unsteady(i);
            for (int k = i; k < i + 4; ++k) frame(k);
            rests = resting();
            continue;
        }
        held = std::max(held - 4, 0);
        if (!steady) {
            const f4 gs = {g, g, g, g};
            store(gains + 2 * i, gs);
            store(gains + 2 * i + 4, gs);
        }
        const f4 made = m * g;
        tops = made > tops ? made : tops;
    }
    top = std::max(top, std::max(std::max(tops[0], tops[1]), std::max(tops[2], tops[3])));
#endif
    if (i < frames) unsteady(i);
    for (; i < frames; ++i) frame(i);
    held_ = held;
    gain_ = g;
    if (top > kKnee) {
        if (steady) std::fill_n(gains, 2 * frames, g);
        float peak = 0;
        for (int k = 0; k < 2 * frames; ++k) {
            const float o = softClip(out[k] * gains[k]);
            out[k] = o;
            peak = std::max(peak, std::fabs(o));
        }
        return peak;
    }
    // Below the knee the clip leaves every sample as it is.
    i = 0;
#ifdef RD_VECTOR
    if (steady) {
        const f4 gs = {g, g, g, g};
        for (; i + 4 <= 2 * frames; i += 4) store(out + i, load<f4>(out + i) * gs);
    }
    for (; i + 4 <= 2 * frames; i += 4) store(out + i, load<f4>(out + i) * load<f4>(gains + i));
#endif
    for (; i < 2 * frames; ++i) out[i] *= steady ? g : gains[i];
    return top;
}

}  // namespace rd::mix
