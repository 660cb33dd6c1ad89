#pragma once
// The mixer: renders what the scene's audio listener hears from every playing
// source into interleaved stereo float frames.
//
// It has two sides that share nothing mutable but two wait-free hand-overs
// (engine/mixer_device.h):
//   the game side (this class, on the game thread) reads the scene once a
//     frame, places every playing source against the listener and publishes
//     the voices' parameters: gains, pitch, filter, and a serial that changes
//     when a slot gets a new sound (a new source, a restart, a new clip);
//   the device side (MixerDevice) owns the playback positions, ramps every
//     change per sample over the frame that brought it, mixes, limits, and
//     reports back what it played. A sound device's callback runs it; without
//     one, render() runs it in step with the frames, in blocks of at most
//     kBlockFrames, so a recording holds what a listener would hear.
// The game's sources keep their own clock (unscaled time x pitch, advanced by
// the engine), so a one-shot ends at the same frame whether or not anything
// is rendered, and a script prints the same with or without a recording.
//
// A (re)started source starts at its level so that attacks stay sharp, or
// rises over its fadeInSeconds. A source that stops, pauses or goes away fades
// out over a few milliseconds; what a restart or a new clip cuts off fades out
// on a voice of its own. The master goes through a DC blocker and a soft
// limiter: the output never holds an offset and never reaches full scale.
//
// Capacity: kVoiceCapacity (128) voices, fading ones included; a playing source
// that is silent (out of range, muted, at volume 0) takes none until it is
// heard. When one more is wanted, the quietest of all (the newcomer included)
// is dropped and counted (droppedVoices(), shown by the runner's `print audio`).
//
// Clip lifetime: a voice holds its clip's samples (shared), and the game side
// lets go of them only after the device has taken a snapshot that no longer
// names them, so a clip replaced or unloaded while it sounds is never read freed.
//
// Placement, for sources with a spatial blend above 0: distance from the
// listener gives the gain (1 inside the minimum distance, 0 at and beyond the
// maximum, logarithmic or linear in between), the direction against the
// listener's heading gives a constant-power pan, and the relative velocity
// (from the positions of successive frames, followed over about 0.1 s so that
// physics steps that fall unevenly into frames do not warble; a voice just
// started moves as the listener does until then) gives the doppler shift. A move
// that is a jump (the listener says so, or either side moved faster than
// 150 m/s) holds the voice's shift where it was for that frame.
#include <cstdint>
#include <limits>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/engine.h"
#include "engine/mixer_device.h"

namespace rd {

/// The distance gain the mixer applies to a placed source: 1 inside the minimum
/// distance, 0 at and beyond the maximum, by the rolloff law in between.
float rolloffGain(Rolloff law, float distance, float minDistance, float maxDistance);

/// Where rendered frames go when the mixer renders in step with the frames (a file, a test).
class AudioSink {
public:
    virtual ~AudioSink() = default;
    /// `frames` stereo frames, interleaved left, right.
    virtual void write(const float* interleaved, int frames) = 0;
};

class Mixer final : public AudioOutput {
public:
    /// Frames in one block of the in-step render; a device asks for what it likes.
    static constexpr int kBlockFrames = MixerDevice::kMaxBlock;

    explicit Mixer(int rate = 48000);

    int rate() const { return rate_; }
    /// Scales every source's doppler shift; 0 switches doppler off.
    void setDopplerFactor(float factor) { dopplerFactor_ = factor < 0 ? 0 : factor; }
    float dopplerFactor() const { return dopplerFactor_; }
    /// Receives every block render() mixes; may be null.
    void setSink(AudioSink* sink) { sink_ = sink; }
    /// When true, a sound device pulls from device() on its own thread and
    /// render() only hands the frame's parameters over.
    void setDeviceDriven(bool driven) { deviceDriven_ = driven; }
    bool deviceDriven() const { return deviceDriven_; }
    /// A device driver says so while its callback is stopped for sure (paused
    /// or closed): the device takes the newest parameters before it reads a
    /// sample again, so samples the newest no longer name can go at once.
    void setDeviceIdle(bool idle) { deviceIdle_ = idle; }
    /// The device side: for a sound device's callback, and nothing else.
    MixerDevice& device() { return *device_; }

    /// AudioOutput: hands over the frame's parameters and, unless a device
    /// pulls, renders `seconds` of sound into the sink.
    void render(Engine& engine, double seconds) override;
    /// The game side's part of render(): reads the device's report, places the
    /// sources and publishes; returns the frames this frame covers (fractions
    /// carry over to the next call).
    int update(Engine& engine, double seconds);

    // --- measurements, as of the device's last report -------------------------
    /// Largest absolute output sample since the device took the last parameters.
    float peak() const { return peak_; }
    /// Voices that produced sound in the device's last block.
    int soundingVoices() const { return sounding_; }
    long long framesRendered() const { return framesRendered_; }
    /// Times the device ran out of fresh parameters (the game fell behind).
    long long underruns() const override { return underruns_; }
    /// Voices held on the game side, sounding or fading.
    int voiceCount() const { return used_; }
    /// Voices refused or taken away because kVoiceCapacity were in use (a
    /// source refused again in a later frame counts again).
    long long droppedVoices() const override { return dropped_; }
    /// Frames handed over so far (one per update()).
    std::uint64_t snapshotsPublished() const { return published_; }
    /// Where the device has got to in `source`'s clip, in seconds, or -1 when it plays no voice of it.
    double heardTime(const AudioSource& source) const;

private:
    struct Slot {
        bool used = false;
        bool fading = false;  // no source to follow (gone, stopped, a cut-off tail): freed once silent
        Ref<AudioSource> source;
        // Which source and clip it plays, as addresses to compare, never followed:
        // the source's is the key of bySource_, unset for a tail or an orphan.
        const AudioSource* sourceAddress = nullptr;
        std::shared_ptr<const ClipSamples> samples;
        const AudioClip* clipAddress = nullptr;
        unsigned playCount = 0;
        VoiceParams params;
        std::uint64_t fadeSnapshot = 0;  // the first snapshot that had it fading
        long long deadline = 0;          // freed at this many requested frames at the latest
        bool placed = false;
        Vec3 lastPos;
        Vec3 velocity;
        double doppler = 1;  // the shift it had, held while it or the listener jumps
        // The cut-off the filter's coefficients in params were worked out for
        // (not a number: none yet, as no cut-off equals it to the bit).
        float filterCutoff = std::numeric_limits<float>::quiet_NaN();
        std::uint64_t seen = 0;  // the update that last found its source live
        // As the device last reported it.
        std::uint32_t heardSerial = 0;
        bool heardActive = false;
        double heardPosition = 0;
    };
    /// A bus as this update has it: placed once, whatever number of voices it takes.
    struct BusSlot {
        bool used = false;
        Ref<AudioBus> bus;
        const AudioBus* address = nullptr;
        std::uint64_t seen = 0;  // the update that last placed it
        BusParams params;
        float filterCutoff = std::numeric_limits<float>::quiet_NaN();
        std::vector<Formant> formants;  // what its resonators' coefficients were worked out for
    };
    int busFor(AudioBus& bus);
    void placeBus(BusSlot& slot, const AudioBus& bus);
    void releaseBuses();
    void readReport();
    void renderBlocks(int frames);
    int findSlot(const AudioSource* s);
    int fadeInFrames(const AudioSource& s) const;
    int allocate(float loudness);
    void startSound(Slot& slot, AudioSource& s, int fadeInFrames);
    void leaveTail(int index);
    void startFading(Slot& slot);
    void release(int index);
    void place(Slot& slot, const AudioSource& s, const ClipSamples& samples, float masterVolume,
               double seconds);
    void publish(int frames);

    int rate_;
    float dopplerFactor_ = 1;
    AudioSink* sink_ = nullptr;
    bool deviceDriven_ = false;
    bool deviceIdle_ = false;
    std::unique_ptr<MixerDevice> device_;
    std::vector<Slot> slots_;  // kVoiceCapacity of them, never reallocated
    int highWater_ = 0;        // slots [0, highWater_) may be in use
    int used_ = 0;
    std::unordered_map<const AudioSource*, int> bySource_;
    std::vector<std::pair<std::uint64_t, std::shared_ptr<const ClipSamples>>> retired_;
    std::vector<float> block_;
    std::vector<BusSlot> buses_;  // kBusCapacity of them
    int busHighWater_ = 0;
    std::uint32_t nextBusSerial_ = 1;

    // The listener as of the last update.
    bool hasListener_ = false;
    const AudioListener* listenerId_ = nullptr;
    Vec3 listenerPos_, listenerVel_;
    unsigned listenerJumps_ = 0;
    bool listenerJumped_ = false;  // this update: its move counts as no motion
    Vec3 listenerRight_{1, 0, 0};
    float velocityFollow_ = 0;  // this update's share of a move that velocities follow

    double frameCarry_ = 0;
    long long requested_ = 0;      // output frames asked for so far
    std::uint64_t published_ = 0;  // snapshots published
    std::uint64_t deviceSnapshot_ = 0;
    std::uint32_t nextSerial_ = 1;
    std::uint64_t updates_ = 0;
    float peak_ = 0;
    int sounding_ = 0;
    long long framesRendered_ = 0;
    long long underruns_ = 0;
    long long dropped_ = 0;
};

}  // namespace rd
