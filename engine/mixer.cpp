#include "engine/mixer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>

#include "platform/fmath.h"

namespace rd {

namespace {

constexpr double kSpeedOfSound = 343.0;
/// Faster than anything in the game moves: a listener or a source that covers
/// more ground than this in a frame was put there (a cut to another view, a
/// reset), and its doppler shift holds where it was instead of jumping to the
/// clamp for a frame.
constexpr float kTeleportSpeed = 150;
/// Velocities follow the moves over about this long. What the physics moves in
/// fixed steps covers one step in one frame and two in the next, so its
/// frame-by-frame speed, and with it the doppler shift, would warble at the
/// beat of the two rates; the camera, drawn between the steps, would not.
constexpr double kVelocitySeconds = 0.1;

/// How far a smoothed velocity goes towards this frame's in `seconds`.
float velocityFollow(double seconds) {
    return static_cast<float>(1 - fmath::exp(-seconds / kVelocitySeconds));
}
constexpr float kPanWidth = 0.75f;
/// A fading voice the device has not reported silent is freed after this long
/// anyway (a paused or closed device reports nothing).
constexpr double kFadeDeadlineSeconds = 0.25;

float clamp01(float x) { return x < 0 ? 0 : (x > 1 ? 1 : x); }

/// Air dulls what comes from far away: nothing is taken out up to this
/// distance, then the low-pass's corner falls as one over the distance beyond
/// it, from 20 kHz here through about 12 kHz at 50 m and 7 kHz at 100 m to
/// 3.7 kHz at 200 m. Only the level said how far a car was; now its tone does too.
constexpr float kAirClearDistance = 25;
constexpr float kAirHalvingDistance = 40;  // this far beyond the clear distance the corner is at half
constexpr float kAirCornerNear = 20000;

float airCutoff(float distance) {
    if (!(distance > kAirClearDistance)) return 22000;  // no filter
    return kAirCornerNear / (1 + (distance - kAirClearDistance) / kAirHalvingDistance);
}

/// The two-pole low-pass's coefficients for a corner at `cutoff`.
void lowPassFor(float cutoff, int rate, float& a1, float& a2, float& a3) {
    const float fc = std::clamp(cutoff, 10.0f, 0.45f * static_cast<float>(rate));
    const float g = fmath::tan(std::numbers::pi_v<float> * fc / static_cast<float>(rate));
    const float k = std::numbers::sqrt2_v<float>;
    a1 = 1 / (1 + g * (g + k));
    a2 = g * a1;
    a3 = g * a2;
}

/// A clip the mixer can play: mono or stereo, with at least one frame.
bool playable(const AudioClip* c) {
    if (!c) return false;
    const ClipSamples& d = *c->data();
    return d.channels >= 1 && d.channels <= 2 && d.frames > 0;
}

float loudness(const VoiceParams& p) {
    float l = 0;
    for (const auto& row : p.gain)
        for (float g : row) l = std::max(l, g);
    return p.playing ? l : 0.0f;
}

}  // namespace

float rolloffGain(Rolloff law, float d, float minD, float maxD) {
    if (d <= minD) return 1;
    if (d >= maxD) return 0;
    if (law == Rolloff::Linear) return 1 - (d - minD) / (maxD - minD);
    // Inverse distance, shifted and rescaled so that it meets 0 at the maximum.
    minD = std::max(minD, 0.01f);
    const float atMax = minD / maxD;
    return (minD / d - atMax) / (1 - atMax);
}

Mixer::Mixer(int rate)
    : rate_(rate > 0 ? rate : 48000),
      device_(std::make_unique<MixerDevice>(rate_)),
      slots_(kVoiceCapacity),
      block_(2 * kBlockFrames),
      buses_(kBusCapacity) {
    bySource_.reserve(2 * kVoiceCapacity);
    retired_.reserve(2 * kVoiceCapacity);
}

void Mixer::render(Engine& engine, double seconds) {
    const int frames = update(engine, seconds);
    if (!deviceDriven_) renderBlocks(frames);
}

void Mixer::renderBlocks(int frames) {
    while (frames > 0) {
        const int n = std::min(frames, kBlockFrames);
        device_->render(block_.data(), n);
        if (sink_) sink_->write(block_.data(), n);
        frames -= n;
    }
    readReport();
}

int Mixer::update(Engine& engine, double seconds) {
    ++updates_;
    readReport();
    if (!(seconds > 0)) seconds = 0;
    const double want = seconds * rate_ + frameCarry_;
    const int frames = static_cast<int>(std::floor(want));
    frameCarry_ = want - frames;
    const int rampFrames = std::max(1, frames);

    velocityFollow_ = velocityFollow(seconds);
    const AudioListener* listener = engine.sceneListener();
    if (listener) {
        const Vec3 p = listener->position();
        const bool same = hasListener_ && listenerId_ == listener;
        const Vec3 moved =
            same && seconds > 0 ? (p - listenerPos_) * static_cast<float>(1 / seconds) : Vec3{};
        listenerJumped_ = same && (listener->jumps() != listenerJumps_ || moved.length() > kTeleportSpeed);
        if (!same) listenerVel_ = {};
        else if (!listenerJumped_) listenerVel_ = listenerVel_ + (moved - listenerVel_) * velocityFollow_;
        listenerJumps_ = listener->jumps();
        listenerPos_ = p;
        listenerRight_ = listener->object().transform().right();
    }
    hasListener_ = listener != nullptr;
    listenerId_ = listener;

    const float masterVolume = engine.assets().master().volume;
    for (AudioSource* s : engine.liveSources()) {
        const AudioClip* clip = s->clip.get();
        const bool wantPlay = s->isPlaying() && playable(clip);
        int i = findSlot(s);
        if (i < 0) {
            // Only what is heard needs a voice.
            if (!wantPlay) continue;
            Slot probe;
            probe.params.playing = true;
            place(probe, *s, *clip->data(), masterVolume, seconds);
            // A silent source needs no voice until it is heard; then it joins at its own position.
            const float level = loudness(probe.params);
            if (level <= 0) continue;
            i = allocate(level);
            if (i < 0) continue;
            highWater_ = std::max(highWater_, i + 1);
            Slot& slot = slots_[static_cast<std::size_t>(i)];
            slot.source = Ref<AudioSource>(s);
            slot.sourceAddress = s;
            bySource_[s] = i;
            s->outputSlot = i;
            s->outputOwner = this;
            // A source just started starts at its level (or over its fade-in); one
            // that comes in mid-way rises over the frame.
            startSound(slot, *s, s->time() > 0 ? rampFrames : fadeInFrames(*s));
        } else {
            Slot& was = slots_[static_cast<std::size_t>(i)];
            const bool clipChanged = clip != was.clipAddress;
            const bool restarted = s->playCount() != was.playCount;
            if (clipChanged || restarted) {
                // What a restart or a new clip cuts off fades out on a voice of its own.
                leaveTail(i);
                Slot& slot = slots_[static_cast<std::size_t>(i)];
                if (!playable(clip)) {
                    release(i);
                    continue;
                }
                // A restart starts at its level (or over its fade-in); a new clip
                // without one joins mid-way through and rises over the frame.
                startSound(slot, *s, restarted ? fadeInFrames(*s) : rampFrames);
            }
        }
        Slot& slot = slots_[static_cast<std::size_t>(i)];
        slot.seen = updates_;
        slot.params.loop = s->loop;
        slot.params.playing = wantPlay;
        if (wantPlay) {
            slot.fading = false;
            place(slot, *s, *slot.samples, masterVolume, seconds);
        } else {
            slot.placed = false;
            // A paused source keeps its voice and its place; a stopped one lets go once silent.
            if (!s->isPaused() && !slot.fading) startFading(slot);
        }
    }
    // Sources that went away fade out from where they were.
    for (int i = 0; i < highWater_; ++i) {
        Slot& slot = slots_[static_cast<std::size_t>(i)];
        if (!slot.used || !slot.sourceAddress || slot.seen == updates_) continue;
        bySource_.erase(slot.sourceAddress);
        slot.sourceAddress = nullptr;
        slot.source = {};
        if (!slot.fading) startFading(slot);
    }
    releaseBuses();
    if (deviceIdle_) {
        // Nothing fades while the device is stopped.
        for (int i = 0; i < highWater_; ++i)
            if (slots_[static_cast<std::size_t>(i)].fading) release(i);
    }
    publish(frames);
    if (deviceIdle_) std::erase_if(retired_, [this](const auto& held) { return held.first <= published_; });
    return frames;
}

void Mixer::readReport() {
    auto& reports = device_->reports();
    if (!reports.acquire()) return;
    const MixReport& r = reports.front();
    deviceSnapshot_ = r.snapshot;
    peak_ = r.peak;
    sounding_ = r.sounding;
    framesRendered_ = r.framesRendered;
    underruns_ = r.underruns;
    for (int i = 0; i < highWater_; ++i) {
        Slot& slot = slots_[static_cast<std::size_t>(i)];
        if (!slot.used) continue;
        if (i < r.count) {
            slot.heardSerial = r.voices[i].serial;
            slot.heardActive = r.voices[i].active;
            slot.heardPosition = r.voices[i].position;
        } else {
            slot.heardSerial = 0;
            slot.heardActive = false;
        }
        // A fading voice goes once the device has seen it fade and fallen silent.
        const bool silent = slot.heardSerial != slot.params.serial || !slot.heardActive;
        if (slot.fading && ((deviceSnapshot_ >= slot.fadeSnapshot && silent) || requested_ >= slot.deadline))
            release(i);
    }
    // Samples no snapshot the device may still read names.
    std::erase_if(retired_, [this](const auto& held) { return held.first <= deviceSnapshot_; });
}

int Mixer::findSlot(const AudioSource* s) {
    // No hashing for a source this mixer put in a slot last: bySource_ names a
    // slot for it exactly when that slot still has its address (only the slot
    // bySource_ names has it, and every entry this mixer makes sets the hint).
    if (s->outputOwner == this) {
        const int hint = s->outputSlot;
        if (hint < 0 || hint >= highWater_) return -1;
        const Slot& slot = slots_[static_cast<std::size_t>(hint)];
        if (slot.sourceAddress != s) return -1;
        if (slot.source.get() == s) return hint;
    }
    auto it = bySource_.find(s);
    if (it == bySource_.end()) return -1;
    Slot& slot = slots_[static_cast<std::size_t>(it->second)];
    if (slot.source.get() == s) return it->second;
    // A new source where a destroyed one used to be: the old voice fades on its own.
    slot.sourceAddress = nullptr;
    slot.source = {};
    if (!slot.fading) startFading(slot);
    bySource_.erase(it);
    return -1;
}

int Mixer::fadeInFrames(const AudioSource& s) const {
    return s.fadeInSeconds > 0
               ? static_cast<int>(std::lround(std::min(s.fadeInSeconds, 1.0f) * static_cast<float>(rate_)))
               : 0;
}

int Mixer::allocate(float wanted) {
    for (int i = 0; i < highWater_; ++i)
        if (!slots_[static_cast<std::size_t>(i)].used) return i;
    if (highWater_ < kVoiceCapacity) return highWater_++;
    // Full: the quietest voice goes, fading ones first; a newcomer quieter than all is refused.
    int quietest = -1;
    float level = wanted;
    for (int i = 0; i < highWater_; ++i) {
        const Slot& slot = slots_[static_cast<std::size_t>(i)];
        const float l = slot.fading ? -1.0f : loudness(slot.params);
        if (l < level) {
            level = l;
            quietest = i;
        }
    }
    // Only a voice that was heard counts as dropped: a silent or fading one goes unnoticed.
    if (level > 0 || quietest < 0) ++dropped_;
    if (quietest < 0) return -1;
    if (const AudioSource* address = slots_[static_cast<std::size_t>(quietest)].sourceAddress)
        bySource_.erase(address);
    release(quietest);
    return quietest;
}

void Mixer::startSound(Slot& slot, AudioSource& s, int fadeInFrames) {
    const AudioClip* clip = s.clip.get();
    if (slot.samples) retired_.emplace_back(published_ + 1, std::move(slot.samples));
    if (!slot.used) ++used_;
    slot.used = true;
    slot.fading = false;
    slot.samples = clip->data();
    slot.clipAddress = clip;
    slot.playCount = s.playCount();
    VoiceParams& p = slot.params;
    p.serial = nextSerial_++;
    if (nextSerial_ == 0) nextSerial_ = 1;
    p.clip = slot.samples.get();
    double start = s.time() * clip->rate();
    if (!s.loop && start > static_cast<double>(clip->frames())) start = static_cast<double>(clip->frames());
    p.startFrame = start;
    p.fadeInFrames = fadeInFrames;
    p.inheritFrom = -1;
    p.inheritSerial = 0;
}

void Mixer::leaveTail(int index) {
    const Slot& was = slots_[static_cast<std::size_t>(index)];
    // Nothing to carry on when the device has already let the sound go.
    const bool maybeHeard = was.params.playing || (was.heardSerial == was.params.serial && was.heardActive);
    if (!was.samples || !maybeHeard) return;
    int t = -1;
    for (int i = 0; i < highWater_ && t < 0; ++i)
        if (!slots_[static_cast<std::size_t>(i)].used) t = i;
    if (t < 0 && highWater_ < kVoiceCapacity) t = highWater_++;
    if (t < 0) return;  // full: the cut-off sound stops without its fade
    Slot& tail = slots_[static_cast<std::size_t>(t)];
    const Slot& from = slots_[static_cast<std::size_t>(index)];
    tail = Slot{};
    tail.used = true;
    tail.samples = from.samples;
    tail.clipAddress = from.clipAddress;
    tail.params = from.params;
    tail.params.serial = nextSerial_++;
    if (nextSerial_ == 0) nextSerial_ = 1;
    tail.params.inheritFrom = index;
    tail.params.inheritSerial = from.params.serial;
    ++used_;
    startFading(tail);
}

void Mixer::startFading(Slot& slot) {
    slot.fading = true;
    slot.params.playing = false;
    slot.fadeSnapshot = published_ + 1;
    slot.deadline = requested_ + static_cast<long long>(kFadeDeadlineSeconds * rate_);
}

void Mixer::release(int index) {
    Slot& slot = slots_[static_cast<std::size_t>(index)];
    if (!slot.used) return;
    if (slot.sourceAddress) bySource_.erase(slot.sourceAddress);
    if (slot.samples) retired_.emplace_back(published_ + 1, std::move(slot.samples));
    slot = Slot{};
    --used_;
    while (highWater_ > 0 && !slots_[static_cast<std::size_t>(highWater_ - 1)].used) --highWater_;
}

double Mixer::heardTime(const AudioSource& source) const {
    auto it = bySource_.find(&source);
    if (it == bySource_.end()) return -1;
    const Slot& slot = slots_[static_cast<std::size_t>(it->second)];
    if (slot.heardSerial != slot.params.serial || !slot.samples) return -1;
    return slot.heardPosition / slot.samples->rate;
}

void Mixer::place(Slot& slot, const AudioSource& s, const ClipSamples& samples, float masterVolume,
                  double seconds) {
    VoiceParams& v = slot.params;
    const float gainIn = std::isfinite(s.volume) ? std::max(0.0f, s.volume) : 0.0f;
    const float volume =
        s.mute ? 0.0f : gainIn * (s.outputGroup ? s.outputGroup->effectiveVolume() : masterVolume);
    const float blend = std::isfinite(s.spatialBlend) ? clamp01(s.spatialBlend) : 0.0f;

    const Vec3 p = s.object().worldPosition();
    const Vec3 moved =
        slot.placed && seconds > 0 ? (p - slot.lastPos) * static_cast<float>(1 / seconds) : Vec3{};
    const bool jumped = listenerJumped_ || moved.length() > kTeleportSpeed;
    // A sound that starts where nothing was heard a frame ago moves as the
    // listener does until its own motion is known: what starts on the car the
    // camera follows (another recording, a pop) is then heard at its pitch from
    // its first frame instead of gliding out of a doppler shift.
    if (!slot.placed) slot.velocity = listenerVel_;
    else if (!jumped) slot.velocity = slot.velocity + (moved - slot.velocity) * velocityFollow_;
    slot.lastPos = p;
    slot.placed = true;

    float att = 0, panL = 1, panR = 1;
    double doppler = 1;
    float air = 22000;
    if (blend > 0 && hasListener_) {
        const Vec3 rel = p - listenerPos_;
        const float d = rel.length();
        // (What is partly heard as if it were at the listener is dulled as if that much nearer.)
        air = airCutoff(blend * d);
        att = rolloffGain(s.rolloff, d, std::max(0.0f, s.minDistance), s.maxDistance);
        if (d > 1e-4f) {
            const Vec3 u = rel * (1 / d);
            const float pan = std::clamp(dot(u, listenerRight_), -1.0f, 1.0f) * kPanWidth;
            const float theta = (pan + 1) * std::numbers::pi_v<float> / 4;
            panL = std::numbers::sqrt2_v<float> * fmath::cos(theta);
            panR = std::numbers::sqrt2_v<float> * fmath::sin(theta);
            const double k = static_cast<double>(dopplerFactor_) * std::max(0.0f, s.dopplerLevel);
            if (k > 0) {
                // Positive: the source moves away / the listener moves towards it.
                const double away = k * dot(slot.velocity, u);
                const double towards = k * dot(listenerVel_, u);
                const double ratio =
                    (kSpeedOfSound + towards) / std::max(0.1 * kSpeedOfSound, kSpeedOfSound + away);
                doppler = jumped ? slot.doppler : 1 + blend * (std::clamp(ratio, 0.5, 2.0) - 1);
            }
        }
    }
    slot.doppler = doppler;
    // On a live bus a mono sound goes in at its volume; the bus places it.
    AudioBus* bus = samples.channels == 1 ? s.bus.get() : nullptr;
    v.bus = bus && bus->isActiveAndEnabled() ? busFor(*bus) : -1;
    if (v.bus >= 0) {
        v.gain[0][0] = std::isfinite(volume) ? volume : 0.0f;
        v.gain[0][1] = v.gain[1][0] = v.gain[1][1] = 0;
        air = 22000;
    }
    const float flat = 1 - blend;
    const float placedL = blend * att * panL, placedR = blend * att * panR;
    if (v.bus >= 0) {
        // In at its volume alone (above).
    } else if (samples.channels == 1) {
        v.gain[0][0] = volume * (flat + placedL);
        v.gain[1][0] = volume * (flat + placedR);
        v.gain[0][1] = v.gain[1][1] = 0;
    } else {
        // A placed stereo clip is heard as its mono sum, panned.
        v.gain[0][0] = volume * (flat + 0.5f * placedL);
        v.gain[0][1] = volume * 0.5f * placedL;
        v.gain[1][0] = volume * 0.5f * placedR;
        v.gain[1][1] = volume * (flat + 0.5f * placedR);
    }
    // A position or a setting that is not a number silences this voice, never the mix.
    for (auto& row : v.gain)
        for (float& g : row)
            if (!std::isfinite(g)) g = 0;
    const double rateRatio = static_cast<double>(samples.rate) / rate_;
    const double step = rateRatio * std::max(0.0f, s.pitch) * doppler;
    v.step = std::isfinite(step) ? std::clamp(step, 0.0, kMaxPitchStep) : 0.0;

    // The source's own low-pass and the air's are one filter: the lower corner.
    const float cutoff = std::isnan(s.lowPassCutoff) ? s.lowPassCutoff : std::min(s.lowPassCutoff, air);
    v.filter = cutoff < 20000;
    // The coefficients follow the cut-off alone: worked out again only when it moves.
    if (v.filter && std::bit_cast<std::uint32_t>(cutoff) != std::bit_cast<std::uint32_t>(slot.filterCutoff)) {
        lowPassFor(cutoff, rate_, v.a1, v.a2, v.a3);
        slot.filterCutoff = cutoff;
    }
}

int Mixer::busFor(AudioBus& bus) {
    int free = -1;
    for (int i = 0; i < busHighWater_; ++i) {
        BusSlot& slot = buses_[static_cast<std::size_t>(i)];
        if (!slot.used) {
            if (free < 0) free = i;
            continue;
        }
        if (slot.address != &bus) continue;
        if (slot.bus.get() != &bus) {
            // A new bus where a destroyed one used to be: a slot of its own, from rest.
            slot.address = nullptr;
            continue;
        }
        if (slot.seen != updates_) placeBus(slot, bus);
        return i;
    }
    if (free < 0 && busHighWater_ < kBusCapacity) free = busHighWater_++;
    if (free < 0) return -1;  // full: heard on its own
    BusSlot& slot = buses_[static_cast<std::size_t>(free)];
    slot = BusSlot{};
    slot.used = true;
    slot.bus = Ref<AudioBus>(&bus);
    slot.address = &bus;
    slot.params.serial = nextBusSerial_++;
    if (nextBusSerial_ == 0) nextBusSerial_ = 1;
    placeBus(slot, bus);
    return free;
}

void Mixer::placeBus(BusSlot& slot, const AudioBus& bus) {
    slot.seen = updates_;
    BusParams& p = slot.params;
    const float volume = std::isfinite(bus.volume) ? std::max(0.0f, bus.volume) : 0.0f;
    const float blend = std::isfinite(bus.spatialBlend) ? clamp01(bus.spatialBlend) : 0.0f;
    float att = 0, panL = 1, panR = 1, air = 22000;
    if (blend > 0 && hasListener_) {
        const Vec3 rel = bus.object().worldPosition() - listenerPos_;
        const float d = rel.length();
        air = airCutoff(blend * d);
        att = rolloffGain(bus.rolloff, d, std::max(0.0f, bus.minDistance), bus.maxDistance);
        if (d > 1e-4f) {
            const float pan = std::clamp(dot(rel * (1 / d), listenerRight_), -1.0f, 1.0f) * kPanWidth;
            const float theta = (pan + 1) * std::numbers::pi_v<float> / 4;
            panL = std::numbers::sqrt2_v<float> * fmath::cos(theta);
            panR = std::numbers::sqrt2_v<float> * fmath::sin(theta);
        }
    }
    p.gain[0] = volume * ((1 - blend) + blend * att * panL);
    p.gain[1] = volume * ((1 - blend) + blend * att * panR);
    for (float& g : p.gain)
        if (!std::isfinite(g)) g = 0;
    const float cutoff = std::isnan(bus.lowPassCutoff) ? air : std::min(bus.lowPassCutoff, air);
    p.filter = cutoff < 20000;
    if (p.filter && std::bit_cast<std::uint32_t>(cutoff) != std::bit_cast<std::uint32_t>(slot.filterCutoff)) {
        lowPassFor(cutoff, rate_, p.la1, p.la2, p.la3);
        slot.filterCutoff = cutoff;
    }
    // The resonators' coefficients follow the formants alone.
    const auto same = [](const Formant& a, const Formant& b) {
        return a.hz == b.hz && a.q == b.q && a.gain == b.gain;
    };
    if (slot.formants.size() != bus.formants.size() ||
        !std::equal(slot.formants.begin(), slot.formants.end(), bus.formants.begin(), same)) {
        slot.formants = bus.formants;
        p.formants = std::min(static_cast<int>(bus.formants.size()), kBusFormants);
        const float rate = static_cast<float>(rate_);
        for (int k = 0; k < kBusFormants; ++k) {
            p.b0[k] = p.a1[k] = p.a2[k] = 0;
            if (k >= p.formants) continue;
            const Formant& f = bus.formants[static_cast<std::size_t>(k)];
            const float hz = std::clamp(std::isfinite(f.hz) ? f.hz : 1000.0f, 10.0f, 0.45f * rate);
            const float q = std::isfinite(f.q) ? std::clamp(f.q, 0.1f, 100.0f) : 1.0f;
            const float w = 2 * std::numbers::pi_v<float> * hz / rate;
            const float alpha = fmath::sin(w) / (2 * q);
            p.b0[k] = (std::isfinite(f.gain) ? f.gain : 0.0f) * alpha / (1 + alpha);
            p.a1[k] = -2 * fmath::cos(w) / (1 + alpha);
            p.a2[k] = (1 - alpha) / (1 + alpha);
        }
    }
}

void Mixer::releaseBuses() {
    // A bus no source took this update goes once no voice (one fading out) is added into it.
    for (int i = 0; i < busHighWater_; ++i) {
        BusSlot& b = buses_[static_cast<std::size_t>(i)];
        if (!b.used || b.seen == updates_) continue;
        bool held = false;
        for (int k = 0; k < highWater_ && !held; ++k) {
            const Slot& slot = slots_[static_cast<std::size_t>(k)];
            held = slot.used && slot.params.bus == i;
        }
        if (!held) b = BusSlot{};
    }
    while (busHighWater_ > 0 && !buses_[static_cast<std::size_t>(busHighWater_ - 1)].used) --busHighWater_;
}

void Mixer::publish(int frames) {
    requested_ += frames;
    MixSnapshot& snap = device_->snapshots().back();
    snap.serial = ++published_;
    snap.rampFrames = std::max(1, frames);
    snap.endFrame = requested_;
    snap.count = highWater_;
    for (int i = 0; i < highWater_; ++i) {
        const Slot& slot = slots_[static_cast<std::size_t>(i)];
        snap.voices[i] = slot.used ? slot.params : VoiceParams{};
    }
    snap.busCount = busHighWater_;
    for (int i = 0; i < busHighWater_; ++i) {
        const BusSlot& b = buses_[static_cast<std::size_t>(i)];
        snap.buses[i] = b.used ? b.params : BusParams{};
    }
    device_->snapshots().publish();
}

}  // namespace rd
