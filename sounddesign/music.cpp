// The playlist: three short tracks from a tiny sequencer. Soft pads, a plucked
// arpeggio with a ping-pong echo, a round bass and light drums, each track in
// its own key and tempo.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <vector>

#include "platform/fmath.h"
#include "sounddesign/clips.h"
#include "sounddesign/dsp.h"

namespace rd::synth {

namespace {

// Builds each playlist track by placing notes, given as start times in seconds, into buffers that
// are filtered and interleaved at the end. The track functions turn chord tables into calls to the
// instrument functions, and each of those hands a per-sample voice to Mixdown::note(), which
// renders it or reuses an earlier rendering and adds it to the left, right and echo-send buffers.
// finish() comes after the last note, because it reads the whole send, and music() then normalises
// the result. Mixers, noise and filters are local to a call; the wavetables are shared between
// calls.
constexpr int kMusicRate = 32000;

float midiHz(int note) { return 440.0f * fmath::pow(2.0f, static_cast<float>(note - 69) / 12.0f); }

// The table is held by reference and never destroyed, so it stays readable for any thread still
// rendering while the program exits.
const Wavetable& sawTable() {
    static const Wavetable& t = *new Wavetable(12, [](int h) { return 1.0f / static_cast<float>(h); });
    return t;
}
// Odd harmonics only, at 1/h: h = 3 gives 1/3, h = 4 gives 0.
const Wavetable& squareTable() {
    static const Wavetable& t =
        *new Wavetable(9, [](int h) { return h % 2 ? 1.0f / static_cast<float>(h) : 0.0f; });
    return t;
}
const Wavetable& roundTable() {
    static const Wavetable& t =
        *new Wavetable(3, [](int h) { return h == 1 ? 1.0f : (h == 2 ? 0.25f : 0.08f); });
    return t;
}

class Mixdown {
public:
    explicit Mixdown(double seconds)
        : right_(static_cast<std::size_t>(seconds * kMusicRate)), echo_(right_.size()) {
        left_.reserve(2 * right_.size());  // room for the interleaved track, untouched until then
        left_.resize(right_.size());
    }
    std::size_t size() const { return left_.size(); }

    /// One note at `level`: `voice(t)` is its sample t seconds in, at unit level.
    /// Notes alike (same `key` and length) are rendered once and reused.
    template <class Voice>
    void note(std::uint64_t key, double start, double length, float level, float pan, float echoSend,
              Voice&& voice) {
        const auto n = static_cast<std::size_t>(length * kMusicRate);
        auto [it, fresh] = cache_.try_emplace(key * 1000003u + n);
        if (fresh) {
            it->second.resize(n);
            for (std::size_t i = 0; i < n; ++i) it->second[i] = voice(static_cast<float>(i) / kMusicRate);
        }
        const std::vector<float>& v = it->second;
        add(start, n, level, pan, echoSend, [&v](std::size_t i) { return v[i]; });
    }

    /// A note rendered straight into the mix, for a long voice that is the
    /// same every time it is rendered (one drawing on no shared noise): a
    /// pad's seconds are too long to keep for the next chord that repeats it.
    template <class Voice>
    void longNote(double start, double length, float level, float pan, float echoSend, Voice&& voice) {
        const auto n = static_cast<std::size_t>(length * kMusicRate);
        add(start, n, level, pan, echoSend,
            [&voice](std::size_t i) { return voice(static_cast<float>(i) / kMusicRate); });
    }

    /// Ping-pong echo of the send, then interleaved stereo. The echo looks
    /// back one delay, so it runs on rings of one delay's length rather than on
    /// whole-track buffers; the notes' cache goes first, and the send once the
    /// echo is in the two sides. The sides are then interleaved in the left
    /// one's own room, which was kept for it untouched: a track's scratch is
    /// at most its three buses.
    std::vector<float> finish(double delaySeconds) {
        cache_.clear();
        const std::size_t d = std::max<std::size_t>(1, static_cast<std::size_t>(delaySeconds * kMusicRate));
        // Each ring holds the last delay's l and r; a slot not yet written is
        // the silence before the track.
        std::vector<float> ringL(d), ringR(d);
        OnePole darkL(3500, kMusicRate), darkR(3500, kMusicRate);
        const std::size_t n = left_.size();
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t slot = i % d;
            const float lBack = ringL[slot], rBack = ringR[slot];
            const float inL = echo_[i] + (i >= d ? 0.45f * rBack : 0.0f);
            const float inR = i >= d ? 0.45f * lBack : 0.0f;
            ringL[slot] = inL;
            ringR[slot] = inR;
            left_[i] = left_[i] + 0.5f * darkL(i >= d ? lBack : 0.0f);
            right_[i] = right_[i] + 0.5f * darkR(i >= d ? rBack : 0.0f);
        }
        std::vector<float>().swap(echo_);
        // From the last frame back, each frame's pair lands where frames
        // already moved were.
        left_.resize(2 * n);
        for (std::size_t i = n; i-- > 0;) {
            const float l = left_[i];
            left_[2 * i + 1] = right_[i];
            left_[2 * i] = l;
        }
        std::vector<float>().swap(right_);
        return std::move(left_);
    }

private:
    /// Adds a note's samples, `sample(i)` for i in [0, n), from `start`.
    template <class Sample>
    void add(double start, std::size_t n, float level, float pan, float echoSend, Sample&& sample) {
        const auto a = static_cast<std::size_t>(start * kMusicRate);
        const float gl = level * fmath::cos((pan + 1) * kPi / 4),
                    gr = level * fmath::sin((pan + 1) * kPi / 4);
        const float send = level * echoSend;
        for (std::size_t i = 0; i < n && a + i < left_.size(); ++i) {
            const float v = sample(i);
            left_[a + i] += gl * v;
            right_[a + i] += gr * v;
            echo_[a + i] += send * v;
        }
    }

    std::vector<float> left_, right_, echo_;
    std::map<std::uint64_t, std::vector<float>> cache_;
};

/// exp(-t / tau), one sample at a time.
class Decay {
public:
    explicit Decay(float tau) : k_(fmath::exp(-1.0f / (tau * kMusicRate))) {}
    float operator()() {
        const float v = v_;
        v_ *= k_;
        return v;
    }

private:
    float k_, v_ = 1;
};

// The attack is tested first, so length should be at least attack + release, or the level jumps
// where they meet. Past the end it stays at 0.
float envelope(float t, float length, float attack, float release) {
    if (t < attack) return t / attack;
    if (t > length - release) return std::fmax(0.0f, (length - t) / release);
    return 1;
}

void pad(Mixdown& m, int note, double start, double length, float level, float pan) {
    const float hz = midiHz(note);
    const auto& saw = sawTable();
    OnePole tone(1100, kMusicRate);
    const float detune = fmath::pow(2.0f, 7.0f / 1200.0f);
    m.longNote(start, length + 0.6, level, pan, 0.0f, [&, hz](float t) {
        const float y = saw(static_cast<double>(hz * t)) + saw(static_cast<double>(hz * detune * t) + 0.37);
        return 0.5f * envelope(t, static_cast<float>(length) + 0.6f, 0.35f, 0.6f) * tone(y);
    });
}

void pluck(Mixdown& m, int note, double start, float level, float pan) {
    const float hz = midiHz(note);
    const auto& sq = squareTable();
    OnePole tone(2600, kMusicRate);
    Decay decay(0.16f);
    m.note(200 + static_cast<std::uint64_t>(note), start, 0.5, level, pan, 0.35f, [&, hz](float t) {
        // The 3 ms ramp starts the note from zero, which avoids a click.
        const float env = std::fmin(1.0f, t / 0.003f) * decay();
        return env * tone(sq(static_cast<double>(hz * t)));
    });
}

void bass(Mixdown& m, int note, double start, double length, float level) {
    const float hz = midiHz(note);
    const auto& round = roundTable();
    Decay decay(0.5f);
    m.note(300 + static_cast<std::uint64_t>(note), start, length, level, 0, 0.0f, [&, hz](float t) {
        const float env =
            std::fmin(1.0f, t / 0.006f) * decay() * envelope(t, static_cast<float>(length), 0.001f, 0.03f);
        // The envelope multiplies after the saturation, so the drive, and with it the tone, stays
        // the same as the note fades.
        return env * saturate(1.6f * round(static_cast<double>(hz * t)));
    });
}

void kick(Mixdown& m, double start, float level) {
    Decay body(0.12f), sweep(0.03f);
    const auto& sine = sineTable();
    double phase = 0;
    m.note(400, start, 0.35, level, 0, 0.0f, [&](float) {
        // The pitch falls from 120 Hz to 45 Hz in a few tens of milliseconds.
        phase += (45 + 75 * sweep()) / kMusicRate;
        return body() * sine(phase);
    });
}

// Noise is drawn only when the snare is first rendered; later hits repeat the same samples. Snare
// and hats share r, so the order of their first hits in a track decides what each sounds like.
void snare(Mixdown& m, double start, float level, Noise& r) {
    Biquad band = Biquad::bandPass(1900, 0.7f, kMusicRate);
    Decay rattle(0.05f), body(0.03f);
    const auto& sine = sineTable();
    m.note(500, start, 0.2, level, 0.1f, 0.1f,
           [&](float t) { return (0.7f * band(r.next()) * rattle() + 0.4f * sine(185.0 * t) * body()); });
}

void hat(Mixdown& m, double start, float level, bool open, float pan, Noise& r) {
    Biquad high = Biquad::highPass(7000, 0.7f, kMusicRate);
    Decay decay(open ? 0.09f : 0.025f);
    m.note(open ? 601 : 600, start, open ? 0.3 : 0.08, level, pan, 0.0f,
           [&](float) { return high(r.next()) * decay(); });
}

struct Chord {
    int root;                  // midi note of the bass root
    std::array<int, 4> tones;  // pad voicing, midi
};

std::vector<float> driveTrack() {
    // A minor, 112 BPM: Am F C G, two bars each.
    const double beat = 60.0 / 112;
    const std::vector<Chord> chords = {
        {45, {57, 60, 64, 69}}, {41, {57, 60, 65, 69}}, {48, {55, 60, 64, 67}}, {43, {55, 59, 62, 67}}};
    // Four chords of 8 beats are 17.1 s; the 2 s more hold the last pads' release and the echoes.
    Mixdown m(chords.size() * 8 * beat + 2.0);
    Noise r(11);
    for (std::size_t c = 0; c < chords.size(); ++c) {
        const double bar0 = static_cast<double>(c) * 8 * beat;
        const Chord& ch = chords[c];
        for (int k = 0; k < 4; ++k)
            pad(m, ch.tones[static_cast<std::size_t>(k)], bar0, 8 * beat, 0.12f, -0.5f + 0.33f * k);
        for (int s = 0; s < 32; ++s) {  // sixteenths over the chord, two octaves of it
            static const int order[8] = {0, 1, 2, 3, 2, 1, 3, 2};
            // Eight steps as voiced, then eight an octave up: over the first chord 57 60 64 69 64
            // 60 69 64, then 69 72 76 and so on.
            const int tone = ch.tones[static_cast<std::size_t>(order[s % 8])] + (s % 16 >= 8 ? 12 : 0);
            pluck(m, tone, bar0 + s * beat / 4, 0.16f, s % 2 ? 0.4f : -0.4f);
        }
        for (int e = 0; e < 16; ++e)
            bass(m, ch.root + (e % 4 == 3 ? 12 : 0), bar0 + e * beat / 2, beat / 2, 0.3f);
        for (int b = 0; b < 8; ++b) {
            const double at = bar0 + b * beat;
            if (b % 2 == 0) kick(m, at, 0.55f);
            else snare(m, at, 0.3f, r);
            hat(m, at + beat / 2, 0.12f, false, 0.3f, r);
            hat(m, at, 0.08f, false, 0.3f, r);
        }
    }
    // Three quarters of a beat is three sixteenths, so the echoes land on later steps of the
    // arpeggio.
    return m.finish(beat * 0.75);
}

std::vector<float> pitTrack() {
    // D major, 124 BPM, four on the floor: D Bm G A, a bar each, twice.
    const double beat = 60.0 / 124;
    const std::vector<Chord> chords = {
        {50, {62, 66, 69, 74}}, {47, {62, 66, 71, 74}}, {43, {62, 67, 71, 74}}, {45, {61, 64, 69, 73}}};
    static const int melody[16] = {74, 76, 78, 76, 74, 71, 69, 71, 74, 78, 81, 78, 76, 73, 69, 73};
    Mixdown m(8 * 4 * beat + 2.0);
    Noise r(23);
    for (int bar = 0; bar < 8; ++bar) {
        const Chord& ch = chords[static_cast<std::size_t>(bar % 4)];
        const double bar0 = bar * 4 * beat;
        for (int k = 0; k < 4; ++k)
            pad(m, ch.tones[static_cast<std::size_t>(k)] - 12, bar0, 4 * beat, 0.1f, -0.6f + 0.4f * k);
        for (int b = 0; b < 4; ++b) {
            const double at = bar0 + b * beat;
            kick(m, at, 0.55f);
            if (b % 2) snare(m, at, 0.28f, r);
            hat(m, at + beat / 2, 0.1f, true, -0.3f, r);
            bass(m, ch.root, at + beat / 2, beat / 2, 0.3f);
        }
        if (bar >= 2)
            for (int q = 0; q < 2; ++q) {
                // Even bars play the first half of the melody, odd bars the second: bar 2 starts
                // at 0 and 4, bar 3 at 8 and 12, so idx + s never passes 15.
                const int idx = ((bar - 2) % 2) * 8 + q * 4;
                for (int s = 0; s < 4; ++s)
                    pluck(m, melody[idx + s], bar0 + (q * 2 + s * 0.5) * beat, 0.2f, 0.2f);
            }
    }
    return m.finish(beat * 0.5);
}

std::vector<float> nightTrack() {
    // E minor, 90 BPM, half-time: Em C G D, a bar and a half each.
    const double beat = 60.0 / 90;
    const std::vector<Chord> chords = {
        {40, {55, 59, 64, 67}}, {36, {55, 60, 64, 67}}, {43, {55, 59, 62, 67}}, {38, {54, 57, 62, 66}}};
    Mixdown m(chords.size() * 6 * beat + 2.5);
    Noise r(37);
    for (std::size_t c = 0; c < chords.size(); ++c) {
        const double bar0 = static_cast<double>(c) * 6 * beat;
        const Chord& ch = chords[c];
        for (int k = 0; k < 4; ++k)
            pad(m, ch.tones[static_cast<std::size_t>(k)], bar0, 6 * beat, 0.14f, -0.45f + 0.3f * k);
        for (int s = 0; s < 18; ++s) {  // eighth-note triplets, rising
            const int tone = ch.tones[static_cast<std::size_t>(s % 3 + (s / 9))] + 12;
            pluck(m, tone, bar0 + s * beat / 3, 0.11f, fmath::sin(static_cast<float>(s)) * 0.6f);
        }
        for (int b = 0; b < 6; b += 2) bass(m, ch.root, bar0 + b * beat, 2 * beat, 0.28f);
        for (int b = 0; b < 6; ++b) {
            const double at = bar0 + b * beat;
            if (b % 4 == 0) kick(m, at, 0.45f);
            if (b % 4 == 2) snare(m, at, 0.22f, r);
            hat(m, at + beat / 2, 0.07f, false, 0.4f, r);
        }
    }
    return m.finish(beat * 2.0 / 3);
}

}  // namespace

// Any index other than 0 or 1 gives the night track; there is no range check.
Track music(int index) {
    std::vector<float> s = index == 0 ? driveTrack() : (index == 1 ? pitTrack() : nightTrack());
    // Notes are summed without a limit in the mixdown, so the level is set here, on the finished
    // stereo buffer.
    normalise(s, 0.16f, 0.85f);
    return {kMusicRate, std::move(s)};
}

}  // namespace rd::synth
