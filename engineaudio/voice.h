#pragma once
// The engine-sound component's voice: the audio sources that make its sound,
// on a child object of the component's own ("EngineVoice"), built while the
// component is enabled and torn down when it is disabled.
//
// Each frame the voice turns the component's inputs into its sources' volumes
// and pitches:
//   - the layers' loops (and the aggressiveness loop) hold the combustion
//     alone where the pack gives the body they ring through: they are summed
//     on a bus with the body's fixed resonances, which so stay put however the
//     loops are pitched; part load darkens the body by the on-load share;
//   - the RPM (smoothed) picks the layers; below half the idle speed the
//     engine fades out rather than holding a stalled pitch; the layers: each
//     plays at pitch RPM / natural RPM x the pitch multiplier, at full gain
//     inside its own range and blended with its neighbour where the ranges
//     overlap, by gains that keep the level of the two together however alike
//     they are (their likeness is measured on the loops the first time they
//     meet); every layer plays in step with the engine cycle of the others, so
//     a layer that comes in lines up with the one already sounding;
//   - the load (the component's) weighs each layer's on-load loop against its
//     off-load one (the recorded off-load loop, prerecorded, or the on-load
//     loop quieter and darker, simulated), and darkens the on-load loops at
//     part load;
//   - each engine cycle is a little stronger or weaker than the last, and at
//     idle one now and then misfires; on the overrun the exhaust pops now and
//     then, at random;
//   - a gear change is an ignition cut: the load goes at once, the exhaust
//     pops at the cut, the speed heard falls to where the engine is going
//     (from how the engine speed closes in on it), and the driveline clunks
//     when the drive takes up again;
//   - at the rev limiter (the RPM held at the maximum) the fuel is cut and
//     given back some eleven times a second: the speed bounces a few hundred
//     RPM under the limit and the note drops to the overrun's in every cut;
//     an engine with a soft limit just holds its top speed;
//   - the engine grows louder with RPM, from idleLoudness to maxRPMLoudness;
//   - a turbo's whistle follows the boost, which builds with load and RPM and
//     vents through the blow-off valve when the throttle is let go;
//   - the aggressiveness layer adds rasp with load and RPM; the max-RPM layer
//     rises by the component's curve near the limit; wind rises with road speed;
//     the reverse whine and beep sound only while reversing.
// Quiet sources are paused while the optimisation mode is pause; an inaudible
// component pauses (pause) or destroys (destroy) them all.
#include <cstdint>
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
        // The pitch each source started at, for where the device has it; one
        // started in a frame with no sound starts at the next frame's pitch.
        float onStart = 0, offStart = 0;
        bool onUnheard = false, offUnheard = false;
    };
    /// Where the device plays a layer's source, in seconds of its clip: the
    /// game's clock for it runs a frame's half change of pitch ahead of the
    /// device's, which ramps the pitch over each frame.
    double heardTime(const AudioSource& s) const;
    float* startPitchOf(const AudioSource* s);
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
    /// The engine speed heard this frame, from the input: a shift's drop
    /// foreseen, the limiter's bounce.
    float heardTarget(EngineSound& es, float dt, bool& cut);
    /// Sets a source of a loop made at `naturalRPM`, as drive() does; one that
    /// must start again lines up with the engine cycle of a layer playing.
    void driveInStep(EngineSound& es, float naturalRPM, const Ref<AudioSource>& s, float volume, float pitch,
                     bool needed);
    /// How alike two neighbouring layers' loops are when played at one speed (-1 .. 1).
    float likeness(std::size_t i, bool onLoad);
    /// A layer that starts again meets its neighbours at other places: measured afresh.
    void forgetLikeness(const AudioSource* s);
    void updateEvents(EngineSound& es, float dt, float engineMaster, float heardRPM, float pitchFactor);
    void playPop(EngineSound& es, float engineMaster, float pitchFactor);
    float random01();

    float fadeIn_;
    const EngineSoundClipTables* tables_;  // the engine's, for good
    MixerGroup* group_ = nullptr;          // the component's output group, as of this update
    ObjectRef holder_;
    std::vector<Layer> layers_;
    std::vector<EngineSoundLayer> ranges_;  // the layers' clips and speeds
    // The layers' body: they are heard through it, placed where it is.
    Ref<AudioBus> body_;
    Ref<AudioSource> aggressiveness_, limiter_, wind_, reverseGear_, beep_, turbo_, blowOff_;
    bool wasPressing_ = false;
    TableChoice windChoice_, gearChoice_, beepChoice_;
    float rpm_ = -1;       // smoothed; below 0 until the first update
    long builtFrame_ = 0;  // the frame the voice was built in: it follows its inputs at once
    float bounce_ = 0;     // the limiter's cycles of cut and fire
    // How alike layer i and i + 1 are, on and off load; NaN until measured.
    std::vector<float> likeOn_, likeOff_;
    // The engine speed input's last value and last two changes, for a shift.
    float input_ = -1, change_ = 0, lastChange_ = 0;
    bool wasShifting_ = false;
    float loadBeforeShift_ = 0;
    // The engine cycle: how far into the current one, and its strength.
    float cycle_ = 0, strength_ = 1, lastDraw_ = 0;
    std::vector<Ref<AudioSource>> pops_;
    int nextPop_ = 0;
    float popsDue_[3] = {-1, -1, -1};  // seconds until a pop the cut asked for
    Ref<AudioSource> clunk_;
    std::uint32_t random_ = 1;
    float frameSeconds_ = 0;     // this frame's unscaled length: the sources' clocks run on it
    std::vector<float> shares_;  // the layers' shares this frame, kept to allocate nothing per frame
};

}  // namespace rd
