#pragma once
// Exhaust crackle for one engine-sound component: pops on throttle lift-off,
// during gear changes and at the rev limiter.
//
// Sits on an object directly below the component's object and only reads the
// component. Its own audio source (on this object) is created, paused and
// destroyed by the audio-source optimiser, whose trigger this behaviour turns
// into a delayed start of a random clip; each episode ends after playTime.
#include "platform/audio.h"
#include "platform/components.h"
#include "platform/curves.h"
#include "platform/engineaudio.h"
#include "platform/soundoptimiser.h"

namespace rd {

class MufflerCrackleRandom : public Behaviour {
    RD_COMPONENT(MufflerCrackleRandom)
public:
    /// After the sound bridge has fed the component this reads, and after the
    /// component has taken it, in the same frame.
    static constexpr int kCallOrder = 100;
    Ref<EngineSound> engineSound;
    float masterVolume = 1;
    bool playDuringShifting = true;
    bool playWithRevLimiter = true;
    /// Output group of the crackle source; the component's, when none is set.
    MixerGroupRef audioMixer;
    float pitchMultiplier = 1;
    /// Seconds one crackle episode lasts, from its delayed start.
    float playTime = 2;
    float playTime_ = 0;
    Wait _playtime;
    /// Seconds from the trigger to the clip, when the delay is fixed.
    float startDelay = 0.5f;
    float startDelay_ = 0;
    Wait _startDelay;
    bool isDelayRandom = false;
    float minDelayValue = 0.25f;
    float maxDelayValue = 1;
    float minDistance = 2;
    float maxDistance = 250;
    Array<ClipRef> crackleClip;
    /// Owned: created for this behaviour and destroyed by it.
    Ref<AudioSource> crackleSound;
    /// Crackle volume over the clips value.
    Curve crackleVolCurve;
    /// Engine RPM over maximum RPM, refreshed every frame.
    float clipsValue = 0;
    /// 0 idle, 1 throttle held, 2 fire.
    int oneShotController = 0;
    bool isGasPedalPressing = false;
    bool isShifting = false;
    AudioValues audioFloats{};
    DynamicValues dynamicFloats{};

    /// Waits the start delay, plays a random clip if a crackle is still due and
    /// nothing plays, then ends the episode after the play time.
    Routine StartDelayCrackle();
    void describe(Fields& f) const override;

protected:
    void onStart() override;
    void onEnabled() override;
    void onFrame() override;
    void onDisabled() override;

private:
    void StartSequence();
    void UpdateWaitTime();
    void UpdateStartDelayTime();
    Routine WaitForCrackle();
    /// The clip at a uniform random index of crackleClip; unset when the list is empty.
    ClipRef RandomClip();
};

}  // namespace rd
