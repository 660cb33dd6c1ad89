#include "engine/mixer_device.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "engine/mixer_device_vector.h"
#include "platform/fmath.h"

namespace rd {

namespace {

using namespace mix;

/// Fade applied when a voice stops, pauses or is cut off: long enough not to
/// click, short enough not to be heard as a tail, and as long as a switch's
/// fade-in (10 to 30 ms), so that a sound taking over from this one overlaps it.
constexpr int kFadeFrames = 720;
/// No gain the game can ask for goes above this, so that no sum of voices
/// overflows whatever the game's numbers.
constexpr float kMaxGain = 64.0f;
/// Corner of the master's DC blocker: far below anything musical, quick enough
/// that a held level is gone within a fraction of a second.
constexpr float kDcBlockHz = 1;
/// Once nothing sounds, what the DC blocker still holds dies away with this
/// time constant (in frames) instead of trailing off for a second, and is let
/// go below kDcRest.
constexpr float kDcSettleFrames = 96;
constexpr float kDcRest = 1e-7f;
constexpr double kOne = 4294967296.0;  // 1.0 in 32.32 fixed point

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

}  // namespace

MixerDevice::MixerDevice(int rate)
    : rate_(rate),
      dcPole_(1 - 2 * std::numbers::pi_v<float> * kDcBlockHz / static_cast<float>(rate)),
      dcSettle_(fmath::exp(-1.0f / kDcSettleFrames)),
      limiter_(rate) {}

void MixerDevice::render(float* out, int frames) {
    int done = 0;
    while (done < frames) {
        const int n = std::min(frames - done, kMaxBlock);
        takeSnapshot();
        sounding_ = 0;
        summed_ = false;
        for (int b = 0; b < busCount_; ++b)
            if (buses_[b].serial != 0) std::fill_n(busSums_[b], kRoom, 0.0f);
        for (int i = 0; i < count_; ++i)
            if (voices_[i].active) mixVoice(voices_[i], n);
        flushFiltered();
        mixBuses(n);
        const float level = blockDc(out + 2 * static_cast<std::ptrdiff_t>(done), n);
        peak_ = std::max(peak_, limiter_.apply(out + 2 * static_cast<std::ptrdiff_t>(done), n, level));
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
    takeBuses(s);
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
    if (p.filter && !v.filter) v.primeFilter = true;
    v.filter = p.filter && std::isfinite(p.a1) && std::isfinite(p.a2) && std::isfinite(p.a3);
    v.a1 = p.a1;
    v.a2 = p.a2;
    v.a3 = p.a3;
    v.bus = p.bus;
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

namespace {

/// The two-pole state-variable low-pass, its state (ic1, ic2) carried on from
/// run to run. One frame needs the last, and the frame-by-frame recurrence is
/// a chain of five operations a frame: it is taken four frames at a time
/// instead, the state four frames on and the four outputs each made from the
/// state and the four inputs, so that the chain is one step a four. The same
/// sums, in the same order, on every processor.
struct LowPass {
    float a1, a2, a3;
    float r[4][2];   // C A^k: what the state gives the k-th output
    float h[4];      // the impulse response: D, then C A^(k-1) B
    float g[4][2];   // A^(3-j) B: what the j-th input gives the state four on
    float a4[2][2];  // A^4

    LowPass(float a1_, float a2_, float a3_) : a1(a1_), a2(a2_), a3(a3_) {
        // One frame: state' = A state + B x, out = C state + D x.
        const float A[2][2] = {{2 * a1 - 1, -2 * a2}, {2 * a2, 1 - 2 * a3}};
        const float B[2] = {2 * a2, 2 * a3};
        r[0][0] = a2;
        r[0][1] = 1 - a3;
        h[0] = a3;
        for (int k = 1; k < 4; ++k) {
            r[k][0] = r[k - 1][0] * A[0][0] + r[k - 1][1] * A[1][0];
            r[k][1] = r[k - 1][0] * A[0][1] + r[k - 1][1] * A[1][1];
            h[k] = r[k - 1][0] * B[0] + r[k - 1][1] * B[1];
        }
        g[3][0] = B[0];
        g[3][1] = B[1];
        for (int j = 2; j >= 0; --j) {
            g[j][0] = A[0][0] * g[j + 1][0] + A[0][1] * g[j + 1][1];
            g[j][1] = A[1][0] * g[j + 1][0] + A[1][1] * g[j + 1][1];
        }
        float p[2][2] = {{A[0][0], A[0][1]}, {A[1][0], A[1][1]}};
        for (int m = 1; m < 4; ++m) {
            const float q[2][2] = {{p[0][0], p[0][1]}, {p[1][0], p[1][1]}};
            for (int i = 0; i < 2; ++i)
                for (int j = 0; j < 2; ++j) p[i][j] = q[i][0] * A[0][j] + q[i][1] * A[1][j];
        }
        std::memcpy(a4, p, sizeof a4);
    }

#ifdef RD_VECTOR
    /// The same sums lane by lane, the four outputs side by side: each
    /// output's terms are added in the order the scalar steps take them, and
    /// an output short of a term adds nothing but a zero, which changes no
    /// finite sum.
    struct Fours {
        f4 r0, r1, h0, h1, h2, h3, g0, g1, g2, g3, p0, p1;
        explicit Fours(const LowPass& f)
            : r0{f.r[0][0], f.r[1][0], f.r[2][0], f.r[3][0]},
              r1{f.r[0][1], f.r[1][1], f.r[2][1], f.r[3][1]},
              h0{f.h[0], f.h[1], f.h[2], f.h[3]},
              h1{0, f.h[0], f.h[1], f.h[2]},
              h2{0, 0, f.h[0], f.h[1]},
              h3{0, 0, 0, f.h[0]},
              g0{f.g[0][0], f.g[0][1], 0, 0},
              g1{f.g[1][0], f.g[1][1], 0, 0},
              g2{f.g[2][0], f.g[2][1], 0, 0},
              g3{f.g[3][0], f.g[3][1], 0, 0},
              p0{f.a4[0][0], f.a4[1][0], 0, 0},
              p1{f.a4[0][1], f.a4[1][1], 0, 0} {}
        /// Four frames at y, the state `s` (ic1, ic2 in its first lanes) moved on.
        [[gnu::always_inline]] void step(f4& s, float* y) const {
            const f4 x = load<f4>(y);
            const f4 c1 = __builtin_shufflevector(s, s, 0, 0, 0, 0),
                     c2 = __builtin_shufflevector(s, s, 1, 1, 1, 1);
            const f4 x0 = __builtin_shufflevector(x, x, 0, 0, 0, 0),
                     x1 = __builtin_shufflevector(x, x, 1, 1, 1, 1);
            const f4 x2 = __builtin_shufflevector(x, x, 2, 2, 2, 2),
                     x3 = __builtin_shufflevector(x, x, 3, 3, 3, 3);
            store(y, r0 * c1 + r1 * c2 + h0 * x0 + h1 * x1 + h2 * x2 + h3 * x3);
            s = p0 * c1 + p1 * c2 + (g0 * x0 + g1 * x1 + g2 * x2 + g3 * x3);
        }
    };
#endif

    /// `y[from..n)` in place, `from` a multiple of four.
    void run(float& ic1, float& ic2, float* y, int n, int from = 0) const {
        int k = from;
#ifdef RD_VECTOR
        const Fours v(*this);
        f4 s = {ic1, ic2, 0, 0};
        for (; k + 4 <= n; k += 4) v.step(s, y + k);
        ic1 = s[0];
        ic2 = s[1];
#endif
        for (; k + 4 <= n; k += 4) {
            const float x0 = y[k], x1 = y[k + 1], x2 = y[k + 2], x3 = y[k + 3];
            y[k] = r[0][0] * ic1 + r[0][1] * ic2 + h[0] * x0;
            y[k + 1] = r[1][0] * ic1 + r[1][1] * ic2 + h[1] * x0 + h[0] * x1;
            y[k + 2] = r[2][0] * ic1 + r[2][1] * ic2 + h[2] * x0 + h[1] * x1 + h[0] * x2;
            y[k + 3] = r[3][0] * ic1 + r[3][1] * ic2 + h[3] * x0 + h[2] * x1 + h[1] * x2 + h[0] * x3;
            const float in1 = g[0][0] * x0 + g[1][0] * x1 + g[2][0] * x2 + g[3][0] * x3;
            const float in2 = g[0][1] * x0 + g[1][1] * x1 + g[2][1] * x2 + g[3][1] * x3;
            const float s1 = a4[0][0] * ic1 + a4[0][1] * ic2 + in1;
            const float s2 = a4[1][0] * ic1 + a4[1][1] * ic2 + in2;
            ic1 = s1;
            ic2 = s2;
        }
        for (; k < n; ++k) {
            const float v3 = y[k] - ic2;
            const float v1 = a1 * ic1 + a2 * v3;
            const float v2 = ic2 + a2 * ic1 + a3 * v3;
            ic1 = 2 * v1 - ic1;
            ic2 = 2 * v2 - ic2;
            y[k] = v2;
        }
    }
};

}  // namespace

void MixerDevice::settleFilter(Voice& v, int ch, const float* y, int n) {
    if (!v.primeFilter) return;
    // Taken in on a sound under way (a car that has just gone far enough for
    // the air to dull it): settled on its first sample, so that it does not
    // step in from silence.
    v.ic1[ch] = 0;
    v.ic2[ch] = n > 0 ? y[0] : 0;
    if (ch + 1 == v.clip->channels) v.primeFilter = false;
}

void MixerDevice::filterInPlace(Voice& v, int ch, float* y, int n) {
    settleFilter(v, ch, y, n);
    LowPass(v.a1, v.a2, v.a3).run(v.ic1[ch], v.ic2[ch], y, n);
}

void MixerDevice::flushFiltered() {
    if (!pending_.voice) return;
    Voice& v = *pending_.voice;
    filterInPlace(v, 0, y_[0], pending_.count);
    kernels_.accumulateRun(y_[0], pending_.left, pending_.right, pending_.gainLeft, pending_.gainRight,
                           pending_.envelope, (pending_.count + 3) & ~3);
    pending_.voice = nullptr;
}

void MixerDevice::filterPair(Voice& v, const PendingFilter& now) {
    // Each voice's recurrence is a chain, one step waiting on the last: two
    // voices' chains taken in turn keep the processor busy while each waits.
    // Each voice's sums are its own, and they go into the mix in voice order.
    Voice& u = *pending_.voice;
    float* yu = y_[0];
    float* yv = y_[1];
    settleFilter(u, 0, yu, pending_.count);
    settleFilter(v, 0, yv, now.count);
    const LowPass fu(u.a1, u.a2, u.a3), fv(v.a1, v.a2, v.a3);
    int k = 0;
#ifdef RD_VECTOR
    {
        const LowPass::Fours wu(fu), wv(fv);
        f4 su = {u.ic1[0], u.ic2[0], 0, 0}, sv = {v.ic1[0], v.ic2[0], 0, 0};
        for (; k + 4 <= pending_.count && k + 4 <= now.count; k += 4) {
            wu.step(su, yu + k);
            wv.step(sv, yv + k);
        }
        u.ic1[0] = su[0];
        u.ic2[0] = su[1];
        v.ic1[0] = sv[0];
        v.ic2[0] = sv[1];
    }
#endif
    fu.run(u.ic1[0], u.ic2[0], yu, pending_.count, k);
    fv.run(v.ic1[0], v.ic2[0], yv, now.count, k);
    kernels_.accumulateRun(yu, pending_.left, pending_.right, pending_.gainLeft, pending_.gainRight,
                           pending_.envelope, (pending_.count + 3) & ~3);
    kernels_.accumulateRun(yv, now.left, now.right, now.gainLeft, now.gainRight, now.envelope,
                           (now.count + 3) & ~3);
    pending_.voice = nullptr;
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
    if (v.bus >= 0) {
        // Into its bus, which places it; into nothing heard if the bus is gone.
        Bus* bus = v.bus < busCount_ && channels == 1 ? &buses_[v.bus] : nullptr;
        if (bus && bus->serial != 0) {
            bus->fed = true;
            l = busSums_[v.bus] + first;
        } else {
            l = unheard_ + first;
        }
        r = unheard_ + first;
    }
    bool mixed = false;
    // A filtered mono voice waits to be filtered beside the next one; anything
    // else is added in after it.
    if (channels != 1 || !v.filter || pending_.voice == &v) flushFiltered();

    if (channels == 2 && !v.filter) {
        // Stereo music, resampled straight from the clip where it allows.
        StereoRun run{.clip = d,
                      .pos = pos,
                      .step = step,
                      .stepDelta = dstep,
                      .scale = c.scale,
                      .left = l,
                      .right = r,
                      .gain = {},
                      .envelope = {v.env, de},
                      .count = count};
        for (int k = 0; k < 4; ++k) run.gain[k] = {v.gain[k], dg(k)};
        if (kernels_.mixStereo(run, len)) {
            v.pos = run.pos;
            return;
        }
    }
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
            if (n == 0 && run == count && v.filter) {
                // Filtered, all of it in one run: resampled straight from the
                // clip as it is (unit gains, the same sums as from stored taps),
                // filtered, then added in with its ramps.
                const int padded = (count + 3) & ~3;
                float* y = pending_.voice ? y_[1] : y_[0];
                std::fill_n(y, padded, 0.0f);
                std::fill_n(spare_, padded, 0.0f);
                MonoRun straight{.clip = d,
                                 .pos = pos,
                                 .step = step,
                                 .stepDelta = dstep,
                                 .scale = c.scale,
                                 .left = y,
                                 .right = spare_,
                                 .gainLeft = {1, 0},
                                 .gainRight = {0, 0},
                                 .envelope = {1, 0},
                                 .count = count};
                kernels_.mixMono(straight, len);
                v.pos = straight.pos;
                if (!loop && v.pos >= end) {
                    v.pos = end;
                    v.ended = true;
                }
                const PendingFilter now{.voice = &v,
                                        .left = l,
                                        .right = r,
                                        .gainLeft = {v.gain[0], dg(0)},
                                        .gainRight = {v.gain[2], dg(2)},
                                        .envelope = {v.env, de},
                                        .count = count};
                if (pending_.voice) filterPair(v, now);
                else pending_ = now;
                return;
            }
            if (n == 0 && run == count && !v.filter) {
                // All of it in one run: resampled straight from the clip, with
                // no taps or fractions stored on the way.
                MonoRun straight{.clip = d,
                                 .pos = pos,
                                 .step = step,
                                 .stepDelta = dstep,
                                 .scale = c.scale,
                                 .left = l,
                                 .right = r,
                                 .gainLeft = {v.gain[0], dg(0)},
                                 .gainRight = {v.gain[2], dg(2)},
                                 .envelope = {v.env, de},
                                 .count = count};
                kernels_.mixMono(straight, len);
                pos = straight.pos;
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
    flushFiltered();
    const int padded = (n + 3) & ~3;
    for (int k = n; k < padded; ++k) {
        frac_[k] = 0;
        for (int ch = 0; ch < channels; ++ch)
            for (int j = 0; j < 4; ++j) taps_[ch][k][j] = 0;
    }

    if (channels == 1 && !v.filter) {
        MixKernels::mixMonoTaps(taps_[0], frac_, c.scale, l, r, {v.gain[0], dg(0)}, {v.gain[2], dg(2)},
                                {v.env, de}, padded, y_[0]);
        return;
    }
    for (int ch = 0; ch < channels; ++ch) {
        float* y = y_[ch];
        MixKernels::interpolate(taps_[ch], frac_, c.scale, y, padded);
        if (v.filter) filterInPlace(v, ch, y, n);
    }

    kernels_.accumulateRun(y_[0], l, r, {v.gain[0], dg(0)}, {v.gain[2], dg(2)}, {v.env, de}, padded);
    if (channels == 2)
        kernels_.accumulateRun(y_[1], l, r, {v.gain[1], dg(1)}, {v.gain[3], dg(3)}, {v.env, de}, padded);
}

float MixerDevice::blockDc(float* out, int frames) {
    // One-pole high-pass: a source held on one sample (a stalled pitch, an
    // offset recording) must not push the speakers off centre.
    // The sums go out of left_ and right_ as they are taken, so that those
    // are silent again for the next block; what is put out is the limiter's
    // to work on.
    float level = 0;
    if (sounding_ == 0 && !summed_) {  // nothing was added to the sums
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
    DcState state{{dcIn_[0], dcIn_[1]}, {dcOut_[0], dcOut_[1]}};
    int i = kernels_.blockDc(l, r, out, frames, dcPole_, state, level);
    float xl = state.lastIn[0], yl = state.lastOut[0], xr = state.lastIn[1], yr = state.lastOut[1];
    const float p = dcPole_;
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

void MixerDevice::takeBuses(const MixSnapshot& s) {
    const int count = std::clamp(s.busCount, 0, kBusCapacity);
    for (int i = count; i < busCount_; ++i) buses_[i] = Bus{};
    busCount_ = count;
    const int ramp = std::max(1, s.rampFrames);
    for (int i = 0; i < busCount_; ++i) {
        const BusParams& p = s.buses[i];
        Bus& b = buses_[i];
        if (p.serial == 0) {
            b = Bus{};
            continue;
        }
        const bool fresh = p.serial != b.serial;
        if (fresh) {
            // A new bus rings from rest, at its level at once: its voices fade in themselves.
            b = Bus{};
            b.serial = p.serial;
        } else if (p.filter && !b.p.filter) {
            b.primeFilter = true;
        }
        for (int k = 0; k < 2; ++k) {
            b.gainTarget[k] = saneGain(p.gain[k]);
            if (fresh) b.gain[k] = b.gainTarget[k];
            b.gainDelta[k] = (b.gainTarget[k] - b.gain[k]) / static_cast<float>(ramp);
        }
        b.gainLeft = fresh ? 0 : ramp;
        b.p = p;
        // Coefficients that are not numbers would silence the whole mix: none of them is taken.
        bool finite = std::isfinite(p.la1) && std::isfinite(p.la2) && std::isfinite(p.la3);
        b.p.filter = p.filter && finite;
        b.p.formants = std::clamp(p.formants, 0, kBusFormants);
        for (int k = 0; k < kBusFormants; ++k) {
            if (k >= b.p.formants) b.p.b0[k] = b.p.a1[k] = b.p.a2[k] = 0;
            finite =
                finite && std::isfinite(b.p.b0[k]) && std::isfinite(b.p.a1[k]) && std::isfinite(b.p.a2[k]);
        }
        if (!finite) {
            b.p.formants = 0;
            b.p.filter = false;
        }
    }
}

namespace {

#ifdef RD_VECTOR
/// One bus's resonators, two vectors of four, stepped on by one frame of its
/// input; what the lanes make, side by side, into `lanes`.
struct Rings {
    f4 b0a, a1a, a2a, b0b, a1b, a2b, y1a, y2a, y1b, y2b;
    float x1, x2;
    explicit Rings(const BusParams& p, const float* y1, const float* y2, float lastIn, float beforeIn)
        : b0a(load<f4>(p.b0)),
          a1a(load<f4>(p.a1)),
          a2a(load<f4>(p.a2)),
          b0b(load<f4>(p.b0 + 4)),
          a1b(load<f4>(p.a1 + 4)),
          a2b(load<f4>(p.a2 + 4)),
          y1a(load<f4>(y1)),
          y2a(load<f4>(y2)),
          y1b(load<f4>(y1 + 4)),
          y2b(load<f4>(y2 + 4)),
          x1(lastIn),
          x2(beforeIn) {}
    [[gnu::always_inline]] void step(float x, float* lanes) {
        const float d = x - x2;
        x2 = x1;
        x1 = x;
        const f4 dd = {d, d, d, d};
        const f4 ya = (b0a * dd - a2a * y2a) - a1a * y1a;
        const f4 yb = (b0b * dd - a2b * y2b) - a1b * y1b;
        y2a = y1a;
        y1a = ya;
        y2b = y1b;
        y1b = yb;
        store(lanes, ya + yb);
    }
    void keep(float* y1, float* y2, float& x1Out, float& x2Out) const {
        store(y1, y1a);
        store(y2, y2a);
        store(y1 + 4, y1b);
        store(y2 + 4, y2b);
        x1Out = x1;
        x2Out = x2;
    }
};
#endif

}  // namespace

void MixerDevice::ring(Bus& b, float* x, int n, float (*lanes)[4]) {
    // Every resonator hears the same input; their recurrences are chains of
    // their own, four to a vector, each lane's sums the scalar steps' in the
    // same order (an unused lane adds a zero), the lanes added up in one
    // order everywhere.
    const BusParams& p = b.p;
#ifdef RD_VECTOR
    Rings r(p, b.y1, b.y2, b.x1, b.x2);
    for (int k = 0; k < n; ++k) r.step(x[k], lanes[k]);
    r.keep(b.y1, b.y2, b.x1, b.x2);
#else
    for (int k = 0; k < n; ++k) {
        const float d = x[k] - b.x2;
        b.x2 = b.x1;
        b.x1 = x[k];
        float y[kBusFormants];
        for (int j = 0; j < kBusFormants; ++j) {
            y[j] = (p.b0[j] * d - p.a2[j] * b.y2[j]) - p.a1[j] * b.y1[j];
            b.y2[j] = b.y1[j];
            b.y1[j] = y[j];
        }
        for (int j = 0; j < 4; ++j) lanes[k][j] = y[j] + y[j + 4];
    }
#endif
}

void MixerDevice::ringTwo(Bus& a, float* xa, Bus& b, float* xb, int n) {
#ifdef RD_VECTOR
    // Two buses' chains taken in turn keep the processor busy while each
    // waits; each bus's sums are its own.
    Rings ra(a.p, a.y1, a.y2, a.x1, a.x2), rb(b.p, b.y1, b.y2, b.x1, b.x2);
    for (int k = 0; k < n; ++k) {
        ra.step(xa[k], lanes_[k]);
        rb.step(xb[k], lanes2_[k]);
    }
    ra.keep(a.y1, a.y2, a.x1, a.x2);
    rb.keep(b.y1, b.y2, b.x1, b.x2);
#else
    ring(a, xa, n, lanes_);
    ring(b, xb, n, lanes2_);
#endif
}

namespace {

/// A bus's resonators' lanes added up into x, its low-pass settled if it is taken in now.
bool gatherBus(const BusParams& p, bool& primeFilter, float& ic1, float& ic2, float* x, int n,
               const float (*lanes)[4]) {
    if (p.formants > 0)
        for (int k = 0; k < n; ++k) x[k] = (lanes[k][0] + lanes[k][1]) + (lanes[k][2] + lanes[k][3]);
    if (p.filter && primeFilter) {
        // Taken in on a sound under way: settled on it, as a voice's is.
        ic1 = 0;
        ic2 = n > 0 ? x[0] : 0;
        primeFilter = false;
    }
    return p.filter;
}

void padBus(float* x, int n) {
    const int padded = (n + 3) & ~3;
    for (int k = n; k < padded; ++k) x[k] = 0;
}

}  // namespace

void MixerDevice::finishBus(Bus& b, float* x, int n, const float (*lanes)[4]) {
    const BusParams& p = b.p;
    if (gatherBus(p, b.primeFilter, b.ic1, b.ic2, x, n, lanes))
        LowPass(p.la1, p.la2, p.la3).run(b.ic1, b.ic2, x, n);
    padBus(x, n);
}

void MixerDevice::finishTwo(Bus& a, float* xa, Bus& b, float* xb, int n) {
    // As finishBus() for each; two low-passes' chains taken in turn, as two
    // filtered voices' are, each bus's sums its own.
    const bool fa = gatherBus(a.p, a.primeFilter, a.ic1, a.ic2, xa, n, lanes_);
    const bool fb = gatherBus(b.p, b.primeFilter, b.ic1, b.ic2, xb, n, lanes2_);
    int k = 0;
    if (fa && fb) {
        const LowPass la(a.p.la1, a.p.la2, a.p.la3), lb(b.p.la1, b.p.la2, b.p.la3);
#ifdef RD_VECTOR
        const LowPass::Fours wa(la), wb(lb);
        f4 sa = {a.ic1, a.ic2, 0, 0}, sb = {b.ic1, b.ic2, 0, 0};
        for (; k + 4 <= n; k += 4) {
            wa.step(sa, xa + k);
            wb.step(sb, xb + k);
        }
        a.ic1 = sa[0];
        a.ic2 = sa[1];
        b.ic1 = sb[0];
        b.ic2 = sb[1];
#endif
        la.run(a.ic1, a.ic2, xa, n, k);
        lb.run(b.ic1, b.ic2, xb, n, k);
    } else if (fa) {
        LowPass(a.p.la1, a.p.la2, a.p.la3).run(a.ic1, a.ic2, xa, n);
    } else if (fb) {
        LowPass(b.p.la1, b.p.la2, b.p.la3).run(b.ic1, b.ic2, xb, n);
    }
    padBus(xa, n);
    padBus(xb, n);
}

void MixerDevice::mixBuses(int frames) {
    const int padded = (frames + 3) & ~3;
    int pairedWith = -1;  // a bus whose resonators have rung already, beside an earlier one
    for (int i = 0; i < busCount_; ++i) {
        Bus& b = buses_[i];
        if (b.serial == 0) continue;
        const int m = std::min(frames, b.gainLeft);
        if (b.fed || b.ringing) {
            float* x = busSums_[i];
            if (i == pairedWith) {
                // Finished beside the bus it rang beside.
            } else {
                // Resonated beside the next bus that has resonators and sound, if any.
                pairedWith = -1;
                if (b.p.formants > 0) {
                    int j = i + 1;
                    while (j < busCount_ && !(buses_[j].serial != 0 && (buses_[j].fed || buses_[j].ringing) &&
                                              buses_[j].p.formants > 0))
                        ++j;
                    if (j < busCount_) {
                        ringTwo(b, x, buses_[j], busSums_[j], frames);
                        finishTwo(b, x, buses_[j], busSums_[j], frames);
                        pairedWith = j;
                    } else {
                        ring(b, x, frames, lanes_);
                    }
                }
                if (pairedWith < 0) finishBus(b, x, frames, lanes_);
            }
            // What rings on after its voices have stopped is let go once it is far below hearing.
            float held = std::max({std::fabs(b.x1), std::fabs(b.x2), std::fabs(b.ic1), std::fabs(b.ic2)});
            for (int k = 0; k < kBusFormants; ++k)
                held = std::max({held, std::fabs(b.y1[k]), std::fabs(b.y2[k])});
            b.ringing = b.fed || held > kDcRest;
            if (!b.ringing) {
                std::fill_n(b.y1, kBusFormants, 0.0f);
                std::fill_n(b.y2, kBusFormants, 0.0f);
                b.x1 = b.x2 = b.ic1 = b.ic2 = 0;
            }
            b.fed = false;
            // The level's ramp, to where it ends (whole fours of frames), then held.
            const int ramped = m > 0 ? std::min(padded, (m + 3) & ~3) : 0;
            if (ramped > 0)
                kernels_.accumulateRun(x, left_, right_, {b.gain[0], b.gainDelta[0]},
                                       {b.gain[1], b.gainDelta[1]}, {1, 0}, ramped);
            if (ramped < padded)
                kernels_.accumulateRun(x + ramped, left_ + ramped, right_ + ramped,
                                       {m > 0 ? b.gainTarget[0] : b.gain[0], 0},
                                       {m > 0 ? b.gainTarget[1] : b.gain[1], 0}, {1, 0}, padded - ramped);
            summed_ = true;
        }
        if (m > 0) {
            b.gainLeft -= m;
            for (int k = 0; k < 2; ++k)
                b.gain[k] =
                    b.gainLeft == 0 ? b.gainTarget[k] : b.gain[k] + static_cast<float>(m) * b.gainDelta[k];
        }
    }
}

}  // namespace rd
