#include <cmath>

#include "engine/engine.h"
#include "platform/audio.h"

namespace rd {

void AudioSource::play() {
    playing_ = true;
    paused_ = false;
    position_ = 0;
    ++playCount_;
}

void AudioSource::pause() {
    if (playing_) paused_ = true;
}

void AudioSource::unPause() { paused_ = false; }

void AudioSource::stop() {
    playing_ = false;
    paused_ = false;
    position_ = 0;
}

void AudioSource::advance(double seconds) {
    if (!isPlaying()) return;
    const double length = clip ? clip->length() : 0;
    position_ += seconds;
    if (length <= 0) {
        if (!loop) stop();
        else position_ = 0;
        return;
    }
    if (position_ >= length) {
        if (loop) position_ = std::fmod(position_, length);
        else stop();
    }
}

void AudioSource::onEnabled() {
    engine().sourceLive(*this, true);
    if (playOnEnable && !startedOnce_) {
        startedOnce_ = true;
        play();
    }
}

void AudioSource::onDisabled() {
    engine().sourceLive(*this, false);
    stop();
}

void AudioSource::describe(Fields& f) const {
    Behaviour::describe(f);
    f.add("clip", clip ? clip->name() : std::string("none"));
    f.add("playing", isPlaying());
    f.add("volume", volume);
    f.add("pitch", pitch);
    f.add("mute", mute);
    f.add("loop", loop);
}

}  // namespace rd
