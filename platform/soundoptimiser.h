#pragma once
// The engine-sound package's audio-source optimiser: the crackle layer's
// bookkeeping of values and its one audio source.
//
// It keeps one process-wide value: the ready flag, shared by every crackle in
// every scene and initially clear. Only crackleStep() changes it; tests reset it
// with resetReady().
#include <array>

#include "platform/arrays.h"
#include "platform/audio.h"
#include "platform/curves.h"
#include "platform/engineaudio.h"

namespace rd {

/// [0] minimum distance, [1] maximum distance, [2] doppler level, [3] spatial blend.
using AudioValues = std::array<float, 4>;
/// [0] clips value, [1] master volume, [2] gas value, [3] pitch multiplier,
/// [4] optimisation level, [5] aggressiveness master, [6] rev-limiter tweak,
/// [7] rev-limiter aggressiveness tweak.
using DynamicValues = std::array<float, 8>;

class AudioSourceOptimiser {
public:
    /// RPM over maximum RPM, unclamped; 0 when the maximum is 0.
    static float clipsValue(float engineRPM, float maxRPM);
    static void packAudioValues(AudioValues& values, float minDistance, float maxDistance, float dopplerLevel,
                                float spatialBlend);
    static void packDynamicValues(DynamicValues& values, float clipsValue, float masterVolume, float gasValue,
                                  float pitchMultiplier, float optimisationLevel, float aggressivenessMaster,
                                  float revLimiterTweak, float revLimiterAggressivenessTweak);

    /// One frame of the crackle source's life: creates, pauses or destroys it by
    /// the optimisation mode and the car's audibility, then raises the trigger
    /// (the source's loop flag) when a crackle is due. Returns the source to
    /// keep: the same one, a new one on `owner`, or unset after destroying it.
    static Ref<AudioSource> crackleStep(SceneObject& owner, Ref<AudioSource> source,
                                        const Array<ClipRef>& clips, Rolloff rolloff,
                                        const MixerGroupRef& mixerGroup, const Curve& volumeCurve,
                                        OptimisationMode mode, const DynamicValues& dynamicValues,
                                        const AudioValues& audioValues, bool playDuringShifting,
                                        bool gasPedalPressing, bool isShifting, bool isAudible,
                                        int oneShotState);

    static bool isReady() { return ready_; }
    static void resetReady() { ready_ = false; }

private:
    /// A clip at a uniform random index of `clips`, or unset when there is none.
    static ClipRef randomClip(SceneObject& owner, const Array<ClipRef>& clips);
    static Ref<AudioSource> createSource(SceneObject& owner, const Array<ClipRef>& clips, Rolloff rolloff,
                                         const MixerGroupRef& mixerGroup, const AudioValues& audioValues);
    static void signal(AudioSource& source, float volume, float pitch);
    /// The one process-wide flag: set when a crackle source may be triggered.
    static inline bool ready_ = false;
};

}  // namespace rd
