#pragma once
// The audio model: clips, sources, the listener and mixer groups.
//
// A source's playback position advances with unscaled time x pitch, whether or
// not a mixer renders it, so a non-looping source stops by itself at the clip's
// end. The mixer (engine/) reads sources and renders what the listener hears.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/components.h"

namespace rd {

/// A clip's sound as the mixer reads it: interleaved 16-bit samples and the
/// factor that turns them back into -1..1 (the clip's own peak, so quiet clips
/// keep their resolution). Shared, so that the mixer can hold on to the samples
/// of a clip that was replaced or unloaded while a voice still reads them.
struct ClipSamples {
    int rate = 0;
    int channels = 1;
    long frames = 0;
    float scale = 0;  // sample value = data[i] * scale
    std::vector<std::int16_t> data;
};

/// Samples in -1..1 stored as a clip stores them: 16-bit, at the power of two
/// just above their own peak; a sample that is not a finite number is stored as 0.
std::shared_ptr<const ClipSamples> makeClipSamples(int rate, int channels, const std::vector<float>& samples);

/// Sound data. It is handed over as float samples in -1..1 and stored as 16-bit
/// samples, half the memory of floats (makeClipSamples). A clip can also exist
/// before its samples do, while they are being made elsewhere: then the first
/// read of anything but its name waits for them, so nothing plays it silent.
class AudioClip : public Tracked {
public:
    AudioClip(std::string name, int rate, int channels, const std::vector<float>& samples);
    /// Delivers a clip's samples, waiting for them if it must; never null.
    using Making = std::function<std::shared_ptr<const ClipSamples>()>;
    /// A clip whose samples `making` delivers, called once, when first read.
    AudioClip(std::string name, Making making);
    const std::string& name() const { return name_; }
    int rate() const { return data()->rate; }
    int channels() const { return data()->channels; }
    long frames() const { return data()->frames; }
    /// Length in seconds.
    double length() const { return rate() > 0 ? static_cast<double>(frames()) / rate() : 0; }
    /// One sample, channel `ch` of frame `frame`, as a float.
    float sample(long frame, int ch = 0) const {
        const ClipSamples& d = *data();
        return static_cast<float>(d.data[static_cast<std::size_t>(frame * d.channels + ch)]) * d.scale;
    }
    /// Every sample as floats, interleaved: a copy, for tools and tests.
    std::vector<float> samples() const;
    /// The stored samples, shared with whoever plays them.
    const std::shared_ptr<const ClipSamples>& data() const {
        if (making_) std::call_once(made_, [this] { data_ = making_(); });
        return data_;
    }
    /// Bytes the samples take.
    std::size_t bytes() const { return data()->data.size() * sizeof(std::int16_t); }

private:
    std::string name_;
    Making making_;
    mutable std::once_flag made_;
    mutable std::shared_ptr<const ClipSamples> data_;
};
using ClipRef = Ref<const AudioClip>;

/// A bus with its own volume; groups nest under a parent (the master has none).
class MixerGroup : public Tracked {
public:
    MixerGroup(std::string name, MixerGroup* parent = nullptr) : name_(std::move(name)), parent_(parent) {}
    const std::string& name() const { return name_; }
    MixerGroup* parent() const { return parent_; }
    float volume = 1;
    /// A second factor on the group's level, for a fade that passes over it (the
    /// race's pause fades the engines down): whoever sets `volume` keeps it.
    float fade = 1;
    /// A third, for a behaviour that ducks the group under another sound (the
    /// music under the player's engine), apart from both.
    float duck = 1;
    /// Product of the volumes, fades and ducks from this group up to the master.
    float effectiveVolume() const {
        const float own = volume * fade * duck;
        return parent_ ? own * parent_->effectiveVolume() : own;
    }

private:
    std::string name_;
    MixerGroup* parent_;
};
using MixerGroupRef = Ref<MixerGroup>;

enum class Rolloff { Logarithmic, Linear };

/// A resonance of a sounding body (an exhaust pipe, an intake, a cabin): a
/// band-pass ring at `hz`, `q` sharp (centre over bandwidth), `gain` high at its centre.
struct Formant {
    float hz = 1000;
    float q = 1;
    float gain = 1;
};

/// Sources heard together as one body in one place. What the sources sent to
/// it play (mono clips, each at its own volume and pitch) is summed, rung
/// through the bus's formants and placed from the bus's object as one source
/// is (distance, pan, the air's dulling). The formants are fixed, so the
/// body's resonances stay where they are however the sources are pitched; a
/// bus without formants passes its sum as it is. A source keeps its own
/// doppler shift and low-pass; its own place and distance settings are not used.
class AudioBus : public Behaviour {
    RD_COMPONENT(AudioBus)
public:
    /// The mixer rings at most this many; any more are not heard.
    static constexpr int kMostFormants = 8;
    std::vector<Formant> formants;
    /// The body's own low-pass (a muffler's), on top of the air's; at or above 20000 none.
    float lowPassCutoff = 22000;
    float volume = 1;
    float spatialBlend = 0;
    Rolloff rolloff = Rolloff::Logarithmic;
    float minDistance = 1;
    float maxDistance = 500;
};

class AudioSource : public Behaviour {
    RD_COMPONENT(AudioSource)
public:
    ClipRef clip;
    float volume = 1;
    float pitch = 1;
    bool loop = false;
    bool mute = false;
    /// 0 plays flat in both ears; 1 is placed in the world against the listener.
    float spatialBlend = 0;
    Rolloff rolloff = Rolloff::Logarithmic;
    float dopplerLevel = 1;
    float minDistance = 1;
    float maxDistance = 500;
    MixerGroupRef outputGroup;
    /// Cut-off of a gentle low-pass on the source, in Hz; at or above 20000 the
    /// source is left unfiltered.
    float lowPassCutoff = 22000;
    /// Heard through this bus (mono clips only) while it is live and enabled;
    /// otherwise on its own.
    Ref<AudioBus> bus;
    /// Starts playing when first enabled.
    bool playOnEnable = false;
    /// When above 0, every start (play(), or playOnEnable) rises from silence
    /// to the source's level over this many seconds (at most 1) instead of
    /// starting at full level: a sound that takes over from one fading out
    /// (10 to 30 ms suit a switch) overlaps it without a gap or a step.
    float fadeInSeconds = 0;

    /// Plays the clip from its beginning.
    void play();
    void pause();
    /// Resumes a paused source.
    void unPause();
    void stop();
    bool isPlaying() const { return playing_ && !paused_; }
    bool isPaused() const { return playing_ && paused_; }
    /// Playback position in seconds.
    double time() const { return position_; }
    /// Moves the position by `seconds` of clip time; stops or wraps at the end.
    void advance(double seconds);
    /// Counts plays, so a mixer can tell a restart from a continued play.
    unsigned playCount() const { return playCount_; }
    /// Where an audio output last put this source (its voice slot, or -1) and
    /// which output that was: a hint for the output's own lookup, which checks it before use.
    int outputSlot = -1;
    const void* outputOwner = nullptr;
    void describe(Fields& f) const override;

protected:
    void onEnabled() override;
    void onDisabled() override;

private:
    bool playing_ = false;
    bool paused_ = false;
    bool startedOnce_ = false;
    double position_ = 0;
    unsigned playCount_ = 0;
};

/// Where the scene is heard from; one per scene.
class AudioListener : public Behaviour {
    RD_COMPONENT(AudioListener)
public:
    /// Where it hears from in its object's frame (x right, y up, z forward): at
    /// the object itself unless whatever moves the object puts the ears apart,
    /// as the driving camera does for a view from high above the car.
    Vec3 ears;
    /// Where it hears from in the world; its object's axes turn what it hears.
    Vec3 position() const { return object().transform().transformPoint(ears); }
    /// Says that this frame moves the listener in one go (a cut to another
    /// view): the mixer takes the move for no motion at all, so it makes no
    /// doppler shift. A move faster than any car (kTeleportSpeed in the mixer)
    /// counts as one without being said.
    void jump() { ++jumps_; }
    /// Jumps said so far.
    unsigned jumps() const { return jumps_; }

private:
    unsigned jumps_ = 0;
};

}  // namespace rd
