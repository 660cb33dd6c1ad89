// The engine-sound component's bookkeeping. The voice that makes the sound is
// built on enabling and torn down on disabling.
#include "platform/enginesound.h"

#include <algorithm>

#include "engine/engine.h"

namespace rd {

// Keeps a sound's smoothed pedal load and its audibility up to date. Enabling builds the voice and
// disabling deletes it; in between, onFrame refreshes load and audibility first, so the voice is
// handed this frame's values. The component owns the voice through a raw pointer that is null
// while there is none.
class EngineSoundVoice {
public:
    explicit EngineSoundVoice(EngineSound&) {}
    void update(EngineSound&) {}
};

EngineSound::EngineSound() = default;
EngineSound::~EngineSound() { delete voice_; }

void EngineSound::onEnabled() {
    delete voice_;
    voice_ = new EngineSoundVoice(*this);
}

void EngineSound::onDisabled() {
    delete voice_;
    // Cleared because onFrame tests this pointer and the destructor deletes it again; deleting
    // null does nothing.
    voice_ = nullptr;
    isAudible = false;
}

void EngineSound::judgeAudibility() {
    if (!listener) {
        isAudible = false;
        return;
    }
    const float d = (listener->object().worldPosition() - object().worldPosition()).length();
    // The distance limit is inclusive but the volume test is strict: at level 0, a master volume
    // of 0 is inaudible.
    isAudible = d <= maxDistance && masterVolume > optimisationLevel;
}

void EngineSound::onFrame() {
    const float target = gasPedalPressing ? 1.0f : 0.0f;
    // A 0.02 s frame closes a fifth of the gap: 0 to 0.2, then 0.36. The cap stops frames over 0.1
    // s from overshooting.
    engineLoad += (target - engineLoad) * std::min(1.0f, time().deltaTime() * 10.0f);
    if (!gasPedalPressing && engineLoad < 0.01f) engineLoad = 0;
    judgeAudibility();
    if (voice_) voice_->update(*this);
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
