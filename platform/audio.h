#pragma once
// The audio model: clips, sources, the listener and mixer groups.
//
// A source's playback position advances with unscaled time x pitch, whether or
// not a mixer renders it, so a non-looping source stops by itself at the clip's
// end. The mixer (engine/) reads sources and renders what the listener hears.
#include <memory>
#include <string>
#include <vector>

#include "platform/components.h"

namespace rd {

/// Sound data: interleaved float samples in -1..1.
class AudioClip : public Tracked {
public:
    AudioClip(std::string name, int rate, int channels, std::vector<float> samples)
        : name_(std::move(name)), rate_(rate), channels_(channels), samples_(std::move(samples)) {}
    const std::string& name() const { return name_; }
    int rate() const { return rate_; }
    int channels() const { return channels_; }
    const std::vector<float>& samples() const { return samples_; }
    long frames() const { return channels_ > 0 ? static_cast<long>(samples_.size()) / channels_ : 0; }
    /// Length in seconds.
    double length() const { return rate_ > 0 ? static_cast<double>(frames()) / rate_ : 0; }

private:
    std::string name_;
    int rate_;
    int channels_;
    std::vector<float> samples_;
};
using ClipRef = Ref<const AudioClip>;

/// A bus with its own volume; groups nest under a parent (the master has none).
class MixerGroup : public Tracked {
public:
    MixerGroup(std::string name, MixerGroup* parent = nullptr) : name_(std::move(name)), parent_(parent) {}
    const std::string& name() const { return name_; }
    MixerGroup* parent() const { return parent_; }
    float volume = 1;
    /// Product of the volumes from this group up to the master.
    float effectiveVolume() const { return parent_ ? volume * parent_->effectiveVolume() : volume; }

private:
    std::string name_;
    MixerGroup* parent_;
};
using MixerGroupRef = Ref<MixerGroup>;

enum class Rolloff { Logarithmic, Linear };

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
};

}  // namespace rd
