/*
 * Turns the state of the parent's engine sound into timed exhaust pops. Each frame onFrame packs
 * the current values, lets the optimiser's crackle step decide about the audio source, and updates
 * oneShotController: held gas gives 1, and releasing it turns 1 into 2. A loop flag found on the
 * source starts StartDelayCrackle, which waits, plays a clip and hands over to WaitForCrackle,
 * which resets the state to 0. The rev limiter bypasses these routines and starts clips straight
 * from onFrame.
 */
#include "carsound/MufflerCrackleRandom.h"

#include <string>
#include <utility>

#include "platform/random.h"

namespace rd {

void MufflerCrackleRandom::onStart() { StartSequence(); }
void MufflerCrackleRandom::onEnabled() { StartSequence(); }

void MufflerCrackleRandom::StartSequence() {
    // The object needs a parent, since the engine sound is read from there at start and again on
    // each enabling.
    engineSound = object().parent()->getComponent<EngineSound>();
    // Only an unset group is filled in, so one taken here is kept on later calls.
    if (!audioMixer) audioMixer = engineSound->outputMixerGroup;
    playTime_ = playTime;
    startDelay_ = startDelay;
    UpdateWaitTime();
    UpdateStartDelayTime();
}

void MufflerCrackleRandom::UpdateWaitTime() {
    _playtime = Wait(playTime);
    playTime_ = playTime;
}

void MufflerCrackleRandom::UpdateStartDelayTime() {
    const float d = isDelayRandom ? random().range(minDelayValue, maxDelayValue) : startDelay;
    _startDelay = Wait(d);
    // Records the fixed setting rather than the drawn delay, so onFrame's comparison reacts only
    // to an edited startDelay.
    startDelay_ = startDelay;
}

ClipRef MufflerCrackleRandom::RandomClip() {
    if (crackleClip.empty()) return {};
    return crackleClip[random().range(0, crackleClip.size())];
}

// The crackle step runs before the one-shot update, so a release of the gas seen in this frame
// reaches the optimiser as state 2 one frame later.
void MufflerCrackleRandom::onFrame() {
    EngineSound& sound = *engineSound;
    // 1-2. The optimiser's packed values; the clips value is still last frame's.
    AudioSourceOptimiser::packAudioValues(audioFloats, minDistance, maxDistance, sound.dopplerLevel,
                                          sound.spatialBlend);
    AudioSourceOptimiser::packDynamicValues(dynamicFloats, clipsValue, masterVolume, sound.engineLoad,
                                            pitchMultiplier, sound.optimisationLevel, 1, 1, 1);
    // 3-4.
    clipsValue = AudioSourceOptimiser::clipsValue(sound.engineRPM, sound.maxRPM);
    isGasPedalPressing = sound.gasPedalPressing;
    isShifting = sound.isShifting;

    // 5. The crackle step, or no source at all while the component is off.
    if (sound.isEnabled()) {
        // Handed over and back without a copy: nothing reads it meanwhile.
        crackleSound = AudioSourceOptimiser::crackleStep(
            object(), std::move(crackleSound), crackleClip, sound.rolloffMode, audioMixer, crackleVolCurve,
            sound.optimisationMode, dynamicFloats, audioFloats, playDuringShifting, isGasPedalPressing,
            isShifting, sound.isAudible, oneShotController);
    } else if (crackleSound) {
        destroy(*crackleSound);
    }

    // 6. One-shot update.
    if (isGasPedalPressing && oneShotController != 2) oneShotController = 1;
    else if (!isGasPedalPressing && oneShotController == 1) oneShotController = 2;

    // 7. Settings changed since last frame; a random delay is drawn afresh every frame.
    if (playTime != playTime_) UpdateWaitTime();
    if (startDelay != startDelay_) UpdateStartDelayTime();
    if (isDelayRandom) UpdateStartDelayTime();

    // 8. The optimiser's trigger: the loop flag only ever carries the signal.
    if (crackleSound && crackleSound->loop) {
        startRoutine(StartDelayCrackle());
        // Cleared in the same frame, or the next one would start a second routine for the same
        // trigger.
        crackleSound->loop = false;
    }

    // 9. At the rev limiter clips follow each other without a delay.
    if (playWithRevLimiter && sound.maxRPMSource && sound.maxRPMVolumeCurve.evaluate(clipsValue) > 0.9f) {
        // The 0.9 threshold applies to the curve's value, not to the RPM ratio. Step 6 does not
        // turn this 2 back into 1 while the gas is held.
        oneShotController = 2;
        if (crackleSound && !crackleSound->isPlaying()) {
            if (const ClipRef clip = RandomClip()) {
                crackleSound->clip = clip;
                crackleSound->pitch = pitchMultiplier;
                // A curve value of 0.8 with a master volume of 0.5 gives 0.4.
                crackleSound->volume = crackleVolCurve.evaluate(clipsValue) * masterVolume;
                crackleSound->play();
            }
        }
    }
}

Routine MufflerCrackleRandom::StartDelayCrackle() {
    co_await _startDelay;
    // Checked after the wait, because meanwhile the episode may have ended, the source may have
    // been destroyed, or the limiter may have started a clip.
    if (oneShotController != 0 && crackleSound && !crackleSound->isPlaying()) {
        if (const ClipRef clip = RandomClip()) {
            crackleSound->clip = clip;
            crackleSound->play();
        }
    }
    // Runs even when no clip was started, so the state still returns to 0.
    startRoutine(WaitForCrackle());
}

Routine MufflerCrackleRandom::WaitForCrackle() {
    co_await _playtime;
    oneShotController = 0;
    // Read after the wait, so a mode changed during the episode decides what happens to the
    // source.
    const OptimisationMode mode = engineSound->optimisationMode;
    if (mode == OptimisationMode::Destroy && crackleSound) destroy(*crackleSound);
    // The source may be gone already: a component switched off destroys it.
    if ((mode == OptimisationMode::Pause || mode == OptimisationMode::Off) && crackleSound)
        crackleSound->pause();
}

void MufflerCrackleRandom::onDisabled() {
    if (crackleSound) destroy(*crackleSound);
}

void MufflerCrackleRandom::describe(Fields& f) const {
    Behaviour::describe(f);
    std::string source = "none";
    if (crackleSound)
        source = crackleSound->isPlaying() ? "playing" : crackleSound->isPaused() ? "paused" : "idle";
    f.add("oneShot", oneShotController)
        .add("source", source)
        .add("clip", crackleSound && crackleSound->clip ? crackleSound->clip->name() : std::string("none"))
        .add("clipsValue", clipsValue)
        .add("gas", isGasPedalPressing)
        .add("shifting", isShifting);
}

}  // namespace rd
