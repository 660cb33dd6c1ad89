#include "engine/mixer_device.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <numbers>

#include "platform/fmath.h"

// The four-wide steps use the compilers' portable vector types, which become
// SSE on x86 and NEON on ARM; elsewhere a plain loop does the same sums.
#if defined(__clang__) || (defined(__GNUC__) && __GNUC__ >= 12)
#define RD_VECTOR 1
// On x86 the hottest loops, a voice resampled straight from its clip and the
// DC blocker, are also built eight frames at a time for processors with AVX2
// and sixteen for those with AVX-512, and chosen by what the processor has:
// the same sums, lane for lane, in fewer steps.
#if defined(__x86_64__) || defined(__i386__)
#define RD_AVX2 1
// The wide forms are only ever inlined into functions built for their
// processors: no call passes their vectors between code built for different ones.
#pragma GCC diagnostic ignored "-Wpsabi"
#include <immintrin.h>
#endif
#endif

namespace rd {

namespace {

/// Fade applied when a voice stops, pauses or is cut off: long enough not to
/// click, short enough not to be heard as a tail, and as long as a switch's
/// fade-in (10 to 30 ms), so that a sound taking over from this one overlaps it.
constexpr int kFadeFrames = 720;
/// No gain the game can ask for goes above this, so that no sum of voices
/// overflows whatever the game's numbers.
constexpr float kMaxGain = 64.0f;
constexpr float kLimiterThreshold = 0.8f;
constexpr float kClipKnee = 0.9f;
/// Corner of the master's DC blocker: far below anything musical, quick enough
/// that a held level is gone within a fraction of a second.
constexpr float kDcBlockHz = 1;
/// Once nothing sounds, what the DC blocker still holds dies away with this
/// time constant (in frames) instead of trailing off for a second, and is let
/// go below kDcRest.
constexpr float kDcSettleFrames = 96;
constexpr float kDcRest = 1e-7f;
constexpr double kOne = 4294967296.0;  // 1.0 in 32.32 fixed point
#ifdef RD_AVX2
// Only the x86 wide loops bound their reads in whole frames.
constexpr std::int64_t kOneFrame = std::int64_t{1} << 32;
#endif

[[maybe_unused]] float saneGain(float g) { return g > 0 ? std::min(g, kMaxGain) : 0.0f; }  // NaN fails g > 0

/// A tap of the clip with the edges handled: looping clips wrap, others are silent outside.
inline std::int16_t tapAt(const std::int16_t* d, long len, int channels, int ch, long i, bool loop) {
    if (i < 0 || i >= len) {
        if (!loop) return 0;
        i %= len;
        if (i < 0) i += len;
    }
    return d[i * channels + ch];
}

/// Never reaches 1: linear below the knee, then bends towards 0.999.
inline float softClip(float x) {
    const float a = std::fabs(x);
    if (a <= kClipKnee) return x;
    const float t = (a - kClipKnee) / (1 - kClipKnee);
    const float y = kClipKnee + (0.999f - kClipKnee) * (t / (1 + t));
    return x < 0 ? -y : y;
}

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

/// Four-point Catmull-Rom interpolation between x0 and x1, `f` of the way.
template <class T, class F>
inline T cubic(T xm1, T x0, T x1, T x2, F f) {
    return x0 +
           0.5f * f *
               (x1 - xm1 + f * (2.0f * xm1 - 5.0f * x0 + 4.0f * x1 - x2 + f * (3.0f * (x0 - x1) + x2 - xm1)));
}

#ifdef RD_VECTOR
/// W resampled frames from their taps (the first half of the frames' words
/// in `lo`, the rest in `hi`) and fractions.
template <int W>
[[gnu::always_inline]] inline typename Lanes<W>::f interpolateWords(typename Lanes<W>::words lo,
                                                                    typename Lanes<W>::words hi,
                                                                    typename Lanes<W>::u frac, float scale) {
    using f = typename Lanes<W>::f;
    using i = typename Lanes<W>::i;
    // As 32-bit lanes the even taps are the low halves and the odd ones the
    // high halves, widened by shifts.
    const i a = (i)lo, b = (i)hi;
    const f aEven = __builtin_convertvector((a << 16) >> 16, f), aOdd = __builtin_convertvector(a >> 16, f);
    const f bEven = __builtin_convertvector((b << 16) >> 16, f), bOdd = __builtin_convertvector(b >> 16, f);
    f xm1, x0, x1, x2;
    if constexpr (W == 4) {
        xm1 = __builtin_shufflevector(aEven, bEven, 0, 2, 4, 6);
        x1 = __builtin_shufflevector(aEven, bEven, 1, 3, 5, 7);
        x0 = __builtin_shufflevector(aOdd, bOdd, 0, 2, 4, 6);
        x2 = __builtin_shufflevector(aOdd, bOdd, 1, 3, 5, 7);
    } else {
        xm1 = __builtin_shufflevector(aEven, bEven, 0, 2, 4, 6, 8, 10, 12, 14);
        x1 = __builtin_shufflevector(aEven, bEven, 1, 3, 5, 7, 9, 11, 13, 15);
        x0 = __builtin_shufflevector(aOdd, bOdd, 0, 2, 4, 6, 8, 10, 12, 14);
        x2 = __builtin_shufflevector(aOdd, bOdd, 1, 3, 5, 7, 9, 11, 13, 15);
    }
    const i fr = (i)(frac >> 8);  // 24 bits: a signed conversion is exact
    const f t = __builtin_convertvector(fr, f) * (1.0f / 16777216.0f);
    return cubic(xm1, x0, x1, x2, t) * scale;
}

/// Four resampled frames from their taps and fractions.
inline f4 interpolate4(const std::int16_t (*taps)[4], u4 frac, float scale) {
    // Each frame's taps were stored as one 8-byte word: loaded the same way, so
    // that the loads are served straight from those stores.
    const i64x2 abWords = {load<std::int64_t>(taps[0]), load<std::int64_t>(taps[1])};
    const i64x2 cdWords = {load<std::int64_t>(taps[2]), load<std::int64_t>(taps[3])};
    return interpolateWords<4>(abWords, cdWords, frac, scale);
}

/// A mono clip's frames `first` to `count`, every one with its four taps
/// inside the clip, resampled straight from the clip, W at a time, and added
/// into `l` and `r` as mixMono() would (rounded to a multiple of W with silent
/// frames; the ramps start at frame 0). `pos` and `step` (32.32 fixed point,
/// at frame `first`) move on to frame `count`, the step by `dstep` a frame.
template <int W>
[[gnu::always_inline]] inline void mixMonoInside(const std::int16_t* d, std::int64_t& pos, std::int64_t& step,
                                                 std::int64_t dstep, float scale, float* l, float* r,
                                                 float gl, float dl, float gr, float dr, float e, float de,
                                                 int first, int count) {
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

#ifdef RD_AVX2
__attribute__((target("avx2"))) void mixMonoInsideAvx2(const std::int16_t* d, std::int64_t& pos,
                                                       std::int64_t& step, std::int64_t dstep, float scale,
                                                       float* l, float* r, float gl, float dl, float gr,
                                                       float dr, float e, float de, int count) {
    mixMonoInside<8>(d, pos, step, dstep, scale, l, r, gl, dl, gr, dr, e, de, 0, count);
}

/// mixMonoInside<8>() for a clip played forwards at no more than 4/3 of a
/// clip frame an output frame, with eight samples readable from every
/// frame's first tap on. Then four frames' taps lie within eight samples, and
/// each half of a group takes its taps out of one 16-byte load with byte
/// shuffles, instead of eight loads a group each put into a vector on its own.
__attribute__((target("avx2"))) void mixMonoWindowsAvx2(const std::int16_t* d, std::int64_t& pos,
                                                        std::int64_t& step, std::int64_t dstep, float scale,
                                                        float* l, float* r, float gl, float dl, float gr,
                                                        float dr, float e, float de, int first, int count) {
    using f = Lanes<8>::f;
    using i = Lanes<8>::i;
    using u = Lanes<8>::u;
    using q = Lanes<8>::words;
    // The positions of a group's frames 0, 1, 4, 5 and 2, 3, 6, 7, in 64-bit
    // lanes: one shuffle of the two gives the eight frames' whole parts in
    // order, another their fractions. From one group to the next frame j
    // moves by 8 step + (28 + 8 j) dstep, which grows by 64 dstep.
    auto at = [&](int j) { return pos + j * step + j * (j - 1) / 2 * dstep; };
    auto move = [&](int j) { return 8 * step + (28 + 8 * j) * dstep; };
    q pa = {at(0), at(1), at(4), at(5)}, pb = {at(2), at(3), at(6), at(7)};
    q ma = {move(0), move(1), move(4), move(5)}, mb = {move(2), move(3), move(6), move(7)};
    const std::int64_t more = 64 * dstep;
    // The first frame of each half in plain adds, for the loads.
    std::int64_t at0 = pos, by = step;
    // The factors of each pair of taps in the sums: low tap's, high tap's.
    auto pair = [](int low, int high) __attribute__((target("avx2"), always_inline)) {
        return _mm256_set1_epi32(
            static_cast<int>((static_cast<unsigned>(high) << 16) | (static_cast<unsigned>(low) & 0xffff)));
    };
    const __m256i rises = pair(-1, 1), bendOuter = pair(2, 4), bendInner = pair(-1, -5);
    const __m256i twistOuter = pair(-1, -3), twistInner = pair(1, 3);
    // Each lane's lowest byte into all four of its bytes.
    const __m256i spread = _mm256_set_epi8(12, 12, 12, 12, 8, 8, 8, 8, 4, 4, 4, 4, 0, 0, 0, 0, 12, 12, 12, 12,
                                           8, 8, 8, 8, 4, 4, 4, 4, 0, 0, 0, 0);
    auto group = [&](float times) __attribute__((target("avx2"), always_inline)) {
        __builtin_prefetch(d + (at0 >> 32) + 192);  // as mixMonoInside() asks ahead
        const std::int64_t middle = at0 + 4 * by + 6 * dstep, byMiddle = by + 4 * dstep;
        const auto* lo = reinterpret_cast<const __m128i*>(d + (at0 >> 32) - 1);
        const auto* hi = reinterpret_cast<const __m128i*>(d + (middle >> 32) - 1);
        const __m256i window =
            _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(lo)), _mm_loadu_si128(hi), 1);
        at0 = middle + 4 * byMiddle + 6 * dstep;
        by = byMiddle + 4 * dstep;
        const u whole = (u)_mm256_shuffle_ps((__m256)pa, (__m256)pb, 0xdd);
        const u frac = (u)_mm256_shuffle_ps((__m256)pa, (__m256)pb, 0x88);
        pa += ma;
        pb += mb;
        ma += more;
        mb += more;
        // Frame j's tap t is sample (its whole part - its half's first whole
        // part + t) of the half's load. Two byte shuffles make of each frame
        // a 32-bit lane of taps 0 and 2 and one of taps 3 and 1, whose pairs
        // of products give the sums cubic() takes of the taps: x1 - xm1,
        // 2 xm1 - 5 x0 + 4 x1 - x2 and 3 (x0 - x1) + x2 - xm1. Of 16-bit taps
        // these are whole numbers under 2^24, exact in floats however summed,
        // so that what follows is cubic() to the bit.
        const u from = whole - (u)_mm256_shuffle_epi32((__m256i)whole, 0);
        const i pick = (i)_mm256_shuffle_epi8((__m256i)(from + from), spread);
        const __m256i outer = _mm256_shuffle_epi8(window, (__m256i)(pick + 0x05040100));
        const __m256i inner = _mm256_shuffle_epi8(window, (__m256i)(pick + 0x03020706));
        auto sums = [](__m256i x, __m256i factors) __attribute__((target("avx2"), always_inline)) {
            return (i)_mm256_madd_epi16(x, factors);
        };
        const f x0 = __builtin_convertvector((i)_mm256_srai_epi32(inner, 16), f);
        const f rise = __builtin_convertvector(sums(outer, rises), f);
        const f bend = __builtin_convertvector(sums(outer, bendOuter) + sums(inner, bendInner), f);
        const f twist = __builtin_convertvector(sums(outer, twistOuter) + sums(inner, twistInner), f);
        const f t = __builtin_convertvector((i)(frac >> 8), f) * (1.0f / 16777216.0f);
        return (x0 + 0.5f * t * (rise + t * (bend + t * twist))) * times;
    };
    // Vectors in and out of the mix, in this function's own instructions.
    auto in = [](const float* p) __attribute__((target("avx2"), always_inline)) {
        return (f)_mm256_loadu_ps(p);
    };
    auto out = [](float* p, f x) __attribute__((target("avx2"), always_inline)) { _mm256_storeu_ps(p, x); };
    const int full = first + ((count - first) & ~7);
    if (dl == 0 && dr == 0 && de == 0) {
        const float cl = gl * e * scale, cr = gr * e * scale;
        for (int k = first; k < full; k += 8) {
            const f x = group(1.0f);
            out(l + k, in(l + k) + cl * x);
            out(r + k, in(r + k) + cr * x);
        }
    } else {
        // As in mixMonoWindowsAvx512(): frame numbers counted up, and the
        // envelope a factor of its own only while it fades.
        f kk = {0, 1, 2, 3, 4, 5, 6, 7};
        kk += static_cast<float>(first);
        auto ramped = [&](auto envelope) __attribute__((target("avx2"), always_inline)) {
            for (int k = first; k < full; k += 8, kk += 8.0f) {
                const f ey = envelope(kk, group(scale));
                out(l + k, in(l + k) + (gl + kk * dl) * ey);
                out(r + k, in(r + k) + (gr + kk * dr) * ey);
            }
        };
        if (de != 0 || std::signbit(e)) {
            ramped([&](f k, f y) __attribute__((target("avx2"), always_inline)) { return (e + k * de) * y; });
        } else if (e != 1) {
            ramped([&](f, f y) __attribute__((target("avx2"), always_inline)) { return e * y; });
        } else {
            ramped([](f, f y) __attribute__((target("avx2"), always_inline)) { return y; });
        }
    }
    // The last few frames, with silent taps beyond `count`, as before.
    pos = at0;
    step = by;
    if (full < count) mixMonoInside<8>(d, pos, step, dstep, scale, l, r, gl, dl, gr, dr, e, de, full, count);
}

/// MixerDevice::blockDc()'s four-wide steps over both channels at once, the
/// left in the low half of each vector and the right in the high, lane for
/// lane the same sums; the frames go out interleaved, and zeros into `l`
/// and `r`, from the same pass.
/// `state` is the last input and output, left then right. Returns the frames
/// done, a multiple of 4.
__attribute__((target("avx2"))) int blockDcAvx2(float* l, float* r, float* out, int frames, float p,
                                                float* state, float& level) {
    using f = Lanes<8>::f;
    const float p2 = p * p;
    const f powers = {p, p2, p2 * p, p2 * p2, p, p2, p2 * p, p2 * p2};
    const f zero = {};
    const __m256i interleave = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    // Lanes 3 and 7 of the last input count; every lane of `y` is the last
    // output of its half, so that the chain from step to step is one
    // multiply and one add, the last frame's own sum.
    f last = {state[0], state[0], state[0], state[0], state[2], state[2], state[2], state[2]};
    f y = {state[1], state[1], state[1], state[1], state[3], state[3], state[3], state[3]};
    f top = zero;
    int i = 0;
    for (; i + 4 <= frames; i += 4) {
        const f in = (f)_mm256_loadu2_m128(r + i, l + i);
        const f before = (f)_mm256_alignr_epi8((__m256i)in, (__m256i)last, 12);
        f s = in - before;
        s += p * (f)_mm256_slli_si256((__m256i)s, 4);
        s += p2 * (f)_mm256_slli_si256((__m256i)s, 8);
        const f o = s + powers * y;
        y = (f)_mm256_permute_ps((__m256)s, 0xff) + powers[3] * y;
        last = in;
        _mm256_storeu2_m128(r + i, l + i, (__m256)zero);
        _mm256_storeu_ps(out + 2 * i, _mm256_permutevar8x32_ps((__m256)o, interleave));
        top = (f)_mm256_max_ps((__m256)(f)_mm256_andnot_ps(_mm256_set1_ps(-0.0f), (__m256)o), (__m256)top);
    }
    if (i > 0) {
        state[0] = last[3];
        state[1] = y[0];
        state[2] = last[7];
        state[3] = y[4];
    }
    for (int k = 0; k < 8; ++k) level = std::max(level, top[k]);
    return i;
}

// GCC 12's AVX-512 headers start some of their results from an undefined
// vector, which its own warning takes for an uninitialised one.
#pragma GCC diagnostic push
#ifndef __clang__
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#define RD_WIDE __attribute__((target("avx512f,avx512bw,avx512dq"), always_inline))

/// What the sixteen-wide resamplers share: their frames' places and the
/// cubic from a frame's taps picked by 16-bit lane.
struct WideResampler {
    using f = float __attribute__((vector_size(64)));
    using i = std::int32_t __attribute__((vector_size(64)));
    using u = std::uint32_t __attribute__((vector_size(64)));
    using q = std::int64_t __attribute__((vector_size(64)));

    // The positions of a group's frames 0 to 7 and 8 to 15 in 64-bit lanes
    // (frame j is j step + j (j - 1) / 2 dstep on from the first); from one
    // group to the next frame j moves by 16 step + (120 + 16 j) dstep, which
    // grows by 256 dstep.
    q pa, pb, ma, mb;
    std::int64_t more, dstep;
    std::int64_t at0, by;  // the group's first frame and its step, as a frame at a time would have them

    RD_WIDE WideResampler(std::int64_t pos, std::int64_t step, std::int64_t d)
        : dstep(d), at0(pos), by(step) {
        q lanes, triangle;
        for (int j = 0; j < 8; ++j) {
            lanes[j] = j;
            triangle[j] = j * (j - 1) / 2;
        }
        pa = pos + product(lanes, step) + product(triangle, dstep);
        pb = pa + (8 * step + 28 * dstep) + product(lanes, 8 * dstep);
        ma = (16 * step + 120 * dstep) + product(lanes, 16 * dstep);
        mb = ma + 128 * dstep;
        more = 256 * dstep;
    }

    /// The group's frames' whole places counted from its first frame's, each
    /// in both halves of its lane (ready to pick 16-bit taps by), `places`
    /// apart a frame, and their fractions as the cubic takes them; then on to
    /// the next group.
    RD_WIDE void next(int places, __m512i& pick, f& t) {
        const __m512i odd = _mm512_setr_epi32(1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31);
        const __m512i even = _mm512_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
        // Each lane's low 16 bits into its high 16 bits as well.
        i twice;
        for (int j = 0; j < 16; ++j) twice[j] = (4 * (j % 4)) * 0x01010101 + 0x01000100;
        at0 += 16 * by + 120 * dstep;
        by += 16 * dstep;
        const u whole = (u)_mm512_permutex2var_epi32((__m512i)pa, odd, (__m512i)pb);
        const u frac = (u)_mm512_permutex2var_epi32((__m512i)pa, even, (__m512i)pb);
        pa += ma;
        pb += mb;
        ma += more;
        mb += more;
        const u from = whole - (u)_mm512_broadcastd_epi32(_mm512_castsi512_si128((__m512i)whole));
        pick = _mm512_shuffle_epi8((__m512i)(from * static_cast<std::uint32_t>(places)), (__m512i)twice);
        t = __builtin_convertvector((i)(frac >> 8), f) * (1.0f / 16777216.0f);
    }

    /// The cubic of each frame from a lane of its taps 0 and 2 and one of its
    /// taps 3 and 1 (`outer`, `inner`): the same tap sums as the narrower
    /// forms, whole numbers, so exact in floats.
    static RD_WIDE f cubic(__m512i outer, __m512i inner, f t) {
        const __m512i rises = pair(-1, 1), bendOuter = pair(2, 4), bendInner = pair(-1, -5);
        const __m512i twistOuter = pair(-1, -3), twistInner = pair(1, 3);
        const f x0 = __builtin_convertvector((i)_mm512_srai_epi32(inner, 16), f);
        const f rise = __builtin_convertvector(sums(outer, rises), f);
        const f bend = __builtin_convertvector(sums(outer, bendOuter) + sums(inner, bendInner), f);
        const f twist = __builtin_convertvector(sums(outer, twistOuter) + sums(inner, twistInner), f);
        return x0 + 0.5f * t * (rise + t * (bend + t * twist));
    }

    static RD_WIDE f in(const float* p) { return (f)_mm512_loadu_ps(p); }
    static RD_WIDE void out(float* p, f x) { _mm512_storeu_ps(p, (__m512)x); }
    static RD_WIDE f frameNumbers() {
        f kk;
        for (int j = 0; j < 16; ++j) kk[j] = static_cast<float>(j);
        return kk;
    }

private:
    static RD_WIDE q product(q a, std::int64_t b) {
        return (q)_mm512_mullo_epi64((__m512i)a, _mm512_set1_epi64(b));
    }
    static RD_WIDE __m512i pair(int low, int high) {
        return _mm512_set1_epi32(
            static_cast<int>((static_cast<unsigned>(high) << 16) | (static_cast<unsigned>(low) & 0xffff)));
    }
    static RD_WIDE i sums(__m512i x, __m512i factors) { return (i)_mm512_madd_epi16(x, factors); }
};

/// mixMonoWindowsAvx2() sixteen frames at a time, for processors with
/// AVX-512 and its byte, word and 64-bit instructions, with 32 samples readable from
/// every frame's first tap on: a group's taps are picked out of one 64-byte
/// load by 16-bit lane, the same taps into the same sums. Half the
/// instructions for the same work keep more groups in flight, and the
/// resampler waits mostly on its chain of multiplies.
__attribute__((target("avx512f,avx512bw,avx512dq"))) void mixMonoWindowsAvx512(
    const std::int16_t* d, std::int64_t& pos, std::int64_t& step, std::int64_t dstep, float scale, float* l,
    float* r, float gl, float dl, float gr, float dr, float e, float de, int count) {
    using W = WideResampler;
    using f = W::f;
    W walk(pos, step, dstep);
    auto group = [&](float times) RD_WIDE {
        __builtin_prefetch(d + (walk.at0 >> 32) + 192);
        const __m512i window = _mm512_loadu_si512(d + (walk.at0 >> 32) - 1);
        __m512i pick;
        f t;
        walk.next(1, pick, t);
        // As in mixMonoWindowsAvx2(), a lane of taps 0 and 2 and one of taps
        // 3 and 1 a frame, here by their 16-bit places in the load.
        const __m512i outer =
            _mm512_permutexvar_epi16(_mm512_add_epi32(pick, _mm512_set1_epi32(0x00020000)), window);
        const __m512i inner =
            _mm512_permutexvar_epi16(_mm512_add_epi32(pick, _mm512_set1_epi32(0x00010003)), window);
        return W::cubic(outer, inner, t) * times;
    };
    const int full = count & ~15;
    if (dl == 0 && dr == 0 && de == 0) {
        const float cl = gl * e * scale, cr = gr * e * scale;
        for (int k = 0; k < full; k += 16) {
            const f x = group(1.0f);
            W::out(l + k, W::in(l + k) + cl * x);
            W::out(r + k, W::in(r + k) + cr * x);
        }
    } else {
        // The frame numbers count up by 16 a group: whole numbers, exact.
        f kk = W::frameNumbers();
        auto ramped = [&](auto envelope) RD_WIDE {
            for (int k = 0; k < full; k += 16, kk += 16.0f) {
                const f ey = envelope(kk, group(scale));
                W::out(l + k, W::in(l + k) + (gl + kk * dl) * ey);
                W::out(r + k, W::in(r + k) + (gr + kk * dr) * ey);
            }
        };
        // Unless it fades, the envelope's ramp adds nothing (e + k 0 is e,
        // of an envelope that is never -0), and a full one is a factor of 1.
        if (de != 0 || std::signbit(e)) {
            ramped([&](f k, f y) RD_WIDE { return (e + k * de) * y; });
        } else if (e != 1) {
            ramped([&](f, f y) RD_WIDE { return e * y; });
        } else {
            ramped([](f, f y) RD_WIDE { return y; });
        }
    }
    pos = walk.at0;
    step = walk.by;
    if (full < count)
        mixMonoWindowsAvx2(d, pos, step, dstep, scale, l, r, gl, dl, gr, dr, e, de, full, count);
}

/// A stereo clip's `count` frames (a multiple of 16) resampled and added
/// into `l` and `r` as segment()'s interpolate() and accumulate() would, for
/// a clip played forwards at under 0.8 of a clip frame an output frame with
/// 16 frames readable from every frame's first tap on: both channels' taps
/// of a group lie within one 64-byte load. `g` and `dg` are the four gains
/// and their steps.
__attribute__((target("avx512f,avx512bw,avx512dq"))) void mixStereoWindowsAvx512(
    const std::int16_t* d, std::int64_t& pos, std::int64_t& step, std::int64_t dstep, float scale, float* l,
    float* r, const float* g, const float* dg, float e, float de, int count) {
    using W = WideResampler;
    using f = W::f;
    W walk(pos, step, dstep);
    auto group = [&](f& left, f& right) RD_WIDE {
        __builtin_prefetch(d + 2 * (walk.at0 >> 32) + 192);
        const __m512i window = _mm512_loadu_si512(d + 2 * ((walk.at0 >> 32) - 1));
        // As in the mono form, by the 16-bit places of the taps of each
        // channel, one in two in the load.
        __m512i pick;
        f t;
        walk.next(2, pick, t);
        auto channel = [&](int outerPlaces, int innerPlaces) RD_WIDE {
            const __m512i outer =
                _mm512_permutexvar_epi16(_mm512_add_epi32(pick, _mm512_set1_epi32(outerPlaces)), window);
            const __m512i inner =
                _mm512_permutexvar_epi16(_mm512_add_epi32(pick, _mm512_set1_epi32(innerPlaces)), window);
            return W::cubic(outer, inner, t) * scale;
        };
        left = channel(0x00040000, 0x00020006);
        right = channel(0x00050001, 0x00030007);
    };
    // accumulate() for each channel in turn, frame by frame.
    f kk = W::frameNumbers();
    for (int k = 0; k < count; k += 16, kk += 16.0f) {
        f left, right;
        group(left, right);
        const f env = e + kk * de;
        const f eyl = env * left, eyr = env * right;
        W::out(l + k, (W::in(l + k) + (g[0] + kk * dg[0]) * eyl) + (g[1] + kk * dg[1]) * eyr);
        W::out(r + k, (W::in(r + k) + (g[2] + kk * dg[2]) * eyl) + (g[3] + kk * dg[3]) * eyr);
    }
    pos = walk.at0;
    step = walk.by;
}
#undef RD_WIDE
#pragma GCC diagnostic pop

#endif

int widestLanes() {
#ifdef RD_AVX2
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) {
        if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
            __builtin_cpu_supports("avx512dq"))
            return 16;
        return 8;
    }
#endif
    return 4;
}

std::atomic<int> gMixLanes{widestLanes()};

/// mixMonoInside(), as wide as the processor goes: `windows` says that
/// mixMonoWindowsAvx2() may take it, `wide` that mixMonoWindowsAvx512() may.
void mixMonoInside(const std::int16_t* d, std::int64_t& pos, std::int64_t& step, std::int64_t dstep,
                   float scale, float* l, float* r, float gl, float dl, float gr, float dr, float e, float de,
                   int count, bool windows, bool wide) {
#ifdef RD_AVX2
    const int lanes = gMixLanes.load(std::memory_order_relaxed);
    if (lanes == 16 && windows && wide)
        return mixMonoWindowsAvx512(d, pos, step, dstep, scale, l, r, gl, dl, gr, dr, e, de, count);
    if (lanes >= 8 && windows)
        return mixMonoWindowsAvx2(d, pos, step, dstep, scale, l, r, gl, dl, gr, dr, e, de, 0, count);
    if (lanes >= 8) return mixMonoInsideAvx2(d, pos, step, dstep, scale, l, r, gl, dl, gr, dr, e, de, count);
#endif
    (void)windows;
    (void)wide;
    mixMonoInside<4>(d, pos, step, dstep, scale, l, r, gl, dl, gr, dr, e, de, 0, count);
}
#endif

/// `count` (a multiple of 4) resampled frames of one clip channel: taps[k] are
/// frame k's four neighbours, frac[k] its position between the middle two.
void interpolate(const std::int16_t (*taps)[4], const std::uint32_t* frac, float scale, float* y, int count) {
#ifdef RD_VECTOR
    for (int k = 0; k < count; k += 4) store(y + k, interpolate4(taps + k, load<u4>(frac + k), scale));
#else
    for (int k = 0; k < count; ++k) {
        const auto t = [&](int j) { return static_cast<float>(taps[k][j]); };
        y[k] = cubic(t(0), t(1), t(2), t(3), static_cast<float>(frac[k] >> 8) * (1.0f / 16777216.0f)) * scale;
    }
#endif
}

/// A mono clip's `count` (a multiple of 4) frames resampled and added into `l`
/// and `r` in one pass, as accumulate() would; `y` is room for the fallback.
void mixMono(const std::int16_t (*taps)[4], const std::uint32_t* frac, float scale, float* l, float* r,
             float gl, float dl, float gr, float dr, float e, float de, int count, float* y);

/// Adds `count` (a multiple of 4) frames of `y` into `l` and `r`, at gains that
/// move from gl, gr by dl, dr a frame, times an envelope from e by de a frame.
void accumulate(float* l, float* r, const float* y, float gl, float dl, float gr, float dr, float e, float de,
                int count) {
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

void mixMono(const std::int16_t (*taps)[4], const std::uint32_t* frac, float scale, float* l, float* r,
             float gl, float dl, float gr, float dr, float e, float de, int count, float* y) {
#ifdef RD_VECTOR
    (void)y;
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
    accumulate(l, r, y, gl, dl, gr, dr, e, de, count);
#endif
}

}  // namespace

int mixLanes() { return gMixLanes.load(); }

void setMixLanes(int lanes) {
    gMixLanes.store(std::min(lanes >= 16 ? 16 : lanes >= 8 ? 8 : 4, widestLanes()));
}

MixerDevice::MixerDevice(int rate)
    : rate_(rate),
      dcPole_(1 - 2 * std::numbers::pi_v<float> * kDcBlockHz / static_cast<float>(rate)),
      dcSettle_(fmath::exp(-1.0f / kDcSettleFrames)) {}

void MixerDevice::render(float* out, int frames) {
    int done = 0;
    while (done < frames) {
        const int n = std::min(frames - done, kMaxBlock);
        takeSnapshot();
        sounding_ = 0;
        for (int i = 0; i < count_; ++i)
            if (voices_[i].active) mixVoice(voices_[i], n);
        const float level = blockDc(out + 2 * static_cast<std::ptrdiff_t>(done), n);
        limit(out + 2 * static_cast<std::ptrdiff_t>(done), n, level);
        framesRendered_ += n;
        done += n;
    }
    // Running ahead of the game's frames by more than a frame and a block
    // means the game fell behind: the sound goes on with stale parameters.
    if (params_) {
        const long long behind = framesRendered_ - params_->endFrame;
        lag_ = std::min(lag_, std::max(0LL, behind));
        if (behind > lag_ + params_->rampFrames + kMaxBlock) {
            ++underruns_;
            lag_ = behind;
        }
    }
    report();
}

void MixerDevice::takeSnapshot() {
    if (!snapshots_.acquire()) return;
    const MixSnapshot& s = snapshots_.front();
    params_ = &s;
    peak_ = 0;
    const int count = std::clamp(s.count, 0, kVoiceCapacity);
    for (int i = count; i < count_; ++i) voices_[i] = Voice{};
    count_ = count;
    // Voices that take over another's sound first, while that one still has it.
    for (int i = 0; i < count_; ++i) {
        const VoiceParams& p = s.voices[i];
        Voice& v = voices_[i];
        if (p.serial == v.serial || p.inheritFrom < 0 || p.inheritFrom >= count_ || p.inheritFrom == i)
            continue;
        const Voice& from = voices_[p.inheritFrom];
        if (from.serial == p.inheritSerial && from.active && from.clip == p.clip) {
            v = from;
        } else {
            v = Voice{};  // it never got to be heard: nothing to carry on
        }
        v.serial = p.serial;
    }
    for (int i = 0; i < count_; ++i) {
        const VoiceParams& p = s.voices[i];
        Voice& v = voices_[i];
        if (p.serial == 0 || !p.clip) {
            v = Voice{};
        } else if (p.serial != v.serial) {
            startVoice(v, p);
        } else {
            follow(v, p, std::max(1, s.rampFrames), false);
        }
    }
}

void MixerDevice::startVoice(Voice& v, const VoiceParams& p) {
    v = Voice{};
    v.serial = p.serial;
    const ClipSamples& c = *p.clip;
    if (c.channels < 1 || c.channels > 2 || c.frames <= 0 || c.data.empty()) return;
    v.clip = &c;
    const double start =
        std::isfinite(p.startFrame) ? std::clamp(p.startFrame, 0.0, static_cast<double>(c.frames)) : 0.0;
    v.pos = static_cast<std::int64_t>(start * kOne);
    follow(v, p, 1, true);
    for (int k = 0; k < 4; ++k) {
        v.gain[k] = v.gainTarget[k];
        v.gainDelta[k] = 0;
    }
    v.step = v.stepTarget;
    v.stepDelta = 0;
    v.gainLeft = 0;
    if (p.fadeInFrames > 0) {
        v.env = 0;
        v.envDelta = 1.0f / static_cast<float>(p.fadeInFrames);
        v.envLeft = p.fadeInFrames;
    }
    v.playing = v.active = p.playing;
}

void MixerDevice::follow(Voice& v, const VoiceParams& p, int rampFrames, bool fresh) {
    if (!v.clip) return;
    v.loop = p.loop;
    const float* g = &p.gain[0][0];
#ifdef RD_VECTOR
    // The four gains' ramps in one vector division, each lane as saneGain() has it.
    const f4 wanted = load<f4>(g), none = {0, 0, 0, 0}, most = {kMaxGain, kMaxGain, kMaxGain, kMaxGain};
    const f4 target = wanted > 0 ? (most < wanted ? most : wanted) : none;
    store(v.gainTarget, target);
    store(v.gainDelta, (target - load<f4>(v.gain)) / static_cast<float>(rampFrames));
#else
    for (int k = 0; k < 4; ++k) {
        v.gainTarget[k] = saneGain(g[k]);
        v.gainDelta[k] = (v.gainTarget[k] - v.gain[k]) / static_cast<float>(rampFrames);
    }
#endif
    v.stepTarget = p.step > 0 ? std::min(p.step, kMaxPitchStep) : 0.0;
    v.stepDelta = (v.stepTarget - v.step) / rampFrames;
    v.gainLeft = rampFrames;
    if (p.filter && !v.filter)
        for (int ch = 0; ch < 2; ++ch) v.ic1[ch] = v.ic2[ch] = 0;
    v.filter = p.filter && std::isfinite(p.a1) && std::isfinite(p.a2) && std::isfinite(p.a3);
    v.a1 = p.a1;
    v.a2 = p.a2;
    v.a3 = p.a3;
    if (fresh) return;
    if (p.playing && !v.playing && !v.ended) {
        // Resumed: rises again over the frame.
        v.active = true;
        v.envDelta = (1 - v.env) / static_cast<float>(rampFrames);
        v.envLeft = rampFrames;
    } else if (!p.playing && v.playing) {
        v.envDelta = -v.env / kFadeFrames;
        v.envLeft = kFadeFrames;
    }
    v.playing = p.playing;
}

void MixerDevice::mixVoice(Voice& v, int frames) {
    int done = 0;
    bool heard = false;
    while (done < frames && v.active) {
        if (!v.playing && v.envLeft == 0) {
            v.active = false;  // the fade-out is over
            break;
        }
        int m = frames - done;
        if (v.gainLeft > 0) m = std::min(m, v.gainLeft);
        if (v.envLeft > 0) m = std::min(m, v.envLeft);
        const bool quiet =
            v.gainLeft == 0 && v.gain[0] == 0 && v.gain[1] == 0 && v.gain[2] == 0 && v.gain[3] == 0;
        if (quiet || (v.envLeft == 0 && v.env == 0)) {
            skip(v, m);
        } else {
            segment(v, done, m);
            heard = true;
        }
        const float fm = static_cast<float>(m);
        if (v.gainLeft > 0) {
            v.gainLeft -= m;
            for (int k = 0; k < 4; ++k)
                v.gain[k] = v.gainLeft == 0 ? v.gainTarget[k] : v.gain[k] + fm * v.gainDelta[k];
            v.step = v.gainLeft == 0 ? v.stepTarget : v.step + m * v.stepDelta;
        }
        if (v.envLeft > 0) {
            v.envLeft -= m;
            v.env = v.envLeft == 0 ? (v.envDelta < 0 ? 0.0f : 1.0f) : v.env + fm * v.envDelta;
        }
        if (v.ended) v.active = false;
        done += m;
    }
    if (heard) ++sounding_;
}

void MixerDevice::skip(Voice& v, int count) {
    const double ramp = v.gainLeft > 0 ? v.stepDelta : 0.0;
    const double frames = v.step * count + ramp * count * (count - 1) / 2;
    const std::int64_t end = static_cast<std::int64_t>(v.clip->frames) << 32;
    std::int64_t pos = v.pos + static_cast<std::int64_t>(frames * kOne);
    if (pos >= end) {
        if (v.loop) {
            pos %= end;
        } else {
            pos = end;
            v.ended = true;
        }
    }
    v.pos = pos;
}

void MixerDevice::segment(Voice& v, int first, int count) {
    const ClipSamples& c = *v.clip;
    const int channels = c.channels;
    const long len = c.frames;
    const std::int16_t* d = c.data.data();
    const std::int64_t end = static_cast<std::int64_t>(len) << 32;
    const bool loop = v.loop;
    std::int64_t pos = v.pos;
    std::int64_t step = static_cast<std::int64_t>(v.step * kOne);
    const std::int64_t dstep = v.gainLeft > 0 ? static_cast<std::int64_t>(v.stepDelta * kOne) : 0;

    // Gains [out][in], flattened: 0 = L from in 0, 1 = L from in 1, 2 = R from in 0, 3 = R from in 1.
    const bool ramp = v.gainLeft > 0;
    const float de = v.envLeft > 0 ? v.envDelta : 0.0f;
    auto dg = [&](int k) { return ramp ? v.gainDelta[k] : 0.0f; };
    float* l = left_ + first;
    float* r = right_ + first;
    bool mixed = false;

#ifdef RD_AVX2
    if (channels == 2 && !v.filter && count % 16 == 0 && pos >= kOneFrame &&
        gMixLanes.load(std::memory_order_relaxed) == 16) {
        // Stereo music, resampled straight from the clip where it allows.
        const std::int64_t fastest = std::max(step, step + dstep * count);
        const std::int64_t slowest = std::min(step, step + dstep * count);
        if (slowest >= 0 && 15 * fastest < 12 * kOneFrame &&
            pos + fastest * count < static_cast<std::int64_t>(len - 15) * kOneFrame) {
            const float gains[4] = {v.gain[0], v.gain[1], v.gain[2], v.gain[3]};
            const float steps[4] = {dg(0), dg(1), dg(2), dg(3)};
            mixStereoWindowsAvx512(d, pos, step, dstep, c.scale, l, r, gains, steps, v.env, de, count);
            v.pos = pos;
            return;
        }
    }
#endif
    // Positions, one add a frame in fixed point, and each frame's four taps.
    // Runs whose taps all lie inside the clip copy them without a check.
    const std::int64_t inside = end - (std::int64_t{3} << 32);
    int n = 0;
    while (n < count) {
        if (pos >= end) {
            if (!loop) {
                v.ended = true;
                break;
            }
            pos %= end;
        }
        const long i0 = static_cast<long>(pos >> 32);
        if (channels == 1 && i0 >= 1 && pos < inside) {
            const std::int64_t fastest = std::max(step, step + dstep * (count - n));
            // (Most runs reach the end: no need to divide to know.)
            const std::int64_t room =
                fastest <= 0 || inside - pos >= fastest * (count - n) ? count - n : (inside - pos) / fastest;
            const int run = n + static_cast<int>(std::clamp<std::int64_t>(room, 1, count - n));
#ifdef RD_VECTOR
            if (n == 0 && run == count && !v.filter) {
                // All of it in one run: resampled straight from the clip, with
                // no taps or fractions stored on the way; in 16-byte windows
                // if it moves forwards at no more than 4/3 and every window
                // ends inside the clip, in 64-byte ones if those do too.
                const std::int64_t slowest = std::min(step, step + dstep * count);
                const bool windows = slowest >= 0 && 3 * fastest < (std::int64_t{4} << 32) &&
                                     pos + fastest * count < (static_cast<std::int64_t>(len - 6) << 32);
                const bool wide =
                    windows && pos + fastest * count < (static_cast<std::int64_t>(len - 30) << 32);
                mixMonoInside(d, pos, step, dstep, c.scale, l, r, v.gain[0], dg(0), v.gain[2], dg(2), v.env,
                              de, count, windows, wide);
                n = count;
                mixed = true;
                break;
            }
#endif
            if (dstep == 0) {
                for (; n < run; ++n) {
                    std::memcpy(taps_[0][n], d + (pos >> 32) - 1, sizeof taps_[0][n]);
                    frac_[n] = static_cast<std::uint32_t>(pos);
                    pos += step;
                }
            } else {
                for (; n < run; ++n) {
                    std::memcpy(taps_[0][n], d + (pos >> 32) - 1, sizeof taps_[0][n]);
                    frac_[n] = static_cast<std::uint32_t>(pos);
                    pos += step;
                    step += dstep;
                }
            }
            continue;
        }
        frac_[n] = static_cast<std::uint32_t>(pos);
        const bool within = i0 >= 1 && i0 + 2 < len;
        for (int ch = 0; ch < channels; ++ch)
            for (int j = 0; j < 4; ++j)
                taps_[ch][n][j] =
                    within ? d[(i0 - 1 + j) * channels + ch] : tapAt(d, len, channels, ch, i0 - 1 + j, loop);
        pos += step;
        step += dstep;
        ++n;
    }
    if (!loop && pos >= end) {
        pos = end;
        v.ended = true;
    }
    v.pos = pos;
    if (n == 0 || mixed) return;
    const int padded = (n + 3) & ~3;
    for (int k = n; k < padded; ++k) {
        frac_[k] = 0;
        for (int ch = 0; ch < channels; ++ch)
            for (int j = 0; j < 4; ++j) taps_[ch][k][j] = 0;
    }

    if (channels == 1 && !v.filter) {
        mixMono(taps_[0], frac_, c.scale, l, r, v.gain[0], dg(0), v.gain[2], dg(2), v.env, de, padded, y_[0]);
        return;
    }
    for (int ch = 0; ch < channels; ++ch) {
        float* y = y_[ch];
        interpolate(taps_[ch], frac_, c.scale, y, padded);
        if (v.filter) {
            // A two-pole state-variable low-pass: one frame needs the last, so it stays a plain loop.
            float ic1 = v.ic1[ch], ic2 = v.ic2[ch];
            const float a1 = v.a1, a2 = v.a2, a3 = v.a3;
            for (int k = 0; k < n; ++k) {
                const float v3 = y[k] - ic2;
                const float v1 = a1 * ic1 + a2 * v3;
                const float v2 = ic2 + a2 * ic1 + a3 * v3;
                ic1 = 2 * v1 - ic1;
                ic2 = 2 * v2 - ic2;
                y[k] = v2;
            }
            v.ic1[ch] = ic1;
            v.ic2[ch] = ic2;
        }
    }

    accumulate(l, r, y_[0], v.gain[0], dg(0), v.gain[2], dg(2), v.env, de, padded);
    if (channels == 2) accumulate(l, r, y_[1], v.gain[1], dg(1), v.gain[3], dg(3), v.env, de, padded);
}

float MixerDevice::blockDc(float* out, int frames) {
    // One-pole high-pass: a source held on one sample (a stalled pitch, an
    // offset recording) must not push the speakers off centre.
    // The sums go out of left_ and right_ as they are taken, so that those
    // are silent again for the next block; what is put out is the limiter's
    // to work on.
    float level = 0;
    if (sounding_ == 0) {  // nothing was added to the sums
        for (int ch = 0; ch < 2; ++ch) {
            float y1 = dcOut_[ch];
            dcIn_[ch] = 0;
            if (std::fabs(y1) < kDcRest) {
                dcOut_[ch] = 0;
                for (int i = 0; i < frames; ++i) out[2 * i + ch] = 0;
                continue;  // silence in, silence out
            }
            level = std::max(level, std::fabs(y1 * dcSettle_));  // it only falls from there
            for (int i = 0; i < frames; ++i) out[2 * i + ch] = y1 *= dcSettle_;
            dcOut_[ch] = y1;
        }
        return level;
    }
    float* l = left_;
    float* r = right_;
    float xl = dcIn_[0], yl = dcOut_[0], xr = dcIn_[1], yr = dcOut_[1];
    const float p = dcPole_;
    int i = 0;
#ifdef RD_AVX2
    if (gMixLanes.load(std::memory_order_relaxed) >= 8) {
        float state[4] = {xl, yl, xr, yr};
        i = blockDcAvx2(l, r, out, frames, p, state, level);
        xl = state[0];
        yl = state[1];
        xr = state[2];
        yr = state[3];
    }
#endif
#ifdef RD_VECTOR
    if (i == 0) {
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
        float lastL = xl, lastR = xr;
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
        level = std::max(std::max(top[0], top[1]), std::max(top[2], top[3]));
        if (i > 0) {
            xl = lastL;
            xr = lastR;
            yl = outL[3];
            yr = outR[3];
        }
    }
#endif
    for (; i < frames; ++i) {
        const float a = l[i] - xl + p * yl, b = r[i] - xr + p * yr;
        xl = l[i];
        xr = r[i];
        l[i] = r[i] = 0;
        out[2 * i] = yl = a;
        out[2 * i + 1] = yr = b;
        level = std::max({level, std::fabs(a), std::fabs(b)});
    }
    dcIn_[0] = xl;
    dcOut_[0] = yl;
    dcIn_[1] = xr;
    dcOut_[1] = yr;
    return level;
}

void MixerDevice::limit(float* out, int frames, float level) {
    // Most blocks need nothing: under the threshold with the gain fully back.
    if (limiterGain_ > 0.9999f && level <= kLimiterThreshold) {
        limiterGain_ = 1;
        limiterHold_ = 0;
        peak_ = std::max(peak_, level);
        return;  // blockDc() has put the block out as it is
    }
    // Peak-following gain: quick to pull down, held while peaks keep coming
    // (so a loud periodic sound is not let through again each cycle), slow to
    // let go; the soft clip catches what the attack lets through.
    const float attack = 1 - fmath::exp(-1.0f / (0.0005f * static_cast<float>(rate_)));
    const float release = 1 - fmath::exp(-1.0f / (0.15f * static_cast<float>(rate_)));
    const int hold = rate_ / 80;
    float g = limiterGain_;
    float peak = peak_;
    for (int i = 0; i < frames; ++i) {
        const float l = out[2 * i], r = out[2 * i + 1];
        const float m = std::max(std::fabs(l), std::fabs(r));
        const float target = m > kLimiterThreshold ? kLimiterThreshold / m : 1.0f;
        if (target < g) {
            g += (target - g) * attack;
            limiterHold_ = hold;
        } else if (limiterHold_ > 0) {
            --limiterHold_;
        } else {
            g += (target - g) * release;
        }
        const float ol = softClip(l * g), orr = softClip(r * g);
        out[2 * i] = ol;
        out[2 * i + 1] = orr;
        peak = std::max(peak, std::max(std::fabs(ol), std::fabs(orr)));
    }
    limiterGain_ = g;
    peak_ = peak;
}

void MixerDevice::report() {
    MixReport& r = reports_.back();
    r.snapshot = params_ ? params_->serial : 0;
    r.framesRendered = framesRendered_;
    r.underruns = underruns_;
    r.peak = peak_;
    r.sounding = sounding_;
    r.count = count_;
    for (int i = 0; i < count_; ++i) {
        const Voice& v = voices_[i];
        r.voices[i] = {v.serial, v.active, v.ended, static_cast<double>(v.pos) / kOne};
    }
    reports_.publish();
}

}  // namespace rd
