// The crackle layer's audio-source optimiser.
#include "engine/engine.h"
#include "platform/soundoptimiser.h"

namespace rd {

// Manages one looping-on-demand crackle source: the caller packs its settings into two indexed
// arrays, then passes them with the source to crackleStep, which first creates, pauses or destroys
// the source by optimisation mode and then sets its volume and pitch when the trigger conditions
// hold. The ready_ flag carries over between calls and is not tied to a particular source, so
// stepping several sources through one optimiser would mix their states.
float AudioSourceOptimiser::clipsValue(float engineRPM, float maxRPM) {
    // Dividing by a maximum of 0 would hand a NaN or an infinity to every curve downstream.
    if (maxRPM == 0) return 0;
    // Not clamped: 4500 of 6000 gives 0.75, while an RPM above the maximum gives more than 1.
    return engineRPM / maxRPM;
}

// The slot order is a contract with createSource, which reads these values back by index.
void AudioSourceOptimiser::packAudioValues(AudioValues& values, float minDistance, float maxDistance,
                                           float dopplerLevel, float spatialBlend) {
    values[0] = minDistance;
    values[1] = maxDistance;
    values[2] = dopplerLevel;
    values[3] = spatialBlend;
}

// crackleStep reads slots 0, 1, 3 and 4 by number, so reordering them here must be matched there.
void AudioSourceOptimiser::packDynamicValues(DynamicValues& values, float clipsValue, float masterVolume,
                                             float gasValue, float pitchMultiplier, float optimisationLevel,
                                             float aggressivenessMaster, float revLimiterTweak,
                                             float revLimiterAggressivenessTweak) {
    values[0] = clipsValue;
    values[1] = masterVolume;
    values[2] = gasValue;
    values[3] = pitchMultiplier;
    values[4] = optimisationLevel;
    values[5] = aggressivenessMaster;
    values[6] = revLimiterTweak;
    values[7] = revLimiterAggressivenessTweak;
}

ClipRef AudioSourceOptimiser::randomClip(SceneObject& owner, const Array<ClipRef>& clips) {
    if (clips.empty()) return {};
    // The draw indexes the array directly, so it has to stay below size().
    const int i = owner.engine().random().range(0, clips.size());
    return clips[i];
}

Ref<AudioSource> AudioSourceOptimiser::createSource(SceneObject& owner, const Array<ClipRef>& clips,
                                                    Rolloff rolloff, const MixerGroupRef& mixerGroup,
                                                    const AudioValues& audioValues) {
    Ref<AudioSource> s = owner.addComponent<AudioSource>();
    s->spatialBlend = audioValues[3];
    s->rolloff = rolloff;
    s->dopplerLevel = audioValues[2];
    s->minDistance = audioValues[0];
    s->maxDistance = audioValues[1];
    s->volume = 0;
    s->pitch = 1;
    // Drawn once per source: the clip stays the same until a new source is created.
    s->clip = randomClip(owner, clips);
    s->loop = false;
    // Created paused: a new source is not playing until a crackle plays it.
    if (mixerGroup) s->outputGroup = mixerGroup;
    return s;
}

void AudioSourceOptimiser::signal(AudioSource& source, float volume, float pitch) {
    // Looping is switched on only for a source that is not playing while ready_ is set; pitch and
    // volume are written on every call.
    if (!source.isPlaying() && ready_) source.loop = true;
    source.pitch = pitch;
    source.volume = volume;
}

// The caller must keep the returned reference, since the source may have been created here or
// destroyed and emptied.
Ref<AudioSource> AudioSourceOptimiser::crackleStep(SceneObject& owner, Ref<AudioSource> source,
                                                   const Array<ClipRef>& clips, Rolloff rolloff,
                                                   const MixerGroupRef& mixerGroup, const Curve& volumeCurve,
                                                   OptimisationMode mode, const DynamicValues& dynamicValues,
                                                   const AudioValues& audioValues, bool playDuringShifting,
                                                   bool gasPedalPressing, bool isShifting, bool isAudible,
                                                   int oneShotState) {
    const float v = volumeCurve.evaluate(dynamicValues[0]);
    const float loudness = v * dynamicValues[1];
    const float threshold = dynamicValues[4];

    // Phase 1: keep, pause or drop the source.
    switch (mode) {
        case OptimisationMode::Off:
            if (!source) source = createSource(owner, clips, rolloff, mixerGroup, audioValues);
            if (!source->isPlaying()) ready_ = true;
            break;
        case OptimisationMode::Pause:
            if (!source) source = createSource(owner, clips, rolloff, mixerGroup, audioValues);
            if (source->isPlaying() && !isAudible) {
                source->pause();
                ready_ = false;
            }
            // This compares the curve value alone, without master volume. At exactly the threshold
            // a source is neither paused here nor made ready below.
            if (source->isPlaying() && v < threshold) {
                source->pause();
                ready_ = false;
            }
            if (!source->isPlaying() && isAudible && v > threshold) ready_ = true;
            break;
        case OptimisationMode::Destroy:
            // Falling below the threshold only prevents creation; an existing source is destroyed
            // solely for being inaudible.
            if (!source && isAudible && oneShotState == 2 && v > threshold) {
                source = createSource(owner, clips, rolloff, mixerGroup, audioValues);
                ready_ = true;
            }
            if (source && !isAudible) {
                destroy(*source);
                ready_ = false;
                // Emptied so that the trigger phase skips the destroyed source.
                source = {};
            }
            break;
    }

    // Phase 2: the trigger.
    const float volume = v * dynamicValues[1];
    const float pitch = dynamicValues[3];
    // With the pedal up, a curve value of 0.5 and master volume 0.2 give 0.1 and pass; master
    // volume 0.15 gives 0.075 and does not.
    if (!gasPedalPressing && loudness > 0.09f && oneShotState == 2 && source) {
        if (playDuringShifting) {
            signal(*source, volume, pitch);
        } else {
            if (isShifting) signal(*source, volume, pitch);
            return source;
        }
    }
    // A shift signals here whatever the pedal, loudness or one-shot state; if the branch above
    // already did, the same volume and pitch are written again.
    if (playDuringShifting && isShifting && source) signal(*source, volume, pitch);
    return source;
}

}  // namespace rd
