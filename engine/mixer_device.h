#pragma once
// The mixer's device side: what a sound device's callback runs. It owns the
// voices' playback positions, their smoothing and the master limiter, and
// talks to the game thread only through two triple buffers: the game's voice
// parameters come in, a report of what was played goes out. render() takes no
// lock, allocates nothing and makes no system call, so it may run on a
// real-time thread.
//
// A voice slot is started afresh whenever its serial changes (a new sound in
// the slot: a new source, a restart, a new clip); a slot whose serial stays
// carries on from where the device has it, and every change of level or pitch
// is ramped per sample over the frame that brought it. A slot can take over
// the sound another slot is playing (`inheritFrom`), which is how a cut-off
// sound fades out on a voice of its own while its slot starts the new one.
#include <cstdint>
#include <limits>

#include "engine/handover.h"
#include "engine/mixer_device_kernels.h"
#include "engine/mixer_limiter.h"
#include "platform/audio.h"

namespace rd {

/// Voices the mixer holds at once, sounding or fading. One more is refused
/// (the quietest of all is dropped) and counted.
inline constexpr int kVoiceCapacity = 128;
/// Pitch (doppler included) beyond which resampling would only alias: a
/// voice's step is held to it.
inline constexpr double kMaxPitchStep = 8.0;

/// Buses the mixer holds at once; a source beyond them is heard on its own.
inline constexpr int kBusCapacity = 16;
/// Resonances a bus rings: two vectors of four side by side.
inline constexpr int kBusFormants = 8;

/// One bus's parameters: the sum of its voices rung through its resonators,
/// each y = b0 (x[n] - x[n-2]) - a2 y[n-2] - a1 y[n-1] (a band-pass), the
/// resonators summed, then low-passed if asked, then put into both sides.
struct BusParams {
    std::uint32_t serial = 0;  // 0: unused; a new serial rings from rest
    float gain[2] = {0, 0};    // into the left and the right
    int formants = 0;          // resonators [0, formants) ring; with none the sum passes as it is
    float b0[kBusFormants] = {}, a1[kBusFormants] = {}, a2[kBusFormants] = {};
    bool filter = false;  // the two-pole low-pass of a voice, with these coefficients
    float la1 = 0, la2 = 0, la3 = 0;
};

/// One voice's parameters, as the game thread last set them.
struct VoiceParams {
    std::uint32_t serial = 0;           // 0: the slot is empty
    const ClipSamples* clip = nullptr;  // kept alive by the game side until the device lets go
    double startFrame = 0;              // where a new serial starts, in clip frames
    int fadeInFrames = 0;               // a new serial rises from silence over this many frames
    int inheritFrom = -1;               // a new serial carries on the sound of this slot...
    std::uint32_t inheritSerial = 0;    // ...if that slot still plays this serial
    bool loop = false;
    bool playing = false;                 // false: fade out and hold
    float gain[2][2] = {{0, 0}, {0, 0}};  // [out][in]; mono clips use [o][0]
    double step = 0;                      // clip frames per output frame
    bool filter = false;                  // a two-pole low-pass with these coefficients
    float a1 = 0, a2 = 0, a3 = 0;
    int bus = -1;  // a mono clip added into this bus at gain[0][0], or -1: into the mix at its gains
};

/// What the game publishes once a frame.
struct MixSnapshot {
    std::uint64_t serial = 0;  // counts publishes
    int rampFrames = 1;        // the frame's length: changes ramp over it
    long long endFrame = 0;    // output frames the game has asked for so far
    int count = 0;             // slots [0, count) are described
    VoiceParams voices[kVoiceCapacity];
    int busCount = 0;  // buses [0, busCount) are described
    BusParams buses[kBusCapacity];
};

/// What the device reports after every render.
struct MixReport {
    std::uint64_t snapshot = 0;  // the snapshot it plays: never an older one again
    long long framesRendered = 0;
    long long underruns = 0;
    float peak = 0;    // largest output sample since it took that snapshot
    int sounding = 0;  // voices heard in the last render
    int count = 0;
    struct Voice {
        std::uint32_t serial = 0;
        bool active = false;  // rendering, or fading out
        bool ended = false;   // a one-shot ran off its end
        double position = 0;  // in clip frames
    } voices[kVoiceCapacity];
};

class MixerDevice {
public:
    /// Frames mixed in one pass; render() takes the game's newest parameters
    /// before each pass.
    static constexpr int kMaxBlock = 256;
    static_assert(kMaxBlock <= mix::Limiter::kMaxFrames);

    explicit MixerDevice(int rate);
    MixerDevice(const MixerDevice&) = delete;
    MixerDevice& operator=(const MixerDevice&) = delete;

    int rate() const { return rate_; }

    /// How many frames at a time the device resamples a voice: 16 or 8 where
    /// the processor has the vectors for it (on x86, AVX-512 with its byte,
    /// word and 64-bit instructions, or AVX2), else 4. The sums are the same
    /// either way, sample for sample; tests set 4 and 8 to show it. Set before
    /// the device renders, or on the thread that does.
    int lanes() const { return kernels_.lanes(); }
    void setLanes(int lanes) { kernels_.setLanes(lanes); }

    /// Fills `out` with `frames` interleaved stereo frames. Real-time safe.
    void render(float* out, int frames);

    /// The game thread's ends of the two hand-overs.
    TripleBuffer<MixSnapshot>& snapshots() { return snapshots_; }
    TripleBuffer<MixReport>& reports() { return reports_; }

private:
    struct Voice {
        std::uint32_t serial = 0;
        const ClipSamples* clip = nullptr;
        bool active = false;
        bool ended = false;
        bool loop = false;
        bool playing = false;
        std::int64_t pos = 0;  // 32.32 fixed point, clip frames
        // Per-sample ramps: gain and pitch towards the game's values, and an
        // envelope for fades in and out.
        float gain[4] = {0, 0, 0, 0}, gainTarget[4] = {0, 0, 0, 0}, gainDelta[4] = {0, 0, 0, 0};
        int gainLeft = 0;
        double step = 0, stepTarget = 0, stepDelta = 0;
        float env = 1, envDelta = 0;
        int envLeft = 0;
        bool filter = false;
        bool primeFilter = false;  // the filter has just come in: it starts where the sound is
        float a1 = 0, a2 = 0, a3 = 0;
        float ic1[2] = {0, 0}, ic2[2] = {0, 0};
        int bus = -1;
    };
    struct Bus {
        std::uint32_t serial = 0;
        float gain[2] = {0, 0}, gainTarget[2] = {0, 0}, gainDelta[2] = {0, 0};
        int gainLeft = 0;
        bool fed = false;      // a voice added into it this block
        bool ringing = false;  // its resonators or low-pass may still hold sound
        bool primeFilter = false;
        BusParams p;
        alignas(16) float y1[kBusFormants] = {}, y2[kBusFormants] = {};
        float x1 = 0, x2 = 0;
        float ic1 = 0, ic2 = 0;
    };
    void takeBuses(const MixSnapshot& s);
    void ring(Bus& b, float* x, int n, float (*lanes)[4]);             // its resonators' lanes for x
    void ringTwo(Bus& a, float* xa, Bus& b, float* xb, int n);         // into lanes_ and lanes2_
    void finishBus(Bus& b, float* x, int n, const float (*lanes)[4]);  // lanes added, low-passed, in x
    void finishTwo(Bus& a, float* xa, Bus& b, float* xb, int n);       // both, from lanes_ and lanes2_
    void mixBuses(int frames);
    void takeSnapshot();
    void startVoice(Voice& v, const VoiceParams& p);
    void follow(Voice& v, const VoiceParams& p, int rampFrames, bool fresh);
    void mixVoice(Voice& v, int frames);
    void segment(Voice& v, int first, int count);
    void filterInPlace(Voice& v, int ch, float* y, int n);       // channel `ch` of its frames in y
    void settleFilter(Voice& v, int ch, const float* y, int n);  // where it has just come in
    /// A filtered mono run resampled into y_[0], waiting for its filter.
    struct PendingFilter {
        Voice* voice = nullptr;
        float* left = nullptr;
        float* right = nullptr;
        mix::Ramp gainLeft, gainRight, envelope;
        int count = 0;
    };
    void flushFiltered();                                 // filters and adds in what waits
    void filterPair(Voice& v, const PendingFilter& now);  // that and v's run in y_[1]
    void skip(Voice& v, int count);
    float blockDc(float* out, int frames);  // puts the block out as it is; returns its largest magnitude
    void report();

    int rate_;
    mix::MixKernels kernels_;
    TripleBuffer<MixSnapshot> snapshots_;
    TripleBuffer<MixReport> reports_;
    const MixSnapshot* params_ = nullptr;
    Voice voices_[kVoiceCapacity];
    int count_ = 0;
    float dcPole_, dcSettle_;
    float dcIn_[2] = {0, 0}, dcOut_[2] = {0, 0};
    mix::Limiter limiter_;
    float peak_ = 0;
    int sounding_ = 0;
    bool summed_ = false;  // a bus added into the sums this block
    long long framesRendered_ = 0;
    long long underruns_ = 0;
    long long lag_ = 0;  // how far behind the game's frames the device may run before it counts

    // Scratch for one pass, planar; a few frames of room for the wide steps.
    // The sums are silent between passes: the DC blocker leaves zeros.
    static constexpr int kRoom = kMaxBlock + 8;
    alignas(32) float left_[kRoom] = {}, right_[kRoom] = {};
    alignas(32) std::int16_t taps_[2][kRoom][4];
    alignas(32) std::uint32_t frac_[kRoom];  // the positions' fractions, 0.32 fixed point
    alignas(32) float y_[2][kRoom];
    alignas(32) float spare_[kRoom];  // the unused side of a filtered voice's resampling
    PendingFilter pending_;
    Bus buses_[kBusCapacity];
    int busCount_ = 0;
    alignas(32) float busSums_[kBusCapacity][kRoom];
    alignas(32) float unheard_[kRoom];        // the right side of a voice that goes into a bus
    alignas(16) float lanes_[kMaxBlock][4];   // a bus's two vectors of resonators, added lane by lane
    alignas(16) float lanes2_[kMaxBlock][4];  // and those of the bus resonated beside it
};

}  // namespace rd
