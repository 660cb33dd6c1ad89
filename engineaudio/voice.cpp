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
/// How fast the rev limiter cuts in and out, and how far the RPM dips each time.
constexpr float kBounceHz = 9;
constexpr float kBounceDepth = 0.02f;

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

float triangle(float x) { return 1 - std::fabs(2 * (x - std::floor(x)) - 1); }

/// Gain of layer i at `rpm`: 1 in its own range, an equal-power crossfade where
/// it overlaps a neighbour. The lowest layer also covers everything below it,
/// the highest everything above.
float layerGain(const std::vector<EngineSoundLayer>& layers, std::size_t i, float rpm) {
    float g = 1;
    if (i > 0) {
        const float lo = layers[i].minRPM, hi = layers[i - 1].maxRPM;
        g *= hi > lo ? fmath::sin(kHalfPi * clamp01((rpm - lo) / (hi - lo))) : (rpm >= lo ? 1.0f : 0.0f);
    }
    if (i + 1 < layers.size()) {
        const float lo = layers[i + 1].minRPM, hi = layers[i].maxRPM;
        g *= hi > lo ? fmath::cos(kHalfPi * clamp01((rpm - lo) / (hi - lo))) : (rpm < hi ? 1.0f : 0.0f);
    }
    return g;
}

}  // namespace

EngineSoundVoice::EngineSoundVoice(EngineSound& es)
    : fadeIn_(std::max(0.0f, es.fadeInSeconds)), tables_(&es.engine().service<EngineSoundClipTables>()) {
    holder_ = es.object().createChild("EngineVoice");
    builtFrame_ = es.engine().frameIndex();
    for (const EngineSoundLayer& l : es.layers) {
        Layer layer;
        layer.clips = l;
        layer.on = addSource(l.onLoad);
        layer.off = addSource(l.offLoad ? l.offLoad : l.onLoad);
        layers_.push_back(layer);
        ranges_.push_back(l);
    }
    if (es.aggressivenessClip) aggressiveness_ = addSource(es.aggressivenessClip);
    if (es.turboClip) turbo_ = addSource(es.turboClip);
    if (es.blowOffClip) {
        blowOff_ = addSource(es.blowOffClip);
        blowOff_->loop = false;
        blowOff_->fadeInSeconds = 0;  // a valve opens sharply
    }
    wasPressing_ = es.gasPedalPressing;
    rebuildLimiter(es);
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
    aggressiveness_ = limiter_ = wind_ = reverseGear_ = beep_ = turbo_ = blowOff_ = {};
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

void EngineSoundVoice::update(EngineSound& es, float dt) {
    if (!holder_) return;
    group_ = es.outputMixerGroup.get();
    const float maxRPM = std::max(0.0f, es.maxRPM);
    const bool limited = es.rpmLimiter && maxRPM > 0;

    // The engine speed heard: held at the limit, bouncing off it under load.
    float target = std::max(0.0f, es.engineRPM);
    const bool atLimit = limited && es.gasPedalPressing && target >= maxRPM * 0.995f;
    if (limited) target = std::min(target, maxRPM);
    if (atLimit) {
        bounce_ += dt * kBounceHz;
        target -= maxRPM * kBounceDepth * triangle(bounce_);
    } else {
        bounce_ = 0;
    }
    // Until its first frame is heard the voice follows its inputs at once: a
    // sound taking over from another starts at the engine's speed, not gliding to it.
    const bool fresh = rpm_ < 0 || es.engine().frameIndex() == builtFrame_;
    rpm_ = fresh ? target : rpm_ + (target - rpm_) * follow(dt, es.rpmSmoothing);
    // Below the floor the engine fades out at the floor's pitch.
    const float floorRPM = std::max(kLeastFloorRPM, 0.5f * es.idleRPM);
    const float running = clamp01(rpm_ / floorRPM);
    const float heardRPM = std::max(rpm_, floorRPM);

    const float master = std::max(0.0f, es.masterVolume);
    const float rpmShare = maxRPM > 0 ? clamp01(heardRPM / maxRPM) : 0.5f;
    const float loudness = es.idleLoudness + (es.maxRPMLoudness - es.idleLoudness) * rpmShare;
    const float engineMaster = master * running * running * std::max(0.0f, loudness);
    const float pitchFactor = std::max(0.0f, es.pitchMultiplier);
    const float load = clamp01(es.engineLoad);
    const float onShare = fmath::sin(kHalfPi * load), offShare = fmath::cos(kHalfPi * load);
    const bool simulated = es.offLoadType == OffLoadType::Simulated;

    for (std::size_t i = 0; i < layers_.size(); ++i) {
        Layer& l = layers_[i];
        const float g = engineMaster * layerGain(ranges_, i, heardRPM);
        const float pitch = l.clips.naturalRPM > 0 ? heardRPM / l.clips.naturalRPM * pitchFactor : 0;
        drive(es, l.on, g * onShare, pitch, true);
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
            drive(es, l.off, g * offShare * (useOnLoad ? es.simulatedOffLoadVolume : 1.0f), pitch, true);
        }
    }

    if (aggressiveness_)
        drive(es, aggressiveness_,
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
        // The limiter's stutter is as loud as the limit itself, whatever the RPM loudness.
        drive(es, limiter_, master * running * running * curve * load,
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
        const float speed =
            es.reverseGearTopSpeed > 0 ? clamp01(std::fabs(es.roadSpeed) / es.reverseGearTopSpeed) : 1;
        drive(es, reverseGear_, master * es.reverseGearVolume * (0.2f + 0.8f * speed), 0.55f + 0.9f * speed,
              whine);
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
