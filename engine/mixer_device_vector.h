#pragma once
// What the loops of every width share: the portable vector types and the
// cubic resampler's sums, and the loop that resamples a mono run straight
// from its clip, written once for four and eight lanes. Only the kernels'
// own files include it.
#include <cstring>

#include "engine/mixer_device_kernels.h"

#if defined(RD_VECTOR) && defined(__aarch64__)
#include <arm_neon.h>
#endif

#ifdef RD_AVX2
// The wide forms are only ever inlined into functions built for their
// processors: no call passes their vectors between code built for different ones.
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

namespace rd::mix {

#ifdef RD_VECTOR
using f4 = float __attribute__((vector_size(16)));
using i4 = std::int32_t __attribute__((vector_size(16)));
using u4 = std::uint32_t __attribute__((vector_size(16)));
using i64x2 = std::int64_t __attribute__((vector_size(16)));

template <class V>
inline V load(const void* p) {
    V v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
template <class V>
inline void store(float* p, V v) {
    std::memcpy(p, &v, sizeof v);
}

/// Vectors of W lanes: floats, their integer twins, and the 64-bit words that
/// hold W frames' taps, four 16-bit taps a word.
template <int W>
struct Lanes;
template <>
struct Lanes<4> {
    using f = f4;
    using i = i4;
    using u = u4;
    using words = i64x2;
};
#ifdef RD_AVX2
template <>
struct Lanes<8> {
    using f = float __attribute__((vector_size(32)));
    using i = std::int32_t __attribute__((vector_size(32)));
    using u = std::uint32_t __attribute__((vector_size(32)));
    using words = std::int64_t __attribute__((vector_size(32)));
};
#endif
#endif

/// Four-point Catmull-Rom interpolation between x0 and x1, `f` of the way,
/// with `half` = 0.5 f (exact: a loop may have it from the fraction directly).
template <class T, class F>
inline T cubicHalf(T xm1, T x0, T x1, T x2, F f, F half) {
    return x0 + half * (x1 - xm1 +
                        f * (2.0f * xm1 - 5.0f * x0 + 4.0f * x1 - x2 + f * (3.0f * (x0 - x1) + x2 - xm1)));
}

/// Four-point Catmull-Rom interpolation between x0 and x1, `f` of the way.
template <class T, class F>
inline T cubic(T xm1, T x0, T x1, T x2, F f) {
    return cubicHalf(xm1, x0, x1, x2, f, 0.5f * f);
}

#ifdef RD_VECTOR
/// Four frames' taps side by side: the cubic's four inputs, each a vector of
/// the four frames.
struct Taps4 {
    f4 xm1, x0, x1, x2;
};

/// Four frames' taps as 32-bit lanes of two 16-bit taps: each frame's first
/// two (`first`), then its last two, the even tap in the low half.
struct TapPairs4 {
    i4 first, last;
};

/// Four frames' taps from their 8-byte words, four 16-bit taps a word (the
/// first two frames' words in `lo`, the others' in `hi`).
[[gnu::always_inline]] inline TapPairs4 pairs4(i64x2 lo, i64x2 hi) {
    const i4 a = (i4)lo, b = (i4)hi;
    return {__builtin_shufflevector(a, b, 0, 2, 4, 6), __builtin_shufflevector(a, b, 1, 3, 5, 7)};
}

/// The taps of pairs4() as the cubic takes them.
[[gnu::always_inline]] inline Taps4 widen4(TapPairs4 p) {
#ifdef __aarch64__
    // A tap in the high half, converted as a number with 16 fraction bits, is
    // the tap itself, without the shift back down.
    auto high = [](i4 v) __attribute__((always_inline)) { return (f4)vcvtq_n_f32_s32((int32x4_t)v, 16); };
    return {high(p.first << 16), __builtin_convertvector(p.first >> 16, f4), high(p.last << 16),
            __builtin_convertvector(p.last >> 16, f4)};
#else
    return {__builtin_convertvector((p.first << 16) >> 16, f4), __builtin_convertvector(p.first >> 16, f4),
            __builtin_convertvector((p.last << 16) >> 16, f4), __builtin_convertvector(p.last >> 16, f4)};
#endif
}

[[gnu::always_inline]] inline Taps4 unpack4(i64x2 lo, i64x2 hi) { return widen4(pairs4(lo, hi)); }

/// Four frames' places between their middle taps, and half of each, from
/// the top 24 bits of the positions' low 32 bits (exactly).
struct Fraction4 {
    f4 f, half;
};
[[gnu::always_inline]] inline Fraction4 fractionTop(i4 fr) {
#ifdef __aarch64__
    return {(f4)vcvtq_n_f32_s32((int32x4_t)fr, 24), (f4)vcvtq_n_f32_s32((int32x4_t)fr, 25)};
#else
    const f4 t = __builtin_convertvector(fr, f4) * (1.0f / 16777216.0f);
    return {t, 0.5f * t};
#endif
}
[[gnu::always_inline]] inline Fraction4 fraction4(u4 frac) {
    return fractionTop((i4)(frac >> 8));  // 24 bits: a signed conversion is exact
}

/// W resampled frames from their taps (the first half of the frames' words
/// in `lo`, the rest in `hi`) and fractions.
template <int W>
[[gnu::always_inline]] inline typename Lanes<W>::f interpolateWords(typename Lanes<W>::words lo,
                                                                    typename Lanes<W>::words hi,
                                                                    typename Lanes<W>::u frac, float scale) {
    using f = typename Lanes<W>::f;
    using i = typename Lanes<W>::i;
    if constexpr (W == 4) {
        const Taps4 x = unpack4(lo, hi);
        const Fraction4 t = fraction4(frac);
        return cubicHalf(x.xm1, x.x0, x.x1, x.x2, t.f, t.half) * scale;
    } else {
        // As 32-bit lanes the even taps are the low halves and the odd ones the
        // high halves, widened by shifts.
        const i a = (i)lo, b = (i)hi;
        const f aEven = __builtin_convertvector((a << 16) >> 16, f),
                aOdd = __builtin_convertvector(a >> 16, f);
        const f bEven = __builtin_convertvector((b << 16) >> 16, f),
                bOdd = __builtin_convertvector(b >> 16, f);
        const f xm1 = __builtin_shufflevector(aEven, bEven, 0, 2, 4, 6, 8, 10, 12, 14);
        const f x1 = __builtin_shufflevector(aEven, bEven, 1, 3, 5, 7, 9, 11, 13, 15);
        const f x0 = __builtin_shufflevector(aOdd, bOdd, 0, 2, 4, 6, 8, 10, 12, 14);
        const f x2 = __builtin_shufflevector(aOdd, bOdd, 1, 3, 5, 7, 9, 11, 13, 15);
        const i fr = (i)(frac >> 8);  // 24 bits: a signed conversion is exact
        const f t = __builtin_convertvector(fr, f) * (1.0f / 16777216.0f);
        return cubic(xm1, x0, x1, x2, t) * scale;
    }
}

/// Four resampled frames from their taps and fractions.
inline f4 interpolate4(const std::int16_t (*taps)[4], u4 frac, float scale) {
    // Each frame's taps were stored as one 8-byte word: loaded the same way, so
    // that the loads are served straight from those stores.
    const i64x2 abWords = {load<std::int64_t>(taps[0]), load<std::int64_t>(taps[1])};
    const i64x2 cdWords = {load<std::int64_t>(taps[2]), load<std::int64_t>(taps[3])};
    return interpolateWords<4>(abWords, cdWords, frac, scale);
}

/// A mono run's frames `first` to `count` resampled straight from the clip,
/// W at a time, and added into the sums as MixKernels::mixMonoTaps() would
/// (rounded to a multiple of W with silent frames; the ramps start at frame
/// 0). The run's place and step (at frame `first`) move on to frame `count`.
template <int W>
[[gnu::always_inline]] inline void mixMonoInside(MonoRun& run) {
    const std::int16_t* d = run.clip;
    std::int64_t& pos = run.pos;
    std::int64_t& step = run.step;
    const std::int64_t dstep = run.stepDelta;
    const float scale = run.scale;
    float* l = run.left;
    float* r = run.right;
    const float gl = run.gainLeft.start, dl = run.gainLeft.delta;
    const float gr = run.gainRight.start, dr = run.gainRight.delta;
    const float e = run.envelope.start, de = run.envelope.delta;
    const int first = run.first, count = run.count;
    using f = typename Lanes<W>::f;
    using u = typename Lanes<W>::u;
    using words = typename Lanes<W>::words;
    // The fractions, from the positions' low halves in wrapping 32-bit adds:
    // lane j of a group is first + j step + j (j - 1) / 2 dstep, and from one
    // group to the next each lane moves by W step + W (W - 1) / 2 dstep +
    // W j dstep, which itself grows by W W dstep.
    u lanes, triangle;
    f ramp;
    for (int j = 0; j < W; ++j) {
        lanes[j] = static_cast<std::uint32_t>(j);
        triangle[j] = static_cast<std::uint32_t>(j * (j - 1) / 2);
        ramp[j] = static_cast<float>(j);
    }
    const auto s32 = static_cast<std::uint32_t>(step), d32 = static_cast<std::uint32_t>(dstep);
    u frac = static_cast<std::uint32_t>(pos) + lanes * s32 + triangle * d32;
    u move = W * s32 + (W * (W - 1) / 2) * d32 + lanes * (W * d32);
    const std::uint32_t moveMore = W * W * d32;
    // W frames' taps, as 64-bit words put into the vectors one by one (a
    // vector loaded from words just stored would wait for the stores), and
    // their fractions. Frames from `count` on have silent taps.
    std::int64_t at = pos, by = step;
    auto tap = [&]() __attribute__((always_inline)) {
        std::int64_t word;
        std::memcpy(&word, d + (at >> 32) - 1, sizeof word);
        at += by;
        by += dstep;
        return word;
    };
    auto group = [&](int k, words& lo, words& hi, u& where) __attribute__((always_inline)) {
        // Many voices' clips do not stay in the cache from block to block:
        // the clip a few hundred bytes on is asked for ahead (a hint only, it
        // never faults, past the end of the clip neither).
        __builtin_prefetch(d + (at >> 32) + 192);
        std::int64_t w[W];
        if (k + W <= count) {
#pragma GCC unroll 8
            for (int j = 0; j < W; ++j) w[j] = tap();
        } else {
#pragma GCC unroll 8
            for (int j = 0; j < W; ++j) w[j] = k + j < count ? tap() : 0;
        }
        if constexpr (W == 4) {
            lo = words{w[0], w[1]};
            hi = words{w[2], w[3]};
        } else {
            lo = words{w[0], w[1], w[2], w[3]};
            hi = words{w[4], w[5], w[6], w[7]};
        }
        where = frac;
        frac += move;
        move += moveMore;
    };
    if (dl == 0 && dr == 0 && de == 0) {
        // Steady: one gain a side, the envelope and the sample scale folded in.
        const float cl = gl * e * scale, cr = gr * e * scale;
        for (int k = first; k < count; k += W) {
            words lo, hi;
            u where;
            group(k, lo, hi, where);
            const f x = interpolateWords<W>(lo, hi, where, 1.0f);
            store(l + k, load<f>(l + k) + cl * x);
            store(r + k, load<f>(r + k) + cr * x);
        }
    } else {
        for (int k = first; k < count; k += W) {
            words lo, hi;
            u where;
            group(k, lo, hi, where);
            const f kk = ramp + static_cast<float>(k);
            const f ey = (e + kk * de) * interpolateWords<W>(lo, hi, where, scale);
            store(l + k, load<f>(l + k) + (gl + kk * dl) * ey);
            store(r + k, load<f>(r + k) + (gr + kk * dr) * ey);
        }
    }
    pos = at;
    step = by;
}
#endif

}  // namespace rd::mix
