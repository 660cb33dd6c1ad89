// The engine-sound component: smoothing, audibility and the optimisation
// modes. The sound itself is the voice's (engineaudio/voice.h).
#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/engine.h"
#include "engine/mixer.h"
#include "engineaudio/voice.h"
#include "platform/engineaudio.h"
#include "platform/vehicle.h"
#include "sounddesign/enginepacks.h"

namespace rd {

EngineSound::EngineSound() = default;
EngineSound::~EngineSound() = default;

void EngineSound::onCreate() { createdFrame_ = engine().frameIndex(); }

void EngineSound::onEnabled() {
    // Enabled as its scene loads, the sound waits for its start, later in the
    // same frame: by then whoever chooses among the scene's sounds (a pack
    // switcher, a bridge) has switched off the ones not heard, and their packs
    // are never made.
    if (engine().frameIndex() == createdFrame_ && !hasStarted()) return;
    buildIfHeard();
}

void EngineSound::onStart() {
    if (!voice_) buildIfHeard();
}

void EngineSound::buildIfHeard() {
    judgeAudibility();
    if (optimisationMode != OptimisationMode::Destroy || isAudible) buildVoice();
}

void EngineSound::onDisabled() {
    tearDownVoice();
    isAudible = false;
    turboBoost = 0;
}

void EngineSound::buildVoice() {
    tearDownVoice();
    if (const EnginePackInfo* pack = packName.empty() ? nullptr : findEnginePack(packName)) {
        const Assets& assets = engine().assets();
        const EnginePackVariant& v = pack->variant(interior);
        layers.clear();
        for (const EngineLayerClips& l : v.layers)
            layers.push_back(
                {assets.clip(l.onLoad), assets.clip(l.offLoad), l.minRPM, l.naturalRPM, l.maxRPM});
        formants = v.formants;
        bodyCutoff = v.bodyCutoff;
        aggressivenessClip = assets.clip(v.aggressiveness);
        aggressivenessRPM = v.aggressivenessRPM;
        maxRPMClip = assets.clip(v.limiter);
        maxRPMClipRPM = v.limiterRPM;
        idleRPM = pack->idleRPM;
        cycleVariation = pack->cycleVariation;
        idleMisfire = pack->idleMisfire;
        overrunPops = pack->overrunPops;
        softLimit = !pack->hasExhaust;
        popClips.clear();
        for (const std::string& pop : v.pops) popClips.push_back(assets.clip(pop));
        clunkClip = v.clunk.empty() ? ClipRef() : assets.clip(v.clunk);
        turboClip = v.turbo.empty() ? ClipRef() : assets.clip(v.turbo);
        blowOffClip = v.blowOff.empty() ? ClipRef() : assets.clip(v.blowOff);
    }
    // The new sound starts where its inputs are, in this very frame: the load
    // at the pedal, the sources playing (and fading in) before the frame's audio.
    lastRPM_ = -1;
    updateLoad(0);
    voice_ = std::make_unique<EngineSoundVoice>(*this);
    voice_->update(*this, 0);
}

void EngineSound::tearDownVoice() {
    if (!voice_) return;
    if (maxRPMSource == voice_->maxRPMSource()) maxRPMSource = {};
    voice_->tearDown();
    voice_.reset();
}

void EngineSound::judgeAudibility() {
    // The listener handed in, or else the one the scene is heard through.
    const AudioListener* heard = listener.get();
    if (!heard) heard = engine().sceneListener();
    if (!heard) {
        isAudible = false;
        return;
    }
    const float d = (heard->position() - object().worldPosition()).length();
    const float blend = std::clamp(spatialBlend, 0.0f, 1.0f);
    const float loudness = std::max(0.0f, masterVolume) *
                           ((1 - blend) + blend * rolloffGain(rolloffMode, d, minDistance, maxDistance));
    isAudible = (blend <= 0 || d <= maxDistance) && loudness > optimisationLevel;
}

namespace {

/// Engine speed gained per second that counts as pulling hard: a car
/// accelerating in a low gear, an engine revved against its own inertia.
constexpr float kPullingRPMPerSecond = 4000;
/// How much pulling (or bogging down) moves the load, at most.
constexpr float kPullShare = 0.15f;
/// How fast a gear change's ignition cut takes the load away, seconds.
constexpr float kCutSeconds = 0.015f;

}  // namespace

void EngineSound::updateLoad(float dt) {
    // The car is found once; a sound outside a car (the test panel) has none
    // and takes the gas pedal for full throttle.
    if (!carLooked_) {
        carLooked_ = true;
        for (ObjectRef o = object().parent(); o && !car_; o = o->parent())
            car_ = o->getComponent<VehicleController>();
    }
    const VehicleController* car = car_.get();
    const float rpm = std::max(0.0f, engineRPM);
    if (dt > 0 && lastRPM_ >= 0) {
        const float rate = (rpm - lastRPM_) / dt;
        rpmRate_ += (rate - rpmRate_) * std::min(1.0f, dt / 0.08f);
    } else if (lastRPM_ < 0) {
        rpmRate_ = 0;
    }
    lastRPM_ = rpm;

    float target = 0;
    if (gasPedalPressing) {
        const float throttle = car ? std::clamp(car->engineLoad(), 0.0f, 1.0f) : 1.0f;
        // What the cylinders make at this speed, against the engine's best.
        float torque = 1;
        if (car && car->engineSettings.maxRPM > 0)
            torque = std::clamp(car->engineSettings.torqueCurve.evaluate(rpm / car->engineSettings.maxRPM),
                                0.0f, 1.0f);
        // A crack of throttle is heard as little more than the overrun: the
        // load rises faster than the pedal near the top, slower near the bottom.
        const float pedal = throttle * throttle * (3 - 2 * throttle);
        const float pull = std::clamp(rpmRate_ / kPullingRPMPerSecond, -1.0f, 1.0f) * kPullShare;
        target = std::clamp(pedal * (0.8f + 0.2f * torque) + pull * throttle, 0.0f, 1.0f);
    }
    if (dt <= 0) {
        engineLoad = target;
        return;
    }
    // A gear change cuts the ignition: the load goes in a moment, not over the pedal's smoothing.
    const float tau = isShifting && target < engineLoad ? std::min(gasSmoothing, kCutSeconds) : gasSmoothing;
    engineLoad += (target - engineLoad) * (tau > 0 ? std::min(1.0f, dt / tau) : 1.0f);
    if (!gasPedalPressing && engineLoad < 0.01f) engineLoad = 0;
}

void EngineSound::onFrame() {
    const float dt = time().deltaTime();
    updateLoad(dt);
    judgeAudibility();
    if (optimisationMode == OptimisationMode::Destroy) {
        if (!isAudible) tearDownVoice();
        else if (!voice_) buildVoice();
    }
    if (voice_) voice_->update(*this, dt);
}

void EngineSound::takeEngineStateFrom(const EngineSound& other) {
    engineRPM = other.engineRPM;
    maxRPM = other.maxRPM;
    gasPedalPressing = other.gasPedalPressing;
    isShifting = other.isShifting;
    isReversing = other.isReversing;
    roadSpeed = other.roadSpeed;
}

void EngineSound::describe(Fields& f) const {
    Behaviour::describe(f);
    f.add("pack", packName.empty() ? std::string("none") : packName)
        .add("interior", interior)
        .add("rpm", engineRPM)
        .add("maxRpm", maxRPM)
        .add("gas", gasPedalPressing)
        .add("shifting", isShifting)
        .add("reversing", isReversing)
        .add("speed", roadSpeed)
        .add("maxSpeed", maxRoadSpeed)
        .add("aggressiveness", aggressivenessVolume)
        .add("offload", static_cast<int>(offLoadType))
        .add("pitch", pitchMultiplier)
        .add("limiter", rpmLimiter)
        .add("reverseGear", reverseGearSound)
        .add("reverseBeep", reverseBeep)
        .add("wind", static_cast<int>(windNoise))
        .add("windClip", windClipNumber)
        .add("gearClip", reverseGearClipNumber)
        .add("beepClip", reverseBeepClipNumber)
        .add("load", engineLoad)
        .add("audible", isAudible);
}

}  // namespace rd
