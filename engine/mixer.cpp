#include "engine/mixer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace rd {

namespace {

constexpr double kSpeedOfSound = 343.0;
/// Fade applied when a source stops, pauses or goes away: long enough not to
/// click, short enough not to be heard as a tail.
constexpr int kFadeFrames = 240;
/// Pitch (including doppler) beyond which resampling would only alias.
constexpr double kMaxStep = 8.0;
constexpr float kPanWidth = 0.75f;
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

float clamp01(float x) { return x < 0 ? 0 : (x > 1 ? 1 : x); }

/// Four-point Catmull-Rom interpolation between x0 and x1.
inline float cubic(float xm1, float x0, float x1, float x2, float f) {
    return x0 + 0.5f * f * (x1 - xm1 + f * (2 * xm1 - 5 * x0 + 4 * x1 - x2 + f * (3 * (x0 - x1) + x2 - xm1)));
}

inline float tap(const float* d, long len, int channels, int ch, long i, bool loop) {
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

}  // namespace

float rolloffGain(Rolloff law, float d, float minD, float maxD) {
    if (d <= minD) return 1;
    if (d >= maxD) return 0;
    if (law == Rolloff::Linear) return 1 - (d - minD) / (maxD - minD);
    // Inverse distance, shifted and rescaled so that it meets 0 at the maximum.
    minD = std::max(minD, 0.01f);
    const float atMax = minD / maxD;
    return (minD / d - atMax) / (1 - atMax);
}

Mixer::Mixer(int rate)
    : rate_(rate > 0 ? rate : 48000),
      block_(2 * kBlockFrames),
      dcPole_(1 - 2 * std::numbers::pi_v<float> * kDcBlockHz / static_cast<float>(rate_)) {}

// --- game thread ------------------------------------------------------------

void Mixer::render(Engine& engine, double seconds) {
    int frames = update(engine, seconds);
    while (frames > 0) {
        const int n = std::min(frames, kBlockFrames);
        mix(block_.data(), n);
        if (sink_) sink_->write(block_.data(), n);
        frames -= n;
    }
    advanceSources();
}

int Mixer::update(Engine& engine, double seconds) {
    ++updates_;
    peak_ = 0;
    if (!(seconds > 0)) seconds = 0;
    const double want = seconds * rate_ + frameCarry_;
    const int frames = static_cast<int>(std::floor(want));
    frameCarry_ = want - frames;
    rampFrames_ = std::max(1, frames);

    // The listener: the first enabled one on an active object.
    auto* listener = static_cast<AudioListener*>(engine.firstActive([](Component& c) {
        auto* l = dynamic_cast<AudioListener*>(&c);
        return l && l->isEnabled();
    }));
    if (listener) {
        const Vec3 p = listener->object().worldPosition();
        const bool same = hasListener_ && listenerId_ == listener;
        listenerVel_ = same && seconds > 0 ? (p - listenerPos_) * static_cast<float>(1 / seconds) : Vec3{};
        listenerPos_ = p;
        listenerRight_ = listener->object().transform().right();
    }
    hasListener_ = listener != nullptr;
    listenerId_ = listener;

    const float masterVolume = engine.assets().master().volume;
    for (AudioSource* s : engine.liveSources()) {
        int i = findVoice(s);
        const bool fresh = i < 0;
        if (fresh) i = newVoice(*s);
        const Voice& was = voices_[static_cast<std::size_t>(i)];
        const bool clipChanged = !was.clip || s->clip.get() != was.clipId;
        const bool restarted = fresh || s->playCount() != was.playCount;
        // What a restart or a new clip cuts off fades out on a voice of its own.
        if (!fresh && (clipChanged || restarted)) leaveTail(i);
        Voice& v = voices_[static_cast<std::size_t>(i)];
        v.seen = updates_;
        // A new clip without a restart joins mid-way through: it fades in over the frame.
        if (clipChanged) takeClip(v, s->clip);
        v.playCount = s->playCount();
        v.loop = s->loop;
        const bool wantPlay = s->isPlaying() && v.data && v.frames > 0;
        if (wantPlay) {
            // The source's position is the truth; advanceSources() keeps it in step.
            v.pos = s->time() * v.clip->rate();
            if (!v.loop && v.pos >= static_cast<double>(v.frames)) v.pos = static_cast<double>(v.frames);
            v.playing = true;
            v.active = true;
            v.ended = false;
            placeVoice(v, *s, masterVolume, seconds, restarted);
        } else {
            if (v.playing) fadeOut(v);
            v.playing = false;
            if (!v.data) v.active = false;
            v.lastPos = s->object().worldPosition();
            v.placed = true;
            v.velocity = {};
        }
    }
    // Sources that went away fade out from where they were; clips that went away
    // take their voices with them at once.
    for (std::size_t i = 0; i < voices_.size(); ++i) {
        Voice& v = voices_[i];
        if (!v.used) continue;
        if (v.data && !v.clip) {
            release(static_cast<int>(i));
            continue;
        }
        if (v.id && v.seen != updates_) {
            bySource_.erase(v.id);
            v.id = nullptr;
            v.source = {};
            if (v.playing) fadeOut(v);
            v.playing = false;
        }
        if (!v.id && !v.active) release(static_cast<int>(i));
    }
    return frames;
}

int Mixer::findVoice(const AudioSource* s) {
    auto it = bySource_.find(s);
    if (it == bySource_.end()) return -1;
    Voice& v = voices_[static_cast<std::size_t>(it->second)];
    if (v.source.get() == s) return it->second;
    // A new source where a destroyed one used to be: the old voice becomes a tail.
    v.id = nullptr;
    v.source = {};
    if (v.playing) fadeOut(v);
    v.playing = false;
    bySource_.erase(it);
    return -1;
}

int Mixer::newSlot() {
    if (free_.empty()) {
        voices_.emplace_back();
        return static_cast<int>(voices_.size()) - 1;
    }
    const int i = free_.back();
    free_.pop_back();
    voices_[static_cast<std::size_t>(i)] = Voice{};
    return i;
}

int Mixer::newVoice(AudioSource& s) {
    const int i = newSlot();
    Voice& v = voices_[static_cast<std::size_t>(i)];
    v.used = true;
    v.source = Ref<AudioSource>(&s);
    v.id = &s;
    v.playCount = s.playCount();
    bySource_[&s] = i;
    return i;
}

void Mixer::leaveTail(int index) {
    const Voice& was = voices_[static_cast<std::size_t>(index)];
    // A clip that went away has taken its samples with it: nothing to fade.
    if (was.active && !was.ended && was.data && was.clip) {
        const int t = newSlot();  // may move voices_
        Voice& tail = voices_[static_cast<std::size_t>(t)];
        tail = voices_[static_cast<std::size_t>(index)];
        tail.id = nullptr;
        tail.source = {};
        tail.playing = false;
        fadeOut(tail);
    }
    Voice& v = voices_[static_cast<std::size_t>(index)];
    v.playing = v.active = false;
    for (int o = 0; o < 2; ++o)
        for (int in = 0; in < 2; ++in) v.gain[o][in] = v.gainDelta[o][in] = 0;
    v.rampLeft = 0;
}

void Mixer::release(int index) {
    Voice& v = voices_[static_cast<std::size_t>(index)];
    if (v.id) bySource_.erase(v.id);
    v = Voice{};
    free_.push_back(index);
}

void Mixer::takeClip(Voice& v, const ClipRef& clip) {
    v.clip = clip;
    const AudioClip* c = clip.get();
    v.clipId = c;
    v.data = c && c->channels() >= 1 && c->channels() <= 2 && !c->samples().empty() ? c->samples().data() : nullptr;
    v.frames = v.data ? c->frames() : 0;
    v.channels = v.data ? c->channels() : 1;
    for (int ch = 0; ch < 2; ++ch) v.ic1[ch] = v.ic2[ch] = 0;
}

void Mixer::fadeOut(Voice& v) {
    for (int o = 0; o < 2; ++o)
        for (int in = 0; in < 2; ++in) {
            v.gainTarget[o][in] = 0;
            v.gainDelta[o][in] = -v.gain[o][in] / kFadeFrames;
        }
    v.stepTarget = v.step;
    v.stepDelta = 0;
    v.rampLeft = kFadeFrames;
    v.fadingIn = false;
}

void Mixer::placeVoice(Voice& v, const AudioSource& s, float masterVolume, double seconds, bool snap) {
    const float volume =
        s.mute ? 0.0f : std::max(0.0f, s.volume) * (s.outputGroup ? s.outputGroup->effectiveVolume() : masterVolume);
    const float blend = clamp01(s.spatialBlend);

    const Vec3 p = s.object().worldPosition();
    v.velocity = v.placed && seconds > 0 ? (p - v.lastPos) * static_cast<float>(1 / seconds) : Vec3{};
    v.lastPos = p;
    v.placed = true;

    float att = 0, panL = 1, panR = 1;
    double doppler = 1;
    if (blend > 0 && hasListener_) {
        const Vec3 rel = p - listenerPos_;
        const float d = rel.length();
        att = rolloffGain(s.rolloff, d, std::max(0.0f, s.minDistance), s.maxDistance);
        if (d > 1e-4f) {
            const Vec3 u = rel * (1 / d);
            const float pan = std::clamp(dot(u, listenerRight_), -1.0f, 1.0f) * kPanWidth;
            const float theta = (pan + 1) * std::numbers::pi_v<float> / 4;
            panL = std::numbers::sqrt2_v<float> * std::cos(theta);
            panR = std::numbers::sqrt2_v<float> * std::sin(theta);
            const double k = static_cast<double>(dopplerFactor_) * std::max(0.0f, s.dopplerLevel);
            if (k > 0) {
                // Positive: the source moves away / the listener moves towards it.
                const double away = k * dot(v.velocity, u);
                const double towards = k * dot(listenerVel_, u);
                const double ratio = (kSpeedOfSound + towards) / std::max(0.1 * kSpeedOfSound, kSpeedOfSound + away);
                doppler = 1 + blend * (std::clamp(ratio, 0.5, 2.0) - 1);
            }
        }
    }
    const float flat = 1 - blend;
    const float placedL = blend * att * panL, placedR = blend * att * panR;
    if (v.channels == 1) {
        v.gainTarget[0][0] = volume * (flat + placedL);
        v.gainTarget[1][0] = volume * (flat + placedR);
        v.gainTarget[0][1] = v.gainTarget[1][1] = 0;
    } else {
        // A placed stereo clip is heard as its mono sum, panned.
        v.gainTarget[0][0] = volume * (flat + 0.5f * placedL);
        v.gainTarget[0][1] = volume * 0.5f * placedL;
        v.gainTarget[1][0] = volume * 0.5f * placedR;
        v.gainTarget[1][1] = volume * (flat + 0.5f * placedR);
    }
    const double rateRatio = v.clip ? static_cast<double>(v.clip->rate()) / rate_ : 1.0;
    v.stepTarget = std::clamp(rateRatio * std::max(0.0f, s.pitch) * doppler, 0.0, kMaxStep);

    const float cutoff = s.lowPassCutoff;
    v.filter = cutoff < 20000;
    if (v.filter) {
        const float fc = std::clamp(cutoff, 10.0f, 0.45f * rate_);
        const float g = std::tan(std::numbers::pi_v<float> * fc / rate_);
        const float k = std::numbers::sqrt2_v<float>;
        v.a1 = 1 / (1 + g * (g + k));
        v.a2 = g * v.a1;
        v.a3 = g * v.a2;
    }

    if (snap) {
        // A fade-in starts from silence; otherwise the attack stays sharp.
        const int fadeIn = s.fadeInSeconds > 0 ? static_cast<int>(std::lround(std::min(s.fadeInSeconds, 1.0f) * rate_)) : 0;
        for (int o = 0; o < 2; ++o)
            for (int in = 0; in < 2; ++in) {
                v.gain[o][in] = fadeIn > 0 ? 0 : v.gainTarget[o][in];
                v.gainDelta[o][in] = fadeIn > 0 ? v.gainTarget[o][in] / static_cast<float>(fadeIn) : 0;
            }
        v.step = v.stepTarget;
        v.stepDelta = 0;
        v.rampLeft = fadeIn;
        v.fadingIn = fadeIn > 0;
        for (int ch = 0; ch < 2; ++ch) v.ic1[ch] = v.ic2[ch] = 0;
        return;
    }
    // A fade-in longer than a frame keeps its own length.
    const int frames = v.fadingIn && v.rampLeft > rampFrames_ ? v.rampLeft : rampFrames_;
    const float n = static_cast<float>(frames);
    for (int o = 0; o < 2; ++o)
        for (int in = 0; in < 2; ++in) v.gainDelta[o][in] = (v.gainTarget[o][in] - v.gain[o][in]) / n;
    v.stepDelta = (v.stepTarget - v.step) / frames;
    v.rampLeft = frames;
}

void Mixer::advanceSources() {
    for (Voice& v : voices_) {
        AudioSource* s = v.source.get();
        if (s && v.playing && v.clip) {
            double seconds = v.consumed / v.clip->rate();
            if (v.ended) seconds += v.clip->length();  // makes sure it stops
            s->advance(seconds);
        }
        v.consumed = 0;
    }
}

// --- real-time path: nothing below allocates ----------------------------------

void Mixer::mix(float* out, int frames) {
    std::fill(out, out + 2 * static_cast<std::ptrdiff_t>(frames), 0.0f);
    sounding_ = 0;
    for (Voice& v : voices_) {
        if (!v.active || !v.data) continue;
        renderOne(v, out, frames);
    }
    blockDc(out, frames);
    limit(out, frames);
    framesRendered_ += frames;
}

void Mixer::renderOne(Voice& v, float* out, int frames) {
    int done = 0;
    bool heard = false;
    while (done < frames && v.active && !v.ended) {
        int n;
        if (v.rampLeft > 0) {
            n = std::min(frames - done, v.rampLeft);
            if (v.channels == 1) {
                if (v.filter) renderVoice<1, true, true>(v, out + 2 * done, n);
                else renderVoice<1, true, false>(v, out + 2 * done, n);
            } else {
                if (v.filter) renderVoice<2, true, true>(v, out + 2 * done, n);
                else renderVoice<2, true, false>(v, out + 2 * done, n);
            }
            v.rampLeft -= n;
            if (v.rampLeft == 0) {
                v.fadingIn = false;
                for (int o = 0; o < 2; ++o)
                    for (int in = 0; in < 2; ++in) v.gain[o][in] = v.gainTarget[o][in];
                v.step = v.stepTarget;
            }
            heard = true;
        } else {
            if (!v.playing) {
                v.active = false;  // the fade-out is over
                break;
            }
            n = frames - done;
            const bool silent = v.gain[0][0] == 0 && v.gain[0][1] == 0 && v.gain[1][0] == 0 && v.gain[1][1] == 0;
            if (silent) {
                // Nothing to hear: only the position moves on.
                const double len = static_cast<double>(v.frames);
                double ahead = v.pos + v.step * n;
                if (!v.loop && ahead >= len) {
                    v.consumed += len - v.pos;
                    v.pos = len;
                    v.ended = true;
                } else {
                    v.consumed += v.step * n;
                    if (v.loop && len > 0) ahead = std::fmod(ahead, len);
                    v.pos = ahead;
                }
            } else {
                if (v.channels == 1) {
                    if (v.filter) renderVoice<1, false, true>(v, out + 2 * done, n);
                    else renderVoice<1, false, false>(v, out + 2 * done, n);
                } else {
                    if (v.filter) renderVoice<2, false, true>(v, out + 2 * done, n);
                    else renderVoice<2, false, false>(v, out + 2 * done, n);
                }
                heard = true;
            }
        }
        done += n;
    }
    if (v.ended) v.active = false;
    if (heard) ++sounding_;
}

template <int Channels, bool Ramp, bool Filter>
void Mixer::renderVoice(Voice& v, float* out, int frames) {
    // Positions in 32.32 fixed point: the step from frame to frame is one
    // integer add, so no frame waits long for the one before it.
    constexpr double kOne = 4294967296.0;
    const float* d = v.data;
    const long len = v.frames;
    const std::int64_t end = static_cast<std::int64_t>(len) << 32;
    const std::int64_t inside = end - (std::int64_t{3} << 32);
    const bool loop = v.loop;
    std::int64_t pos = static_cast<std::int64_t>(v.pos * kOne);
    std::int64_t step = static_cast<std::int64_t>(v.step * kOne);
    const std::int64_t dstep = Ramp ? static_cast<std::int64_t>(v.stepDelta * kOne) : 0;
    const std::int64_t startPos = pos;
    std::int64_t wrapped = 0;
    float g00 = v.gain[0][0], g01 = v.gain[0][1], g10 = v.gain[1][0], g11 = v.gain[1][1];
    const float d00 = v.gainDelta[0][0], d01 = v.gainDelta[0][1], d10 = v.gainDelta[1][0], d11 = v.gainDelta[1][1];
    float ic1[2] = {v.ic1[0], v.ic1[1]}, ic2[2] = {v.ic2[0], v.ic2[1]};
    const float a1 = v.a1, a2 = v.a2, a3 = v.a3;

    // `count` output frames from `first` on, the taps fetched by `at`. Gains are
    // computed from the run's start rather than accumulated, for the same reason.
    auto run = [&](int first, int count, auto&& at) {
        const float h00 = g00, h01 = g01, h10 = g10, h11 = g11;
        for (int k = 0; k < count; ++k) {
            const long i0 = static_cast<long>(pos >> 32);
            const float f = static_cast<float>((pos >> 8) & 0xffffff) * (1.0f / 16777216.0f);
            float y[Channels];
            for (int ch = 0; ch < Channels; ++ch) y[ch] = cubic(at(i0 - 1, ch), at(i0, ch), at(i0 + 1, ch), at(i0 + 2, ch), f);
            if constexpr (Filter) {
                for (int ch = 0; ch < Channels; ++ch) {
                    const float v3 = y[ch] - ic2[ch];
                    const float v1 = a1 * ic1[ch] + a2 * v3;
                    const float v2 = ic2[ch] + a2 * ic1[ch] + a3 * v3;
                    ic1[ch] = 2 * v1 - ic1[ch];
                    ic2[ch] = 2 * v2 - ic2[ch];
                    y[ch] = v2;
                }
            }
            const float kf = static_cast<float>(k);
            const float e00 = Ramp ? h00 + kf * d00 : h00, e10 = Ramp ? h10 + kf * d10 : h10;
            float* o = out + 2 * (first + k);
            if constexpr (Channels == 1) {
                o[0] += e00 * y[0];
                o[1] += e10 * y[0];
            } else {
                const float e01 = Ramp ? h01 + kf * d01 : h01, e11 = Ramp ? h11 + kf * d11 : h11;
                o[0] += e00 * y[0] + e01 * y[1];
                o[1] += e10 * y[0] + e11 * y[1];
            }
            pos += step;
            if constexpr (Ramp) step += dstep;
        }
        if constexpr (Ramp) {
            const float n = static_cast<float>(count);
            g00 = h00 + n * d00;
            g01 = h01 + n * d01;
            g10 = h10 + n * d10;
            g11 = h11 + n * d11;
        }
    };
    auto direct = [d](long i, int ch) { return d[i * Channels + ch]; };
    auto edge = [d, len, loop](long i, int ch) { return tap(d, len, Channels, ch, i, loop); };

    int i = 0;
    while (i < frames) {
        if (pos >= end) {
            if (!loop) {
                v.ended = true;
                break;
            }
            const std::int64_t w = pos / end * end;
            pos -= w;
            wrapped += w;
        }
        const long i0 = static_cast<long>(pos >> 32);
        if (i0 >= 1 && pos < inside) {
            // Frames whose taps all lie inside the clip: no checks inside.
            const std::int64_t fastest = Ramp ? std::max(step, step + dstep * (frames - i)) : step;
            const std::int64_t room = fastest > 0 ? (inside - pos) / fastest : frames - i;
            const int n = static_cast<int>(std::clamp<std::int64_t>(room, 1, frames - i));
            run(i, n, direct);
            i += n;
        } else {
            run(i, 1, edge);
            ++i;
        }
    }
    if (!loop && pos >= end) v.ended = true;
    v.pos = static_cast<double>(pos) / kOne;
    v.step = static_cast<double>(step) / kOne;
    v.consumed += static_cast<double>(pos + wrapped - startPos) / kOne;
    v.gain[0][0] = g00;
    v.gain[0][1] = g01;
    v.gain[1][0] = g10;
    v.gain[1][1] = g11;
    for (int ch = 0; ch < 2; ++ch) {
        v.ic1[ch] = ic1[ch];
        v.ic2[ch] = ic2[ch];
    }
}

void Mixer::blockDc(float* out, int frames) {
    // One-pole high-pass per channel: a source held on one sample (a stalled
    // pitch, an offset recording) must not push the speakers off centre.
    if (sounding_ == 0) {
        if (std::fabs(dcOut_[0]) < kDcRest && std::fabs(dcOut_[1]) < kDcRest) {
            dcIn_[0] = dcIn_[1] = dcOut_[0] = dcOut_[1] = 0;
            return;  // silence in, silence out
        }
        const float settle = std::exp(-1.0f / kDcSettleFrames);
        for (int ch = 0; ch < 2; ++ch) {
            float y = dcOut_[ch];
            for (int i = 0; i < frames; ++i) out[2 * i + ch] = y *= settle;
            dcOut_[ch] = y;
            dcIn_[ch] = 0;
        }
        return;
    }
    for (int ch = 0; ch < 2; ++ch) {
        float x1 = dcIn_[ch], y1 = dcOut_[ch];
        for (int i = 0; i < frames; ++i) {
            const float x = out[2 * i + ch];
            const float y = std::isfinite(x) ? x - x1 + dcPole_ * y1 : 0.0f;
            x1 = std::isfinite(x) ? x : 0.0f;
            y1 = y;
            out[2 * i + ch] = y;
        }
        dcIn_[ch] = x1;
        dcOut_[ch] = y1;
    }
}

void Mixer::limit(float* out, int frames) {
    // Most blocks need nothing: under the threshold with the gain fully back.
    float level = 0;
    for (int i = 0; i < 2 * frames; ++i) {
        const float a = std::fabs(out[i]);
        if (!(a <= level)) {
            level = a;
            if (std::isnan(a)) break;  // the slow path silences it
        }
    }
    if (limiterGain_ > 0.9999f && level <= kLimiterThreshold) {
        limiterGain_ = 1;
        peak_ = std::max(peak_, level);
        return;
    }
    // Peak-following gain: quick to pull down, slow to let go; the soft clip
    // catches what the attack lets through.
    const float attack = 1 - std::exp(-1.0f / (0.0005f * rate_));
    const float release = 1 - std::exp(-1.0f / (0.15f * rate_));
    float g = limiterGain_;
    float peak = peak_;
    for (int i = 0; i < frames; ++i) {
        float l = out[2 * i], r = out[2 * i + 1];
        if (!std::isfinite(l)) l = 0;
        if (!std::isfinite(r)) r = 0;
        const float m = std::max(std::fabs(l), std::fabs(r));
        const float target = m > kLimiterThreshold ? kLimiterThreshold / m : 1.0f;
        g += (target - g) * (target < g ? attack : release);
        l = softClip(l * g);
        r = softClip(r * g);
        out[2 * i] = l;
        out[2 * i + 1] = r;
        peak = std::max(peak, std::max(std::fabs(l), std::fabs(r)));
    }
    limiterGain_ = g;
    peak_ = peak;
}

}  // namespace rd
