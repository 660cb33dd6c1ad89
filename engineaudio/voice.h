#pragma once
// The engine-sound component's voice: the audio sources that make its sound,
// on a child object of the component's own ("EngineVoice"), built while the
// component is enabled and torn down when it is disabled.
//
// Each frame the voice turns the component's inputs into its sources' volumes
// and pitches:
//   - the RPM (smoothed, held at the maximum while the rev limiter is in use)
//     picks the layers; below half the idle speed the engine fades out rather
//     than holding a stalled pitch; the layers: each plays at pitch RPM / natural RPM x the pitch
//     multiplier, at full gain inside its own range and crossfaded (equal
//     power) with its neighbour where the ranges overlap;
//   - the load (the smoothed gas pedal) weighs each layer's on-load loop against
//     its off-load one: the recorded off-load loop (prerecorded), or the on-load
//     loop quieter and darker (simulated);
//   - the engine grows louder with RPM, from idleLoudness to maxRPMLoudness;
//   - a turbo's whistle follows the boost, which builds with load and RPM and
//     vents through the blow-off valve when the throttle is let go;
//   - the aggressiveness layer adds rasp with load and RPM; the max-RPM layer
//     rises by the component's curve near the limit; wind rises with road speed;
//     the reverse whine and beep sound only while reversing.
// Quiet sources are paused while the optimisation mode is pause; an inaudible
// component pauses (pause) or destroys (destroy) them all.
#include <vector>

#include "platform/engineaudio.h"

namespace rd {

class EngineSoundVoice {
public:
    explicit EngineSoundVoice(EngineSound& owner);
    /// Makes no engine calls: the engine may be going away.
    ~EngineSoundVoice() = default;
    EngineSoundVoice(const EngineSoundVoice&) = delete;
    EngineSoundVoice& operator=(const EngineSoundVoice&) = delete;

    /// Sets every source for this frame; `dt` is the frame's game time.
    void update(EngineSound& es, float dt);
    /// Destroys the sources and their object.
    void tearDown();
    /// The rev-limiter layer's source, or unset.
    Ref<AudioSource> maxRPMSource() const { return limiter_; }

private:
    struct Layer {
        Ref<AudioSource> on, off;
        EngineSoundLayer clips;
    };
    Ref<AudioSource> addSource(const ClipRef& clip);
    void place(EngineSound& es, AudioSource& s);
    void drive(EngineSound& es, const Ref<AudioSource>& s, float volume, float pitch, bool needed);
    /// A clip of a numbered table (EngineSoundClipTables), looked up only when the choice changes.
    struct TableChoice {
        int index = -1;
        bool found = false;
        ClipRef clip;
    };
    const ClipRef& tableClip(EngineSound& es, const EngineSoundClipTables::Table& table, int number,
                             TableChoice& choice) const;
    void rebuildLimiter(EngineSound& es);
    void updateTurbo(EngineSound& es, float dt, float engineMaster, float rpmShare, float pitchFactor);

    float fadeIn_;
    const EngineSoundClipTables* tables_;  // the engine's, for good
    MixerGroup* group_ = nullptr;          // the component's output group, as of this update
    ObjectRef holder_;
    std::vector<Layer> layers_;
    std::vector<EngineSoundLayer> ranges_;  // the layers' clips and speeds
    Ref<AudioSource> aggressiveness_, limiter_, wind_, reverseGear_, beep_, turbo_, blowOff_;
    bool wasPressing_ = false;
    TableChoice windChoice_, gearChoice_, beepChoice_;
    float rpm_ = -1;       // smoothed; below 0 until the first update
    long builtFrame_ = 0;  // the frame the voice was built in: it follows its inputs at once
    float bounce_ = 0;
};

}  // namespace rd
