// The four-wide loops, on the compilers' portable vector types (SSE on x86,
// NEON on ARM), or plain loops where the compiler has none: every processor's
// fallback, and what the wider loops are held to.
#include <algorithm>
#include <cstring>

#include "engine/mixer_device_vector.h"

namespace rd::mix {

#ifdef RD_VECTOR
void mixMonoLanes4(MonoRun& run) {
    // Four groups of four frames a step, each group's sums beside the
    // others': on an in-order core a vector multiply or add takes about four
    // cycles before its result can be used, and a group's chain alone (or
    // two) would leave the vector unit waiting on itself. The same sums as
    // mixMonoInside<4>(), which takes the frames left over.
    constexpr int kGroups = 4, kStep = 4 * kGroups;
    const std::int16_t* d = run.clip;
    const std::int64_t dstep = run.stepDelta;
    const float scale = run.scale;
    float* l = run.left;
    float* r = run.right;
    const float gl = run.gainLeft.start, dl = run.gainLeft.delta;
    const float gr = run.gainRight.start, dr = run.gainRight.delta;
    const float e = run.envelope.start, de = run.envelope.delta;
    const int first = run.first, steps = first + (run.count - first) / kStep * kStep;
    // The fractions as mixMonoInside() has them, a step's groups on at a time.
    const u4 lanes = {0, 1, 2, 3}, triangle = {0, 0, 1, 3};
    const auto s32 = static_cast<std::uint32_t>(run.step), d32 = static_cast<std::uint32_t>(dstep);
    u4 frac = static_cast<std::uint32_t>(run.pos) + lanes * s32 + triangle * d32;
    u4 move = 4 * s32 + 6 * d32 + lanes * (4 * d32);
    const std::uint32_t moveMore = 16 * d32;
    std::int64_t at = run.pos, by = run.step;
    auto tap = [&]() __attribute__((always_inline)) {
        std::int64_t word;
        std::memcpy(&word, d + (at >> 32) - 1, sizeof word);
        at += by;
        by += dstep;
        return word;
    };
    // The step's resampled frames, `times` the cubic.
    auto groups = [&](f4(&x)[kGroups], float times) __attribute__((always_inline)) {
        __builtin_prefetch(d + (at >> 32) + 192);  // as mixMonoInside() asks ahead
        std::int64_t w[4 * kGroups];
#pragma GCC unroll 16
        for (auto& word : w) word = tap();
#pragma GCC unroll 4
        for (int g = 0; g < kGroups; ++g) {
            x[g] = interpolateWords<4>(i64x2{w[4 * g], w[4 * g + 1]}, i64x2{w[4 * g + 2], w[4 * g + 3]}, frac,
                                       times);
            frac += move;
            move += moveMore;
        }
    };
    if (dl == 0 && dr == 0 && de == 0) {
        const float cl = gl * e * scale, cr = gr * e * scale;
        for (int k = first; k < steps; k += kStep) {
            f4 x[kGroups];
            groups(x, 1.0f);
#pragma GCC unroll 4
            for (int g = 0; g < kGroups; ++g) {
                store(l + k + 4 * g, load<f4>(l + k + 4 * g) + cl * x[g]);
                store(r + k + 4 * g, load<f4>(r + k + 4 * g) + cr * x[g]);
            }
        }
    } else {
        const f4 ramp = {0, 1, 2, 3};
        for (int k = first; k < steps; k += kStep) {
            f4 x[kGroups];
            groups(x, scale);
#pragma GCC unroll 4
            for (int g = 0; g < kGroups; ++g) {
                const f4 kk = ramp + static_cast<float>(k + 4 * g);
                const f4 ey = (e + kk * de) * x[g];
                store(l + k + 4 * g, load<f4>(l + k + 4 * g) + (gl + kk * dl) * ey);
                store(r + k + 4 * g, load<f4>(r + k + 4 * g) + (gr + kk * dr) * ey);
            }
        }
    }
    run.pos = at;
    run.step = by;
    run.first = steps;
    if (steps < run.count) mixMonoInside<4>(run);
}

int blockDcLanes4(float* l, float* r, float* out, int frames, float p, DcState& state, float& level) {
    int i = 0;
    // y[n] = x[n] - x[n-1] + p y[n-1] has a chain from frame to frame.
    // Four frames at a time, the chain is one multiply-add a step: within
    // the four the differences are summed in two log steps (p and p
    // squared apart), and the last frame's output comes in scaled by p to
    // the 1st..4th.
    const f4 zero = {0, 0, 0, 0};
    const float p2 = p * p;
    const f4 powers = {p, p2, p2 * p, p2 * p2};
    // The block's level comes out of the same pass: four running maxima of the magnitudes.
    const i4 magnitude = {0x7fffffff, 0x7fffffff, 0x7fffffff, 0x7fffffff};
    f4 top = zero;
    float lastL = state.lastIn[0], lastR = state.lastIn[1];
    const float yl = state.lastOut[0], yr = state.lastOut[1];
    f4 outL = {yl, yl, yl, yl}, outR = {yr, yr, yr, yr};
    auto step = [&](float* x, float& last, f4& y) {
        const f4 in = load<f4>(x + i);
        // The frames before these: a shuffle within one vector and a lane
        // set, which every vector unit does in a step or two.
        f4 before = __builtin_shufflevector(in, in, 0, 0, 1, 2);
        before[0] = last;
        f4 s = in - before;
        s += p * __builtin_shufflevector(zero, s, 0, 4, 5, 6);
        s += p2 * __builtin_shufflevector(zero, s, 0, 1, 4, 5);
        const f4 prev = __builtin_shufflevector(y, y, 3, 3, 3, 3);
        y = s + powers * prev;
        last = in[3];
        store(x + i, zero);
        const f4 a = (f4)((i4)y & magnitude);
        top = a > top ? a : top;
    };
    for (; i + 4 <= frames; i += 4) {
        step(l, lastL, outL);
        step(r, lastR, outR);
        store(out + 2 * i, __builtin_shufflevector(outL, outR, 0, 4, 1, 5));
        store(out + 2 * i + 4, __builtin_shufflevector(outL, outR, 2, 6, 3, 7));
    }
    level = std::max(level, std::max(std::max(top[0], top[1]), std::max(top[2], top[3])));
    if (i > 0) {
        state.lastIn[0] = lastL;
        state.lastIn[1] = lastR;
        state.lastOut[0] = outL[3];
        state.lastOut[1] = outR[3];
    }
    return i;
}
#endif

void MixKernels::interpolate(const std::int16_t (*taps)[4], const std::uint32_t* frac, float scale, float* y,
                             int count) {
#ifdef RD_VECTOR
    for (int k = 0; k < count; k += 4) store(y + k, interpolate4(taps + k, load<u4>(frac + k), scale));
#else
    for (int k = 0; k < count; ++k) {
        const auto t = [&](int j) { return static_cast<float>(taps[k][j]); };
        y[k] = cubic(t(0), t(1), t(2), t(3), static_cast<float>(frac[k] >> 8) * (1.0f / 16777216.0f)) * scale;
    }
#endif
}

/// move from gl, gr by dl, dr a frame, times an envelope from e by de a frame.
void MixKernels::accumulate(const float* y, float* l, float* r, Ramp gainLeft, Ramp gainRight, Ramp envelope,
                            int count) {
    const float gl = gainLeft.start, dl = gainLeft.delta, gr = gainRight.start, dr = gainRight.delta;
    const float e = envelope.start, de = envelope.delta;
#ifdef RD_VECTOR
    const f4 ramp = {0, 1, 2, 3};
    for (int k = 0; k < count; k += 4) {
        const f4 kk = ramp + static_cast<float>(k);
        const f4 ey = (e + kk * de) * load<f4>(y + k);
        store(l + k, load<f4>(l + k) + (gl + kk * dl) * ey);
        store(r + k, load<f4>(r + k) + (gr + kk * dr) * ey);
    }
#else
    for (int k = 0; k < count; ++k) {
        const float kk = static_cast<float>(k);
        const float ey = (e + kk * de) * y[k];
        l[k] += (gl + kk * dl) * ey;
        r[k] += (gr + kk * dr) * ey;
    }
#endif
}

void MixKernels::mixMonoTaps(const std::int16_t (*taps)[4], const std::uint32_t* frac, float scale, float* l,
                             float* r, Ramp gainLeft, Ramp gainRight, Ramp envelope, int count, float* y) {
#ifdef RD_VECTOR
    (void)y;
    const float gl = gainLeft.start, dl = gainLeft.delta, gr = gainRight.start, dr = gainRight.delta;
    const float e = envelope.start, de = envelope.delta;
    auto fractions = [&](int k) { return load<u4>(frac + k); };
    if (dl == 0 && dr == 0 && de == 0) {
        // Steady: one gain a side, the envelope and the sample scale folded in.
        const float cl = gl * e * scale, cr = gr * e * scale;
        for (int k = 0; k < count; k += 4) {
            const f4 x = interpolate4(taps + k, fractions(k), 1.0f);
            store(l + k, load<f4>(l + k) + cl * x);
            store(r + k, load<f4>(r + k) + cr * x);
        }
        return;
    }
    const f4 ramp = {0, 1, 2, 3};
    for (int k = 0; k < count; k += 4) {
        const f4 kk = ramp + static_cast<float>(k);
        const f4 ey = (e + kk * de) * interpolate4(taps + k, fractions(k), scale);
        store(l + k, load<f4>(l + k) + (gl + kk * dl) * ey);
        store(r + k, load<f4>(r + k) + (gr + kk * dr) * ey);
    }
#else
    interpolate(taps, frac, scale, y, count);
    accumulate(y, l, r, gainLeft, gainRight, envelope, count);
#endif
}

}  // namespace rd::mix
