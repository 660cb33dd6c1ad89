// The sixteen-wide loops, for x86 processors with AVX-512 and its byte, word
// and 64-bit instructions, built and called as the eight-wide ones are.
#include "engine/mixer_device_vector.h"

#ifdef RD_AVX2
#include <immintrin.h>

#include <cmath>

namespace rd::mix {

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
    /// apart a frame, and half their fractions, as the cubic takes them; then on to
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
        t = __builtin_convertvector((i)(frac >> 8), f) * (1.0f / 33554432.0f);
    }

    /// The cubic of each frame from a lane of its taps 0 and 2 and one of its
    /// taps 3 and 1 (`outer`, `inner`) and half its fraction: the same tap
    /// sums as the narrower forms, whole numbers, so exact in floats, with
    /// the bend doubled and the twist quadrupled as mixMonoWindowsAvx2()
    /// has them, the same sum to the bit.
    static RD_WIDE f cubic(__m512i outer, __m512i inner, f t) {
        const __m512i rises = pair(-1, 1), bendOuter = pair(4, 8), bendInner = pair(-2, -10);
        const __m512i twistOuter = pair(-4, -12), twistInner = pair(4, 12);
        const f x0 = __builtin_convertvector((i)_mm512_srai_epi32(inner, 16), f);
        const f rise = __builtin_convertvector(sums(outer, rises), f);
        const f bend = __builtin_convertvector(sums(outer, bendOuter) + sums(inner, bendInner), f);
        const f twist = __builtin_convertvector(sums(outer, twistOuter) + sums(inner, twistInner), f);
        return x0 + t * (rise + t * (bend + t * twist));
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
__attribute__((target("avx512f,avx512bw,avx512dq"))) void mixMonoWindowsAvx512(MonoRun& run) {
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
    const int count = run.count;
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
    if (full < count) {
        run.first = full;
        mixMonoWindowsAvx2(run);
    }
}

/// A stereo clip's `count` frames (a multiple of 16) resampled and added
/// into `l` and `r` as segment()'s interpolate() and accumulate() would, for
/// a clip played forwards at under 0.8 of a clip frame an output frame with
/// 16 frames readable from every frame's first tap on: both channels' taps
/// of a group lie within one 64-byte load.
__attribute__((target("avx512f,avx512bw,avx512dq"))) void mixStereoWindowsAvx512(StereoRun& run) {
    const std::int16_t* d = run.clip;
    std::int64_t& pos = run.pos;
    std::int64_t& step = run.step;
    const std::int64_t dstep = run.stepDelta;
    const float scale = run.scale;
    float* l = run.left;
    float* r = run.right;
    float g[4], dg[4];
    for (int k = 0; k < 4; ++k) {
        g[k] = run.gain[k].start;
        dg[k] = run.gain[k].delta;
    }
    const float e = run.envelope.start, de = run.envelope.delta;
    const int count = run.count;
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
/// MixKernels::accumulate() sixteen frames at a time, the last few under a
/// mask: each frame's sum is its own, so any width makes the same ones.
__attribute__((target("avx512f,avx512bw,avx512dq"))) void accumulateAvx512(const float* y, float* l, float* r,
                                                                           Ramp gainLeft, Ramp gainRight,
                                                                           Ramp envelope, int count) {
    using f = WideResampler::f;
    const float gl = gainLeft.start, dl = gainLeft.delta, gr = gainRight.start, dr = gainRight.delta;
    const float e = envelope.start, de = envelope.delta;
    f kk = WideResampler::frameNumbers();
    auto frames = [&](int k, __mmask16 m) RD_WIDE {
        const f ey = (e + kk * de) * (f)_mm512_maskz_loadu_ps(m, y + k);
        const f sl = (f)_mm512_maskz_loadu_ps(m, l + k) + (gl + kk * dl) * ey;
        const f sr = (f)_mm512_maskz_loadu_ps(m, r + k) + (gr + kk * dr) * ey;
        _mm512_mask_storeu_ps(l + k, m, (__m512)sl);
        _mm512_mask_storeu_ps(r + k, m, (__m512)sr);
        kk += 16.0f;
    };
    int k = 0;
    for (; k + 16 <= count; k += 16) frames(k, 0xffff);
    if (k < count) frames(k, static_cast<__mmask16>((1u << (count - k)) - 1));
}
#undef RD_WIDE
#pragma GCC diagnostic pop

}  // namespace rd::mix
#endif
