#include "engineaudio/voice.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "engine/engine.h"
#include "platform/fmath.h"

namespace rd {

namespace {

constexpr float kHalfPi = std::numbers::pi_v<float> / 2;
/// The least engine speed below which an engine is heard fading out (an
/// electric motor has no idle of its own).
constexpr float kLeastFloorRPM = 300;
/// How fast the rev limiter cuts the fuel and gives it back, the share of each
/// round that is cut, how far the engine falls in a cut, and how quickly the
/// heard speed follows it (the bounce is far quicker than a change of speed).
constexpr float kBounceHz = 11;
constexpr float kCutShare = 0.4f;
constexpr float kBounceDrop = 420;
constexpr float kBounceSmoothing = 0.012f;
/// The share of the rest of a shift's drop foreseen from one frame's change
/// at most: an engine speed that closes in on the new gear's by a constant
/// share each frame has this much of the way still to go.
constexpr float kMostCloseIn = 0.85f;
/// Where the on-load loops' low-pass sits at no load; at full load there is none.
constexpr float kPartLoadCutoff = 1500;
/// Pops on the overrun need the engine turning well above idle.
constexpr float kPopFromRPM = 2000;
constexpr float kPopFullRPM = 5000;

float clamp01(float x) { return x < 0 ? 0 : (x > 1 ? 1 : x); }

/// Takes up a newly chosen alternative clip; a sounding source restarts on it.
void followClip(AudioSource& source, const ClipRef& clip) {
    if (!clip || source.clip.get() == clip.get()) return;
    source.clip = clip;
    if (source.isPlaying()) source.play();
}

/// The share of a change that a first-order smoother with time constant `tau`
/// lets through in `dt`.
float follow(float dt, float tau) { return tau > 0 ? 1 - fmath::exp(-dt / tau) : 1.0f; }

/// How far `rpm` is through the overlap from `lo` to `hi`, on a musical scale
/// (the same share for the same interval anywhere).
float through(float rpm, float lo, float hi) {
    if (!(hi > lo) || lo <= 0) return rpm >= hi ? 1.0f : 0.0f;
    // Outside the overlap the logarithms would only be clamped away.
    const float r = std::max(rpm, 1.0f);
    if (r <= lo) return 0;
    if (r >= hi) return 1;
    return clamp01(fmath::log(r / lo) / fmath::log(hi / lo));
}

/// Share of layer i at `rpm`, before the level is kept: 1 in its own range,
/// falling linearly (on a musical scale) across an overlap as its neighbour's
/// rises, the two adding to one. The lowest layer also covers everything below
/// it, the highest everything above.
float layerShare(const std::vector<EngineSoundLayer>& layers, std::size_t i, float rpm) {
    float g = 1;
    if (i > 0) g *= through(rpm, layers[i].minRPM, layers[i - 1].maxRPM);
    if (i + 1 < layers.size()) g *= 1 - through(rpm, layers[i + 1].minRPM, layers[i].maxRPM);
    return g;
}

/// The engine cycles `seconds` of a layer's loop hold at its natural speed.
double cyclesIn(double seconds, float naturalRPM) { return seconds * naturalRPM / 120.0; }

}  // namespace

EngineSoundVoice::EngineSoundVoice(EngineSound& es)
    : fadeIn_(std::max(0.0f, es.fadeInSeconds)), tables_(&es.engine().service<EngineSoundClipTables>()) {
    holder_ = es.object().createChild("EngineVoice");
    builtFrame_ = es.engine().frameIndex();
    if (!es.formants.empty()) {
        body_ = holder_->addComponent<AudioBus>();
        body_->formants = es.formants;
        body_->lowPassCutoff = es.bodyCutoff;
    }
    for (const EngineSoundLayer& l : es.layers) {
        Layer layer;
        layer.clips = l;
        layer.on = addSource(l.onLoad);
        layer.off = addSource(l.offLoad ? l.offLoad : l.onLoad);
        layer.on->bus = layer.off->bus = body_;
        layers_.push_back(layer);
        ranges_.push_back(l);
    }
    if (es.aggressivenessClip) {
        aggressiveness_ = addSource(es.aggressivenessClip);
        aggressiveness_->bus = body_;
    }
    if (es.turboClip) turbo_ = addSource(es.turboClip);
    if (es.blowOffClip) {
        blowOff_ = addSource(es.blowOffClip);
        blowOff_->loop = false;
        blowOff_->fadeInSeconds = 0;  // a valve opens sharply
    }
    for (const ClipRef& pop : es.popClips)
        if (pop && pops_.size() < 2) {
            pops_.push_back(addSource(pop));
            pops_.back()->loop = false;
            pops_.back()->fadeInSeconds = 0;  // a bang is sharp
        }
    if (es.clunkClip) {
        clunk_ = addSource(es.clunkClip);
        clunk_->loop = false;
        clunk_->fadeInSeconds = 0;
    }
    likeOn_.assign(layers_.size(), std::nanf(""));
    likeOff_.assign(layers_.size(), std::nanf(""));
    // The engine's own randomness, the same for the same pack and moment.
    for (char c : es.packName) random_ = (random_ ^ static_cast<unsigned char>(c)) * 16777619u;
    random_ ^= static_cast<std::uint32_t>(builtFrame_) * 0x9e3779b9u + (es.interior ? 0x85ebca6bu : 0u);
    if (random_ == 0) random_ = 1;
    wasPressing_ = es.gasPedalPressing;
    wasShifting_ = es.isShifting;
    rebuildLimiter(es);
}

float EngineSoundVoice::random01() {
    random_ ^= random_ << 13;
    random_ ^= random_ >> 17;
    random_ ^= random_ << 5;
    return static_cast<float>(random_ >> 8) * (1.0f / 16777216.0f);
}

Ref<AudioSource> EngineSoundVoice::addSource(const ClipRef& clip) {
    auto s = holder_->addComponent<AudioSource>();
    s->clip = clip;
    s->loop = true;
    s->volume = 0;
    s->fadeInSeconds = fadeIn_;
    return s;
}

void EngineSoundVoice::tearDown() {
    if (holder_) destroy(*holder_);
    holder_ = {};
    layers_.clear();
    ranges_.clear();
    pops_.clear();
    aggressiveness_ = limiter_ = wind_ = reverseGear_ = beep_ = turbo_ = blowOff_ = clunk_ = {};
    body_ = {};
}

void EngineSoundVoice::rebuildLimiter(EngineSound& es) {
    const bool want = es.rpmLimiter && es.maxRPMClip;
    if (want && !limiter_) {
        limiter_ = addSource(es.maxRPMClip);
        es.maxRPMSource = limiter_;
    }
    if (!want && limiter_) {
        if (es.maxRPMSource == limiter_) es.maxRPMSource = {};
        destroy(*limiter_);
        limiter_ = {};
    }
}

const ClipRef& EngineSoundVoice::tableClip(EngineSound& es, const EngineSoundClipTables::Table& table,
                                           int number, TableChoice& choice) const {
    if (table.family.empty() || table.perVariant < 1) {
        choice = {};
        return choice.clip;
    }
    const int half = table.perVariant;
    const int index = std::clamp(number, 1, half) - 1 + (es.interior ? half : 0);
    // A clip that was found and has since been destroyed is looked up afresh.
    if (index != choice.index || (choice.found && !choice.clip)) {
        choice.index = index;
        choice.clip = es.engine().assets().clip(table.family + "/" + std::to_string(index));
        choice.found = static_cast<bool>(choice.clip);
    }
    return choice.clip;
}

void EngineSoundVoice::place(EngineSound& es, AudioSource& s) {
    s.spatialBlend = es.spatialBlend;
    s.rolloff = es.rolloffMode;
    s.dopplerLevel = es.dopplerLevel;
    s.minDistance = es.minDistance;
    s.maxDistance = es.maxDistance;
    // A reference's copy costs more than the comparison: copy only a change.
    if (s.outputGroup.get() != group_) s.outputGroup = es.outputMixerGroup;
}

void EngineSoundVoice::drive(EngineSound& es, const Ref<AudioSource>& src, float volume, float pitch,
                             bool needed) {
    AudioSource* s = src.get();
    if (!s) return;
    place(es, *s);
    s->volume = volume;
    s->pitch = pitch;
    const bool pausing = es.optimisationMode == OptimisationMode::Pause;
    const bool sound = needed && !(pausing && (!es.isAudible || volume < es.optimisationLevel));
    if (sound) {
        if (s->isPaused()) s->unPause();
        else if (!s->isPlaying()) s->play();
    } else if (s->isPlaying()) {
        s->pause();
    }
}

void EngineSoundVoice::updateTurbo(EngineSound& es, float dt, float engineMaster, float rpmShare,
                                   float pitchFactor) {
    // Boost needs exhaust flow: load, and enough RPM to drive the turbine.
    const float load = clamp01(es.engineLoad);
    const float target = es.gasPedalPressing ? load * clamp01((rpmShare - 0.2f) / 0.45f) : 0.0f;
    const float tau = target > es.turboBoost ? es.turboSpoolUp : es.turboSpoolDown;
    es.turboBoost += (target - es.turboBoost) * follow(dt, tau);
    // Letting go with boost built up opens the blow-off valve: the boost vents at once.
    const bool lifted = wasPressing_ && !es.gasPedalPressing;
    wasPressing_ = es.gasPedalPressing;
    if (lifted && blowOff_ && es.turboBoost > 0.33f) {
        blowOff_->volume = engineMaster * es.blowOffVolume * es.turboBoost;
        blowOff_->pitch = 0.9f + 0.2f * es.turboBoost;
        place(es, *blowOff_);
        blowOff_->play();
        es.turboBoost *= 0.25f;
    }
    if (turbo_) {
        const float b = clamp01(es.turboBoost);
        // The shaft's speed, and so the whistle's pitch, rises with the boost.
        drive(es, turbo_, engineMaster * es.turboVolume * b * std::sqrt(b), (0.55f + 0.75f * b) * pitchFactor,
              true);
    }
}

float EngineSoundVoice::likeness(std::size_t i, bool onLoad) {
    std::vector<float>& cache = onLoad ? likeOn_ : likeOff_;
    if (!std::isnan(cache[i])) return cache[i];
    const Layer &lo = layers_[i], &hi = layers_[i + 1];
    const AudioSource *a = (onLoad ? lo.on : lo.off).get(), *b = (onLoad ? hi.on : hi.off).get();
    float like = 0;
    if (a && b && a->clip && b->clip && a->isPlaying() && b->isPlaying() && lo.clips.naturalRPM > 0 &&
        hi.clips.naturalRPM > 0) {
        // Both at one engine speed from where each plays now, for a second of
        // the lower: frame j on from its place meets the upper `ratio` frames
        // on from its own.
        const ClipSamples &x = *a->clip->data(), &y = *b->clip->data();
        const double ratio = static_cast<double>(lo.clips.naturalRPM) / hi.clips.naturalRPM *
                             (x.rate > 0 ? static_cast<double>(y.rate) / x.rate : 1.0);
        // Where each plays now, from the game's clocks: never from what the
        // output reports, so that what the game does is the same whether or
        // not anything renders it.
        const double x0 = heardTime(*a) * x.rate, y0 = heardTime(*b) * y.rate;
        const long n = std::min<long>(x.frames, x.rate);
        const auto yFrames = static_cast<double>(y.frames);
        double xy = 0, xx = 0, yy = 0;
        // Both places wrapped as they go, with no division per sample: taking
        // whole loop lengths off a place less than a few loops on is exact, so
        // every place is the one a remainder would give.
        long xi = static_cast<long>(x0) % std::max(1L, x.frames);
        double wraps = 0;
        for (long j = 0; j < n && x.frames > 1 && y.frames > 1; ++j, ++xi) {
            if (xi == x.frames) xi = 0;
            double at = y0 + static_cast<double>(j) * ratio - wraps;
            while (at >= yFrames) {
                wraps += yFrames;
                at -= yFrames;
            }
            const auto k = static_cast<long>(at);
            const double f = at - static_cast<double>(k);
            const long k1 = k + 1 == y.frames ? 0 : k + 1;  // k is inside the loop: no division needed
            const double u = x.data[static_cast<std::size_t>(xi * x.channels)] * static_cast<double>(x.scale);
            const double v = ((1 - f) * y.data[static_cast<std::size_t>(k * y.channels)] +
                              f * y.data[static_cast<std::size_t>(k1 * y.channels)]) *
                             static_cast<double>(y.scale);
            xy += u * v;
            xx += u * u;
            yy += v * v;
        }
        like = xx > 0 && yy > 0 ? static_cast<float>(xy / std::sqrt(xx * yy)) : 0.0f;
    } else {
        return 0;  // not both playing yet: measured once they are
    }
    cache[i] = std::clamp(like, -0.7f, 0.95f);
    return cache[i];
}

float* EngineSoundVoice::startPitchOf(const AudioSource* s) {
    for (Layer& l : layers_) {
        if (l.on.get() == s) return &l.onStart;
        if (l.off.get() == s) return &l.offStart;
    }
    return nullptr;
}

double EngineSoundVoice::heardTime(const AudioSource& s) const {
    float start = s.pitch;
    for (const Layer& l : layers_) {
        if (l.on.get() == &s) start = l.onStart;
        if (l.off.get() == &s) start = l.offStart;
    }
    const double t = s.time() - 0.5 * frameSeconds_ * static_cast<double>(s.pitch - start);
    const double length = s.clip ? s.clip->length() : 0;
    return length > 0 ? std::fmod(t + length, length) : t;
}

void EngineSoundVoice::forgetLikeness(const AudioSource* s) {
    for (std::size_t i = 0; i < layers_.size(); ++i)
        if (layers_[i].on.get() == s || layers_[i].off.get() == s) {
            if (i > 0) likeOn_[i - 1] = likeOff_[i - 1] = std::nanf("");
            likeOn_[i] = likeOff_[i] = std::nanf("");
        }
}

void EngineSoundVoice::driveInStep(EngineSound& es, float naturalRPM, const Ref<AudioSource>& src,
                                   float volume, float pitch, bool needed) {
    AudioSource* s = src.get();
    if (!s) return;
    const bool pausing = es.optimisationMode == OptimisationMode::Pause;
    const bool sound = needed && !(pausing && (!es.isAudible || volume < es.optimisationLevel));
    const bool was = s->isPlaying();
    if (sound && !was && s->clip && naturalRPM > 0) {
        // Coming back after a pause, a layer would sound out of step with the
        // one already playing, and the two would cancel or add up by chance:
        // it starts again where the engine cycle of a playing layer is.
        const AudioSource* ref = nullptr;
        float refRPM = 0;
        for (const Layer& other : layers_)
            for (const Ref<AudioSource>& o : {other.on, other.off})
                if (!ref && o && o.get() != s && o->isPlaying() && other.clips.naturalRPM > 0) {
                    ref = o.get();
                    refRPM = other.clips.naturalRPM;
                }
        if (ref) {
            const double length = s->clip->length();
            const double cycles = cyclesIn(heardTime(*ref), refRPM);
            forgetLikeness(s);
            s->play();
            if (length > 0) s->advance(std::fmod(cycles * 120.0 / naturalRPM, length));
        }
    }
    drive(es, src, volume, pitch, needed);
    // Where the device has a source runs behind its clock by half of every
    // frame's change of pitch since it started (heardTime()).
    if (!was && s->isPlaying())
        if (float* start = startPitchOf(s)) {
            *start = s->pitch;
            // The device takes up a sound with the first frame it renders: in
            // a frame of no length it has none, and starts at the next one's pitch.
            if (frameSeconds_ <= 0)
                for (Layer& l : layers_) {
                    if (start == &l.onStart) l.onUnheard = true;
                    if (start == &l.offStart) l.offUnheard = true;
                }
        }
}

float EngineSoundVoice::heardTarget(EngineSound& es, float dt, bool& cut) {
    const float maxRPM = std::max(0.0f, es.maxRPM);
    const bool limited = es.rpmLimiter && maxRPM > 0;
    const float input = std::max(0.0f, es.engineRPM);
    float target = input;
    cut = false;

    // A gear change: the engine speed closes in on the new gear's by about the
    // same share every frame. From the last two changes the rest of the way is
    // foreseen and heard at once, so the drop is as quick as a declutched
    // engine's, not the glide of a smoothed input.
    if (dt > 0) {
        lastChange_ = change_;
        change_ = input_ >= 0 ? input - input_ : 0;
    }
    input_ = input;
    if (es.isShifting && change_ != 0 && lastChange_ != 0 && (change_ > 0) == (lastChange_ > 0)) {
        const float share = std::clamp(change_ / lastChange_, 0.0f, kMostCloseIn);
        target += change_ * share / (1 - share);
        target = std::clamp(target, 0.5f * input, limited ? maxRPM : 1.5f * input);
    }

    const bool atLimit = limited && es.gasPedalPressing && input >= maxRPM * 0.995f;
    if (limited) target = std::min(target, maxRPM);
    if (atLimit && !es.softLimit) {
        bounce_ += dt * kBounceHz;
        bounce_ -= std::floor(bounce_);
        cut = bounce_ < kCutShare;
        if (cut) target = maxRPM - kBounceDrop;
    } else {
        bounce_ = kCutShare;  // the first round at the limit fires before it cuts
    }
    return target;
}

void EngineSoundVoice::playPop(EngineSound& es, float engineMaster, float pitchFactor) {
    if (pops_.empty() || es.popClips.empty()) return;
    const Ref<AudioSource>& src =
        pops_[static_cast<std::size_t>(nextPop_++ % static_cast<int>(pops_.size()))];
    AudioSource* s = src.get();
    if (!s) return;
    const int pick = std::min(es.popClips.size() - 1, static_cast<int>(random01() * es.popClips.size()));
    if (es.popClips[pick]) s->clip = es.popClips[pick];
    place(es, *s);
    s->volume = engineMaster * std::max(0.0f, es.popVolume) * (0.55f + 0.45f * random01());
    s->pitch = (0.88f + 0.25f * random01()) * pitchFactor;
    s->play();
}

void EngineSoundVoice::updateEvents(EngineSound& es, float dt, float engineMaster, float heardRPM,
                                    float pitchFactor) {
    // Every engine cycle a little stronger or weaker than the last: less so
    // at speed, where the cycles run together; at idle now and then a misfire.
    const float rpmShare = es.maxRPM > 0 ? clamp01(heardRPM / es.maxRPM) : 0.5f;
    const bool nearIdle = heardRPM < 1.4f * std::max(es.idleRPM, kLeastFloorRPM);
    const bool overrun = !es.gasPedalPressing && es.engineLoad < 0.1f;
    const float popChance =
        overrun ? es.overrunPops * clamp01((heardRPM - kPopFromRPM) / (kPopFullRPM - kPopFromRPM)) : 0.0f;
    cycle_ += dt * heardRPM / 120;
    // At most a few cycles' worth of draws in one frame: a long frame has no more to say.
    for (int n = 0; cycle_ >= 1 && n < 4; ++n) {
        cycle_ -= 1;
        // (Less off load, where the loops' own noises already vary from cycle to cycle.)
        const float spread = std::max(0.0f, es.cycleVariation) * (1 - 0.1f * rpmShare) *
                             (0.7f + 0.3f * clamp01(es.engineLoad));
        // Two draws make a spread that gathers round the middle, as a real one
        // does; a cycle is as much stronger than the last as the draws differ,
        // so that cycles differ and the level over a few of them does not.
        const float draw = random01() + random01() - 1;
        strength_ = 1 + spread * 1.73f * (draw - lastDraw_);
        lastDraw_ = draw;
        if (nearIdle && random01() < es.idleMisfire) strength_ *= 0.8f;
        if (popChance > 0 && random01() < popChance) playPop(es, engineMaster, pitchFactor);
    }
    cycle_ -= std::floor(cycle_);

    // A gear change cuts the ignition: what was burning under load goes off in the pipe.
    if (es.isShifting && !wasShifting_) {
        if (loadBeforeShift_ > 0.3f && heardRPM > 2500 && !pops_.empty()) {
            popsDue_[0] = 0.005f + 0.02f * random01();
            if (random01() < 0.7f) popsDue_[1] = 0.04f + 0.05f * random01();
        }
    }
    if (!es.isShifting && wasShifting_ && clunk_) {
        // The drive taken up again.
        place(es, *clunk_);
        clunk_->volume = std::max(0.0f, es.masterVolume) * std::max(0.0f, es.clunkVolume);
        clunk_->pitch = 0.95f + 0.1f * random01();
        clunk_->play();
    }
    wasShifting_ = es.isShifting;
    if (!es.isShifting) loadBeforeShift_ = es.engineLoad;
    for (float& due : popsDue_)
        if (due >= 0) {
            due -= dt;
            if (due < 0) playPop(es, engineMaster, pitchFactor);
        }
}

void EngineSoundVoice::update(EngineSound& es, float dt) {
    if (!holder_) return;
    group_ = es.outputMixerGroup.get();
    const float maxRPM = std::max(0.0f, es.maxRPM);

    frameSeconds_ = es.time().unscaledDeltaTime();
    bool cut = false;
    const float target = heardTarget(es, dt, cut);
    // Until its first frame is heard the voice follows its inputs at once: a
    // sound taking over from another starts at the engine's speed, not gliding to it.
    const bool fresh = rpm_ < 0 || es.engine().frameIndex() == builtFrame_;
    const bool bouncing = es.rpmLimiter && maxRPM > 0 && es.gasPedalPressing && !es.softLimit &&
                          es.engineRPM >= maxRPM * 0.995f;
    const float smoothing = bouncing ? std::min(es.rpmSmoothing, kBounceSmoothing) : es.rpmSmoothing;
    rpm_ = fresh ? target : rpm_ + (target - rpm_) * follow(dt, smoothing);
    // Below the floor the engine fades out at the floor's pitch.
    const float floorRPM = std::max(kLeastFloorRPM, 0.5f * es.idleRPM);
    const float running = clamp01(rpm_ / floorRPM);
    const float heardRPM = std::max(rpm_, floorRPM);

    const float master = std::max(0.0f, es.masterVolume);
    const float rpmShare = maxRPM > 0 ? clamp01(heardRPM / maxRPM) : 0.5f;
    const float loudness = es.idleLoudness + (es.maxRPMLoudness - es.idleLoudness) * rpmShare;
    const float engineMaster = master * running * running * std::max(0.0f, loudness);
    const float pitchFactor = std::max(0.0f, es.pitchMultiplier);
    updateEvents(es, dt, engineMaster, heardRPM, pitchFactor);
    // In the limiter's cuts nothing burns: the note is the overrun's.
    const float load = cut ? 0.0f : clamp01(es.engineLoad);
    const float onShare = fmath::sin(kHalfPi * load), offShare = fmath::cos(kHalfPi * load);
    const bool simulated = es.offLoadType == OffLoadType::Simulated;
    // Part load is darker than full load: less is burnt, less is rung out of the pipes.
    const float onCutoff =
        load >= 0.95f ? 22000.0f : kPartLoadCutoff * fmath::pow(22000.0f / kPartLoadCutoff, load * load);

    // Each layer's share, and the level the blend of two neighbours has: alike
    // layers add up in amplitude, unlike ones in power.
    std::vector<float>& shares = shares_;
    shares.assign(layers_.size(), 0.0f);
    for (std::size_t i = 0; i < layers_.size(); ++i) shares[i] = layerShare(ranges_, i, heardRPM);
    float onPower = 0, offPower = 0;
    for (std::size_t i = 0; i < layers_.size(); ++i) {
        onPower += shares[i] * shares[i];
        offPower += shares[i] * shares[i];
        if (i + 1 < layers_.size() && shares[i] > 0 && shares[i + 1] > 0) {
            const float both = 2 * shares[i] * shares[i + 1];
            onPower += both * likeness(i, true);
            offPower +=
                both * (simulated || !layers_[i].clips.offLoad ? likeness(i, true) : likeness(i, false));
        }
    }
    const float onNorm = onPower > 1e-6f ? 1 / std::sqrt(onPower) : 1.0f;
    const float offNorm = offPower > 1e-6f ? 1 / std::sqrt(offPower) : 1.0f;

    if (AudioBus* body = body_.get()) {
        body->spatialBlend = es.spatialBlend;
        body->rolloff = es.rolloffMode;
        body->minDistance = es.minDistance;
        body->maxDistance = es.maxDistance;
        // Part load darkens the body, once for all its layers, by the on-load
        // loops' share: on the overrun the off-load loops keep their own tone.
        const float own = std::max(10.0f, es.bodyCutoff);
        body->lowPassCutoff = offShare * offShare * own + onShare * onShare * std::min(own, onCutoff);
    }
    for (std::size_t i = 0; i < layers_.size(); ++i) {
        Layer& l = layers_[i];
        const float pitch = l.clips.naturalRPM > 0 ? heardRPM / l.clips.naturalRPM * pitchFactor : 0;
        const float g = engineMaster * strength_ * shares[i];
        if (AudioSource* on = l.on.get()) on->lowPassCutoff = body_ ? 22000.0f : onCutoff;
        driveInStep(es, l.clips.naturalRPM, l.on, g * onNorm * onShare, pitch, true);
        if (AudioSource* off = l.off.get()) {
            // Without a recorded off-load loop the simulated sound stands in.
            const bool useOnLoad = simulated || !l.clips.offLoad;
            const ClipRef& clip = useOnLoad ? l.clips.onLoad : l.clips.offLoad;
            if (off->clip.get() != clip.get()) {
                off->clip = clip;
                if (off->isPlaying()) off->play();
            }
            off->lowPassCutoff =
                useOnLoad ? es.simulatedOffLoadCutoff * (es.interior ? 0.5f : 1.0f) : 22000.0f;
            driveInStep(es, l.clips.naturalRPM, l.off,
                        g * offNorm * offShare * (useOnLoad ? es.simulatedOffLoadVolume : 1.0f), pitch, true);
        }
    }

    if (frameSeconds_ > 0)
        for (Layer& l : layers_) {
            if (l.onUnheard && l.on) l.onStart = l.on->pitch;
            if (l.offUnheard && l.off) l.offStart = l.off->pitch;
            l.onUnheard = l.offUnheard = false;
        }

    // In step with the layers, as its firings are: out of step it would take
    // from them as often as it adds.
    if (aggressiveness_)
        driveInStep(es, es.aggressivenessRPM, aggressiveness_,
                    engineMaster * std::max(0.0f, es.aggressivenessVolume) * (0.3f + 0.7f * load) *
                        (0.4f + 0.6f * rpmShare),
                    es.aggressivenessRPM > 0 ? heardRPM / es.aggressivenessRPM * pitchFactor : 0,
                    es.aggressivenessVolume > 0);

    updateTurbo(es, dt, engineMaster, rpmShare, pitchFactor);

    rebuildLimiter(es);
    if (limiter_) {
        // The engine at the limit is there even while it bounces a little under it.
        const float atRPM = std::min(std::max(0.0f, es.engineRPM), maxRPM > 0 ? maxRPM : 0.0f);
        const float curve = maxRPM > 0 ? clamp01(es.maxRPMVolumeCurve.evaluate(atRPM / maxRPM)) : 0;
        // The fuel cut's texture, as loud as the limit itself whatever the RPM loudness.
        drive(es, limiter_, master * running * running * curve * clamp01(es.engineLoad),
              es.maxRPMClipRPM > 0 ? heardRPM / es.maxRPMClipRPM * pitchFactor : 0, true);
    }

    const EngineSoundClipTables& tables = *tables_;

    // Wind, from the road speed.
    const bool windOn = es.windNoise == WindNoise::On;
    const ClipRef& windClip =
        es.windClip ? es.windClip : tableClip(es, tables.wind, es.windClipNumber, windChoice_);
    if (windOn && !wind_ && windClip) wind_ = addSource(windClip);
    if (wind_) {
        followClip(*wind_, windClip);
        const float speed = es.maxRoadSpeed > 0 ? clamp01(std::fabs(es.roadSpeed) / es.maxRoadSpeed) : 0;
        drive(es, wind_, master * es.windVolume * fmath::pow(speed, 1.5f), 0.75f + 0.5f * speed,
              windOn && speed > 0);
    }

    // The reverse gear's whine, following the road speed, and the beep.
    const bool whine = es.isReversing && es.reverseGearSound;
    const ClipRef& gearClip = es.reverseGearClip
                                  ? es.reverseGearClip
                                  : tableClip(es, tables.reverseGear, es.reverseGearClipNumber, gearChoice_);
    if (whine && !reverseGear_ && gearClip) reverseGear_ = addSource(gearClip);
    if (reverseGear_) {
        followClip(*reverseGear_, gearClip);
        // Straight-cut gears whine at a pitch the road speed sets: nothing at a
        // standstill, rising as the car backs faster.
        const float speed =
            es.reverseGearTopSpeed > 0 ? clamp01(std::fabs(es.roadSpeed) / es.reverseGearTopSpeed) : 1;
        drive(es, reverseGear_, master * es.reverseGearVolume * clamp01(4 * speed) * (0.4f + 0.6f * speed),
              0.15f + 1.25f * speed, whine);
    }
    const bool beeping = es.isReversing && es.reverseBeep;
    const ClipRef& beepClip = es.reverseBeepClip
                                  ? es.reverseBeepClip
                                  : tableClip(es, tables.reverseBeep, es.reverseBeepClipNumber, beepChoice_);
    if (beeping && !beep_ && beepClip) beep_ = addSource(beepClip);
    if (beep_) {
        followClip(*beep_, beepClip);
        // Each reversing starts the cadence from its first beep.
        if (!beeping) beep_->stop();
        drive(es, beep_, master * es.reverseBeepVolume, 1, beeping);
    }
}

}  // namespace rd
