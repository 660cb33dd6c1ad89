// The eight-wide loops, for x86 processors with AVX2. Each is built for
// those processors alone (a target attribute, not a flag for the file, so
// that nothing the file shares with the rest of the build, inline functions
// of headers included, is ever built for them) and called only where
// MixKernels has found AVX2.
#include "engine/mixer_device_vector.h"

#ifdef RD_AVX2
#include <immintrin.h>

#include <algorithm>
#include <cmath>

namespace rd::mix {

__attribute__((target("avx2"))) void mixMonoAvx2(MonoRun& run) { mixMonoInside<8>(run); }

/// mixMonoInside<8>() for a clip played forwards at no more than 4/3 of a
/// clip frame an output frame, with eight samples readable from every
/// frame's first tap on. Then four frames' taps lie within eight samples, and
/// each half of a group takes its taps out of one 16-byte load with byte
/// shuffles, instead of eight loads a group each put into a vector on its own.
namespace {

/// mixMonoWindowsAvx2(), for a run whose pitch glides (`Glide`) or holds:
/// a held one has no growth of its frames' moves to keep up.
template <bool Glide>
__attribute__((target("avx2"), always_inline)) inline void windowsAvx2(MonoRun& run) {
    const std::int16_t* d = run.clip;
    std::int64_t& pos = run.pos;
    std::int64_t& step = run.step;
    const std::int64_t dstep = Glide ? run.stepDelta : 0;
    const float scale = run.scale;
    float* l = run.left;
    float* r = run.right;
    const float gl = run.gainLeft.start, dl = run.gainLeft.delta;
    const float gr = run.gainRight.start, dr = run.gainRight.delta;
    const float e = run.envelope.start, de = run.envelope.delta;
    const int first = run.first, count = run.count;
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
    // The bend's factors doubled and the twist's quadrupled: see group().
    const __m256i rises = pair(-1, 1), bendOuter = pair(4, 8), bendInner = pair(-2, -10);
    const __m256i twistOuter = pair(-4, -12), twistInner = pair(4, 12);
    // Each lane's lowest byte into all four of its bytes.
    const __m256i spread = _mm256_set_epi8(12, 12, 12, 12, 8, 8, 8, 8, 4, 4, 4, 4, 0, 0, 0, 0, 12, 12, 12, 12,
                                           8, 8, 8, 8, 4, 4, 4, 4, 0, 0, 0, 0);
    // At a held pitch each frame's place past its half's first frame is the
    // same whole number of samples from group to group, or one more where its
    // fraction has wrapped past the first frame's: lane j (of four in its
    // half) is j step on, and it has wrapped where its fraction, counted in
    // wrapping 32-bit adds, is below that step's own fraction. The byte
    // picks for both cases are made once, and each group takes one or the
    // other by lane: a few steps fewer than working the places out. (The
    // fractions are also counted offset by half their range, where a signed
    // comparison orders them as unsigned ones.)
    u fracs = {}, wrapsBelow = {};
    i pickOuter[2] = {}, pickInner[2] = {};  // [wrapped]
    if constexpr (!Glide) {
        for (int j = 0; j < 8; ++j) {
            const std::int64_t on = (j % 4) * step;
            fracs[j] = static_cast<std::uint32_t>(at(j));
            wrapsBelow[j] = static_cast<std::uint32_t>(on);
            for (int wrapped = 0; wrapped < 2; ++wrapped) {
                const auto bytes = static_cast<std::int32_t>(2 * ((on >> 32) + wrapped) * 0x01010101);
                pickOuter[wrapped][j] = bytes + 0x05040100;
                pickInner[wrapped][j] = bytes + 0x03020706;
            }
        }
    }
    const std::uint32_t fracMove = static_cast<std::uint32_t>(8 * step);
    const i below = (i)(wrapsBelow ^ 0x80000000u);
    u offset = fracs ^ 0x80000000u;
    // `ask`: whether to ask for the clip ahead; every other group does, which
    // is still more than once a cache line at the fastest pitch.
    auto group = [&](float times, bool ask) __attribute__((target("avx2"), always_inline)) {
        if (ask) __builtin_prefetch(d + (at0 >> 32) + 192);  // as mixMonoInside() asks ahead
        const std::int64_t middle = at0 + 4 * by + 6 * dstep, byMiddle = by + 4 * dstep;
        const auto* lo = reinterpret_cast<const __m128i*>(d + (at0 >> 32) - 1);
        const auto* hi = reinterpret_cast<const __m128i*>(d + (middle >> 32) - 1);
        const __m256i window =
            _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(lo)), _mm_loadu_si128(hi), 1);
        at0 = middle + 4 * byMiddle + 6 * dstep;
        by = byMiddle + 4 * dstep;
        // Frame j's tap t is sample (its whole part - its half's first whole
        // part + t) of the half's load. Two byte shuffles make of each frame
        // a 32-bit lane of taps 0 and 2 and one of taps 3 and 1, whose pairs
        // of products give the sums cubic() takes of the taps: x1 - xm1,
        // 2 xm1 - 5 x0 + 4 x1 - x2 and 3 (x0 - x1) + x2 - xm1. Of 16-bit taps
        // these are whole numbers under 2^24, exact in floats however summed,
        // so that what follows is cubic() to the bit.
        u frac;
        __m256i outer, inner;
        if constexpr (Glide) {
            const u whole = (u)_mm256_shuffle_ps((__m256)pa, (__m256)pb, 0xdd);
            frac = (u)_mm256_shuffle_ps((__m256)pa, (__m256)pb, 0x88);
            pa += ma;
            pb += mb;
            ma += more;
            mb += more;
            const u from = whole - (u)_mm256_shuffle_epi32((__m256i)whole, 0);
            const i pick = (i)_mm256_shuffle_epi8((__m256i)(from + from), spread);
            outer = _mm256_shuffle_epi8(window, (__m256i)(pick + 0x05040100));
            inner = _mm256_shuffle_epi8(window, (__m256i)(pick + 0x03020706));
        } else {
            frac = fracs;
            fracs += fracMove;
            // All ones in a lane that has wrapped: its fraction is below the
            // one it was moved on by.
            const i wrapped = below > (i)offset;
            offset += fracMove;
            outer = _mm256_shuffle_epi8(window, (__m256i)(wrapped ? pickOuter[1] : pickOuter[0]));
            inner = _mm256_shuffle_epi8(window, (__m256i)(wrapped ? pickInner[1] : pickInner[0]));
        }
        auto sums = [](__m256i x, __m256i factors) __attribute__((target("avx2"), always_inline)) {
            return (i)_mm256_madd_epi16(x, factors);
        };
        const f x0 = __builtin_convertvector((i)_mm256_srai_epi32(inner, 16), f);
        const f rise = __builtin_convertvector(sums(outer, rises), f);
        const f bend = __builtin_convertvector(sums(outer, bendOuter) + sums(inner, bendInner), f);
        const f twist = __builtin_convertvector(sums(outer, twistOuter) + sums(inner, twistInner), f);
        // cubic() takes x0 + (t / 2) (rise + t (bend + t twist)). With h for
        // t / 2, 2 bend and 4 twist, that is x0 + h (rise + h (bend + h
        // twist)): each product and sum the same number scaled by a power of
        // two, which rounds the same, so that it is the same sum to the bit
        // with one multiply fewer.
        const f h = __builtin_convertvector((i)(frac >> 8), f) * (1.0f / 33554432.0f);
        return (x0 + h * (rise + h * (bend + h * twist))) * times;
    };
    // Vectors in and out of the mix, in this function's own instructions.
    auto in = [](const float* p) __attribute__((target("avx2"), always_inline)) {
        return (f)_mm256_loadu_ps(p);
    };
    auto out = [](float* p, f x) __attribute__((target("avx2"), always_inline)) { _mm256_storeu_ps(p, x); };
    const int full = first + ((count - first) & ~7);
    // The groups two at a time, then the one left over.
    auto groups = [&](auto body) __attribute__((target("avx2"), always_inline)) {
        int k = first;
        for (; k + 16 <= full; k += 16) {
            body(k, true);
            body(k + 8, false);
        }
        if (k < full) body(k, true);
    };
    if (dl == 0 && dr == 0 && de == 0) {
        const float cl = gl * e * scale, cr = gr * e * scale;
        groups([&](int k, bool ask) __attribute__((target("avx2"), always_inline)) {
            const f x = group(1.0f, ask);
            out(l + k, in(l + k) + cl * x);
            out(r + k, in(r + k) + cr * x);
        });
    } else {
        // As in mixMonoWindowsAvx512(): frame numbers counted up, and the
        // envelope a factor of its own only while it fades.
        f kk = {0, 1, 2, 3, 4, 5, 6, 7};
        kk += static_cast<float>(first);
        auto ramped = [&](auto envelope) __attribute__((target("avx2"), always_inline)) {
            groups([&](int k, bool ask) __attribute__((target("avx2"), always_inline)) {
                const f ey = envelope(kk, group(scale, ask));
                out(l + k, in(l + k) + (gl + kk * dl) * ey);
                out(r + k, in(r + k) + (gr + kk * dr) * ey);
                kk += 8.0f;
            });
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
    if (full < count) {
        run.first = full;
        mixMonoInside<8>(run);
    }
}

}  // namespace

__attribute__((target("avx2"))) void mixMonoWindowsAvx2(MonoRun& run) {
    if (run.stepDelta != 0) {
        windowsAvx2<true>(run);
    } else {
        windowsAvx2<false>(run);
    }
}

/// MixKernels::accumulate() eight frames at a time, then four: each frame's
/// sum is its own, so any width makes the same ones.
__attribute__((target("avx2"))) void accumulateAvx2(const float* y, float* l, float* r, Ramp gainLeft,
                                                    Ramp gainRight, Ramp envelope, int count) {
    const float gl = gainLeft.start, dl = gainLeft.delta, gr = gainRight.start, dr = gainRight.delta;
    const float e = envelope.start, de = envelope.delta;
    using f = Lanes<8>::f;
    auto in = [](const float* p) __attribute__((target("avx2"), always_inline)) {
        return (f)_mm256_loadu_ps(p);
    };
    auto out = [](float* p, f x) __attribute__((target("avx2"), always_inline)) { _mm256_storeu_ps(p, x); };
    f kk = {0, 1, 2, 3, 4, 5, 6, 7};
    int k = 0;
    for (; k + 8 <= count; k += 8, kk += 8.0f) {
        const f ey = (e + kk * de) * in(y + k);
        out(l + k, in(l + k) + (gl + kk * dl) * ey);
        out(r + k, in(r + k) + (gr + kk * dr) * ey);
    }
    if (k < count) {
        const f4 k4 = f4{0, 1, 2, 3} + static_cast<float>(k);
        const f4 ey = (e + k4 * de) * (f4)_mm_loadu_ps(y + k);
        _mm_storeu_ps(l + k, (__m128)((f4)_mm_loadu_ps(l + k) + (gl + k4 * dl) * ey));
        _mm_storeu_ps(r + k, (__m128)((f4)_mm_loadu_ps(r + k) + (gr + k4 * dr) * ey));
    }
}

/// MixerDevice::blockDc()'s four-wide steps over both channels at once, the
/// left in the low half of each vector and the right in the high, lane for
/// lane the same sums; the frames go out interleaved, and zeros into `l`
/// and `r`, from the same pass.
__attribute__((target("avx2"))) int blockDcAvx2(float* l, float* r, float* out, int frames, float p,
                                                DcState& state, float& level) {
    using f = Lanes<8>::f;
    const float p2 = p * p;
    const f powers = {p, p2, p2 * p, p2 * p2, p, p2, p2 * p, p2 * p2};
    const f zero = {};
    const __m256i interleave = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    // Lanes 3 and 7 of the last input count; every lane of `y` is the last
    // output of its half, so that the chain from step to step is one
    // multiply and one add, the last frame's own sum.
    const float xl = state.lastIn[0], xr = state.lastIn[1], yl = state.lastOut[0], yr = state.lastOut[1];
    f last = {xl, xl, xl, xl, xr, xr, xr, xr};
    f y = {yl, yl, yl, yl, yr, yr, yr, yr};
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
        state.lastIn[0] = last[3];
        state.lastOut[0] = y[0];
        state.lastIn[1] = last[7];
        state.lastOut[1] = y[4];
    }
    for (int k = 0; k < 8; ++k) level = std::max(level, top[k]);
    return i;
}

}  // namespace rd::mix
#endif
