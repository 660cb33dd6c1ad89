/*
 * Stores clips as 16-bit integers with one scale per clip, and keeps the playback state of the
 * sources that play them. A clip packs its floats through makeClipSamples and unpacks them on
 * request. A source makes no sound here: it only tracks its position and its playing and paused
 * flags, and advance moves the position by the seconds it is handed. Enabling a source registers
 * it with the engine; disabling it takes it off the list and stops it.
 */
#include "platform/audio.h"

#include <algorithm>
#include <cmath>

#include "engine/engine.h"

namespace rd {

namespace {

/// std::lround for |x| <= 32767, without the library call: the truncation and
/// what it cut off are both exact at this size, so the half-way test is too.
inline int roundHalfAway(float x) {
    // The cast truncates towards zero, so the rest has the sign of x: -2.5 splits into -2 and -0.5
    // and gives -3.
    const int whole = static_cast<int>(x);
    const float rest = x - static_cast<float>(whole);
    return whole + (rest >= 0.5f ? 1 : 0) - (rest <= -0.5f ? 1 : 0);
}

}  // namespace

std::shared_ptr<const ClipSamples> makeClipSamples(int rate, int channels,
                                                   const std::vector<float>& samples) {
    auto d = std::make_shared<ClipSamples>();
    d->rate = rate;
    d->channels = channels;
    d->frames = channels > 0 ? static_cast<long>(samples.size()) / channels : 0;
    float peak = 0;
    for (float x : samples)
        if (std::isfinite(x)) peak = std::max(peak, std::fabs(x));
    // Full scale is the power of two just above the clip's own peak: quiet clips
    // keep their resolution, and halves, quarters... of it are stored exactly.
    int exponent = 0;
    // frexp writes the peak as a fraction in [0.5, 1) times 2^exponent. A peak of 0.3 gives
    // exponent -1 and scale 2^-16, so 0.3 is stored as 19661.
    std::frexp(peak > 0 ? peak : 1.0f, &exponent);
    d->scale = std::ldexp(1.0f, exponent - 15);
    d->data.resize(samples.size());
    const float toInt = 1 / d->scale;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const float x = std::isfinite(samples[i]) ? samples[i] * toInt : 0.0f;
        // The clamp matters for a peak just under full scale, which would otherwise round to 32768
        // and not fit.
        d->data[i] = static_cast<std::int16_t>(roundHalfAway(std::clamp(x, -32767.0f, 32767.0f)));
    }
    return d;
}

AudioClip::AudioClip(std::string name, int rate, int channels, const std::vector<float>& samples)
    : name_(std::move(name)), data_(makeClipSamples(rate, channels, samples)) {}

AudioClip::AudioClip(std::string name, Making making) : name_(std::move(name)), making_(std::move(making)) {}

std::vector<float> AudioClip::samples() const {
    const ClipSamples& d = *data();
    std::vector<float> out(d.data.size());
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<float>(d.data[i]) * d.scale;
    return out;
}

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
    // AudioClip::length(), its samples read once.
    double length = 0;
    if (const AudioClip* c = clip.get()) {
        const ClipSamples& d = *c->data();
        length = d.rate > 0 ? static_cast<double>(d.frames) / d.rate : 0;
    }
    position_ += seconds;
    if (length <= 0) {
        if (!loop) stop();
        else position_ = 0;
        return;
    }
    // With a length of 2, position 1.9 plus 0.25 is 2.15: a loop goes on at 0.15, so the overshoot
    // is kept.
    if (position_ >= length) {
        if (loop) position_ = std::fmod(position_, length);
        else stop();
    }
}

void AudioSource::onEnabled() {
    engine().sourceLive(*this, true);
    // Only the first enabling plays by itself; a source that was disabled and enabled again stays
    // stopped until play().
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
