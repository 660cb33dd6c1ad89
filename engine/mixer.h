#pragma once
// The mixer: renders what the scene's audio listener hears from every playing
// source into interleaved stereo float frames.
//
// Each frame the engine calls render(), which is three steps that a device
// callback would later split between two threads:
//   update()          game thread: matches voices to the live sources and copies
//                     their parameters (allocates only when sources come and go)
//   mix()             real-time: fills a caller's buffer; allocates nothing, locks nothing
//   advanceSources()  game thread: moves each source's position by what was played
//
// Every parameter change is ramped across the frame it arrives in, so a
// per-frame update never clicks; a (re)started source starts at its target so
// that attacks stay sharp. A source that stops, pauses or goes away fades out
// over a few milliseconds; one with a fade-in rises from silence over it. The
// master goes through a DC blocker and a soft limiter: the output never holds an
// offset and never reaches full scale.
//
// Placement, for sources with a spatial blend above 0: distance from the
// listener gives the gain (1 inside the minimum distance, 0 at and beyond the
// maximum, logarithmic or linear in between), the direction against the
// listener's heading gives a constant-power pan, and the relative velocity
// (from the positions of successive frames) gives the doppler shift.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/engine.h"

namespace rd {

/// The distance gain the mixer applies to a placed source: 1 inside the minimum
/// distance, 0 at and beyond the maximum, by the rolloff law in between.
float rolloffGain(Rolloff law, float distance, float minDistance, float maxDistance);

/// Where rendered frames go (a file, later a device).
class AudioSink {
public:
    virtual ~AudioSink() = default;
    /// `frames` stereo frames, interleaved left, right.
    virtual void write(const float* interleaved, int frames) = 0;
};

class Mixer final : public AudioOutput {
public:
    /// Frames rendered per mix() call inside render().
    static constexpr int kBlockFrames = 1024;

    explicit Mixer(int rate = 48000);

    int rate() const { return rate_; }
    /// Scales every source's doppler shift; 0 switches doppler off.
    void setDopplerFactor(float factor) { dopplerFactor_ = factor < 0 ? 0 : factor; }
    float dopplerFactor() const { return dopplerFactor_; }
    /// Receives every rendered block; may be null.
    void setSink(AudioSink* sink) { sink_ = sink; }

    /// AudioOutput: renders `seconds` of the engine's sources and advances them.
    void render(Engine& engine, double seconds) override;

    /// Takes the sources' parameters for the next `seconds` of output and
    /// returns how many frames they cover (fractions carry over to the next call).
    int update(Engine& engine, double seconds);
    /// Mixes `frames` frames into `out` (2 x frames floats, overwritten).
    void mix(float* out, int frames);
    /// Moves every playing source on by what mix() has played of it.
    void advanceSources();

    // --- measurements, for tests and the runner -------------------------------
    /// Largest absolute sample since the last update().
    float peak() const { return peak_; }
    /// Voices that produced sound in the last mix() call.
    int soundingVoices() const { return sounding_; }
    /// Voices held, sounding or not.
    int voiceCount() const { return static_cast<int>(voices_.size() - free_.size()); }
    long long framesRendered() const { return framesRendered_; }

private:
    /// One source as the mixer plays it: a copy of what it needs, so that mix()
    /// never touches the scene.
    struct Voice {
        bool used = false;        // the slot holds a voice
        Ref<AudioSource> source;  // unset once the source has gone: a fading tail
        const AudioSource* id = nullptr;
        ClipRef clip;
        const AudioClip* clipId = nullptr;
        const float* data = nullptr;
        long frames = 0;
        int channels = 1;
        bool loop = false;
        bool playing = false;  // the source wants to be heard and moved on
        bool active = false;   // mix() renders it (playing, or fading out)
        bool ended = false;    // a one-shot ran off its end
        unsigned playCount = 0;
        double pos = 0;        // in clip frames
        double consumed = 0;   // clip frames played since advanceSources()
        double step = 0, stepTarget = 0, stepDelta = 0;
        // Gains: out channel from in channel ([out][in]); mono clips use [o][0].
        float gain[2][2] = {{0, 0}, {0, 0}};
        float gainTarget[2][2] = {{0, 0}, {0, 0}};
        float gainDelta[2][2] = {{0, 0}, {0, 0}};
        int rampLeft = 0;
        bool fadingIn = false;  // the ramp is the source's fade-in
        // Low-pass (state-variable, two poles); the state per clip channel.
        bool filter = false;
        float a1 = 0, a2 = 0, a3 = 0;
        float ic1[2] = {0, 0}, ic2[2] = {0, 0};
        // Placement history, for velocity.
        bool placed = false;
        Vec3 lastPos;
        Vec3 velocity;
        std::uint64_t seen = 0;  // the update that last found its source live
    };
    template <int Channels, bool Ramp, bool Filter>
    void renderVoice(Voice& v, float* out, int frames);
    void renderOne(Voice& v, float* out, int frames);
    void blockDc(float* out, int frames);
    void limit(float* out, int frames);
    int findVoice(const AudioSource* s);
    int newSlot();
    int newVoice(AudioSource& s);
    /// Hands what a voice is playing to a fading tail in a free slot, and
    /// leaves the voice itself silent.
    void leaveTail(int index);
    void takeClip(Voice& v, const ClipRef& clip);
    void placeVoice(Voice& v, const AudioSource& s, float masterVolume, double seconds, bool snap);
    void fadeOut(Voice& v);
    void release(int index);

    int rate_;
    float dopplerFactor_ = 1;
    AudioSink* sink_ = nullptr;
    std::vector<Voice> voices_;
    std::vector<int> free_;
    std::unordered_map<const AudioSource*, int> bySource_;
    std::vector<float> block_;

    // The listener as of the last update.
    bool hasListener_ = false;
    const AudioListener* listenerId_ = nullptr;
    Vec3 listenerPos_, listenerVel_;
    Vec3 listenerRight_{1, 0, 0};

    int rampFrames_ = 1;
    double frameCarry_ = 0;
    float dcPole_;
    float dcIn_[2] = {0, 0}, dcOut_[2] = {0, 0};
    float limiterGain_ = 1;
    float peak_ = 0;
    int sounding_ = 0;
    long long framesRendered_ = 0;
    std::uint64_t updates_ = 0;
};

}  // namespace rd
