// Engine packs, synthesized: a pulse train at the firing frequency with a
// personality per cylinder, through the exhaust's resonances and muffler, plus
// intake roar, valve-train ticks and whatever else the character has (a turbo's
// whistle, an electric motor's whine). Each clip is a whole number of engine
// cycles, each cycle a whole number of frames, rendered twice so that every
// filter has settled when the kept pass begins: the loop point is part of the
// steady state. Every cylinder has noise of its own, the same in each cycle
// but for its sign: the level of a loop repeats with the engine cycle, not
// with the loop. What varies from one cycle to the next in a real engine (a
// stronger or weaker firing, a misfire, a pop in the pipe) is not in the loops
// at all: the voice adds it as it plays, so it never comes round again.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "platform/audio.h"
#include "platform/fmath.h"
#include "sounddesign/dsp.h"
#include "sounddesign/enginepacks.h"
#include "sounddesign/library.h"

namespace rd {

namespace {

using namespace synth;

/// The engine loops are made at half the output rate: everything an engine
/// sends out lies well below 10 kHz even pitched up, and the mixer resamples
/// them anyway. Half the rate is half the memory and half the synthesis.
constexpr int kEngineRate = kRate / 2;

Biquad lowPass(float hz, float q = 0.7071f) { return Biquad::lowPass(hz, q, kEngineRate); }
Biquad highPass(float hz, float q = 0.7071f) { return Biquad::highPass(hz, q, kEngineRate); }
Biquad bandPass(float hz, float q) { return Biquad::bandPass(hz, q, kEngineRate); }
Biquad peak(float hz, float q, float gainDb) { return Biquad::peak(hz, q, gainDb, kEngineRate); }

struct Resonance {
    float hz, q, gain;
};

// The columns of this struct and its table are read side by side.
// clang-format off
/// What makes one engine sound like itself.
struct Character {
    std::string_view name;
    int cylinders;
    float idleRPM, maxRPM;
    std::vector<float> firingAngles;  // crank degrees in 0..720, in firing order
    std::vector<int> bank;            // exhaust bank of each firing
    float variation;                  // spread of the cylinders' strength
    float jitter;                     // spread of their timing, fraction of a firing interval
    float pulseMs;                    // width of one exhaust pulse
    float noise;                      // combustion roughness
    float noiseMs;
    std::vector<Resonance> pipes;     // exhaust resonances of bank 0
    float bankDetune;                 // bank 1's pipes, relative
    float dry;                        // unresonated share of the pulse
    float mufflerHz;
    float intake, intakeHz;
    float mech;                       // valve-train ticks
    int whineOrder;                   // gear or chain whine, per crank revolution
    float whine;
    float turbo;                      // whistle level
    float electric;                   // 1: a motor, not a combustion engine
    float overrunPops;                // chance of a pop per off-load cycle
    float drive;                      // saturation of the exhaust note
    float misfire = 0;                // chance of a misfire per cycle at idle
    float cycleSpread = 0.08f;        // the voice's spread of one cycle's strength against the next, at idle
};

/// Never destroyed, like the synthesis's tables: a pack still in the making as
/// the program exits reads it.
const std::vector<Character>& characters() {
    static const std::vector<Character>& all = *new std::vector<Character>([] {
        std::vector<Character> c;
        // A small inline four: bright, a little raspy, revs freely.
        c.push_back({"four", 4, 850, 7500, {0, 180, 360, 540}, {0, 0, 0, 0}, 0.05f, 0.006f, 1.4f, 0.35f, 3.0f,
                     {{170, 2, 0.7f}, {560, 4, 0.7f}, {1400, 5, 0.35f}}, 1, 0.25f, 2600, 0.25f, 900, 0.12f, 0, 0,
                     0, 0, 0.05f, 1.5f});
        // A flat six: even firing, metallic howl high up.
        c.push_back({"flat6", 6, 900, 8200, {0, 120, 240, 360, 480, 600}, {0, 1, 0, 1, 0, 1}, 0.04f, 0.005f, 1.1f,
                     0.25f, 2.5f, {{240, 3, 0.9f}, {950, 6, 0.8f}, {2100, 6, 0.45f}}, 1.04f, 0.2f, 3800, 0.2f, 1400,
                     0.16f, 0, 0, 0, 0, 0.04f, 1.8f});
        // A cross-plane V8: two banks, uneven per bank, deep burble.
        c.push_back({"v8", 8, 750, 7000, {0, 90, 180, 270, 360, 450, 540, 630}, {0, 1, 0, 0, 1, 1, 1, 0}, 0.08f,
                     0.008f, 2.0f, 0.3f, 4.0f, {{95, 2.5f, 1.0f}, {420, 3, 0.8f}, {780, 4, 0.35f}}, 1.04f, 0.3f, 1800,
                     0.18f, 700, 0.08f, 0, 0, 0, 0, 0.09f, 2.2f, 0.01f});
        // A V12: twelve small even pulses into one collector, smooth and silky.
        c.push_back({"v12", 12, 900, 8500, {0, 60, 120, 180, 240, 300, 360, 420, 480, 540, 600, 660},
                     {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0.03f, 0.004f, 0.8f, 0.2f, 2.0f,
                     {{420, 3, 0.9f}, {1250, 5, 0.7f}, {2700, 6, 0.4f}}, 1, 0.2f, 4800, 0.22f, 1800, 0.1f, 0, 0, 0,
                     0, 0.03f, 1.3f});
        // A two-rotor rotary: sharp, buzzy pulses and port noise.
        c.push_back({"rotary", 4, 1000, 9000, {0, 180, 360, 540}, {0, 0, 0, 0}, 0.04f, 0.004f, 0.7f, 0.3f, 2.0f,
                     {{650, 4, 1.0f}, {1700, 5, 0.7f}, {3200, 6, 0.3f}}, 1, 0.35f, 4200, 0.3f, 2200, 0.05f, 0, 0, 0,
                     0, 0.12f, 3.0f, 0.02f});
        // A big-bore single: one thump per cycle and a long ring.
        c.push_back({"single", 1, 1000, 6500, {0}, {0}, 0, 0, 3.5f, 0.5f, 6.0f,
                     {{70, 2, 1.0f}, {210, 3, 0.7f}, {520, 3, 0.3f}}, 1, 0.4f, 1500, 0.2f, 600, 0.25f, 0, 0, 0, 0,
                     0.15f, 2.0f, 0, 0.09f});
        // A turbo four: pulses smoothed by the turbine, a whistle on top.
        c.push_back({"turbo4", 4, 850, 7000, {0, 180, 360, 540}, {0, 0, 0, 0}, 0.05f, 0.006f, 1.8f, 0.25f, 3.0f,
                     {{140, 2.5f, 1.0f}, {450, 3, 0.6f}, {1100, 4, 0.25f}}, 1, 0.2f, 1500, 0.35f, 1100, 0.1f, 0, 0,
                     0.035f, 0, 0.04f, 1.4f, 0, 0.07f});
        // An electric motor: six pole pairs' worth of tone and an inverter whine.
        c.push_back({"electric", 12, 0, 10000, {}, {}, 0, 0, 0, 0, 0, {}, 1, 0, 6000, 0.04f, 2500, 0, 0, 0, 0, 1, 0,
                     1});
        return c;
    }());
    // clang-format on
    return all;
}

struct LoopSize {
    int frames;
    int cycles;
    float naturalRPM;
};

/// At least `seconds` of whole engine cycles at `nominalRPM`: long enough that
/// the loop's own repetition is not heard as a beat under the engine's; `multiple`
/// makes the cycle count a multiple of a pattern's length.
LoopSize loopFor(float nominalRPM, double seconds, int multiple = 1) {
    const double cycleSeconds = 120.0 / nominalRPM;
    long k = std::max<long>(1, static_cast<long>(std::ceil(seconds / cycleSeconds / multiple))) * multiple;
    // A prime number of cycles (where no pattern asks for a multiple): two
    // loops heard together, each of whose cycles differ a little, then meet
    // in the same pairs of cycles only after both have come round many times.
    auto prime = [](long n) {
        for (long d = 2; d * d <= n; ++d)
            if (n % d == 0) return false;
        return n > 1;
    };
    if (multiple == 1)
        while (!prime(k)) ++k;
    // A whole number of frames a cycle, so that every cycle's events fall on
    // the same samples: rounded differently from cycle to cycle they would
    // make the loop's cycles differ, and its repetition heard.
    const long cycleFrames = std::lround(cycleSeconds * kEngineRate);
    return {static_cast<int>(k * cycleFrames), static_cast<int>(k),
            static_cast<float>(120.0 * kEngineRate / static_cast<double>(cycleFrames))};
}

/// The layers' loops, and the aggressiveness and limiter loops (heard as a
/// texture on top, so shorter).
constexpr double kLayerSeconds = 1.5;
constexpr double kTextureSeconds = 0.5;
constexpr int kLayerCount = 6;
/// Layers meet at boundaries between idle and the maximum, spaced between
/// evenly and geometrically; each is made at the geometric middle of its span,
/// so it is pitched by about as much down as up, and blends with its
/// neighbour over this fraction on either side of a boundary.
constexpr float kGeometricShare = 0.75f;
constexpr float kCrossfade = 0.06f;
/// An electric motor has no idle: its layers start here (below, at a crawl, the
/// lowest layer slows down further).
constexpr float kLeastLayerRPM = 1200;
constexpr float kAggressivenessRPM = 4000;
constexpr int kLimiterPattern = 3;  // fire, fire, cut
constexpr int kPopCount = 3;
/// The combustion varies from cycle to cycle (each cylinder's noise with a
/// sign of its own in every cycle, a little strength): a noise repeating with
/// the cycle would buzz at its rate. What that leaves between one cycle's
/// loudness and the next is evened out afterwards (evenCycles()).

/// The boundaries of a pack's layers, idle and maximum included.
std::vector<float> layerBounds(const Character& ch) {
    const float lo = ch.electric > 0 ? kLeastLayerRPM : ch.idleRPM, hi = ch.maxRPM;
    std::vector<float> b;
    for (int i = 0; i <= kLayerCount; ++i) {
        const float u = static_cast<float>(i) / kLayerCount;
        const float linear = lo + (hi - lo) * u, geometric = lo * fmath::pow(hi / lo, u);
        b.push_back(kGeometricShare * geometric + (1 - kGeometricShare) * linear);
    }
    return b;
}

float layerNominalRPM(const std::vector<float>& bounds, int i) {
    return std::sqrt(bounds[static_cast<std::size_t>(i)] * bounds[static_cast<std::size_t>(i) + 1]);
}

enum class Kind { OnLoad, OffLoad, Aggressive, Limiter };

std::uint32_t hashName(std::string_view s) {
    std::uint32_t h = 2166136261u;
    for (char c : s) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    return h;
}

/// Adds a smooth exhaust pulse at fractional position `at` (wrapping).
void addPulse(std::vector<float>& x, double at, float width, float amp) {
    const int n = static_cast<int>(x.size());
    const int w = std::max(2, static_cast<int>(width));
    const long start = static_cast<long>(std::floor(at));
    const float frac = static_cast<float>(at - static_cast<double>(start));
    for (int i = 0; i < w; ++i) {
        const float u = (static_cast<float>(i) - frac) / static_cast<float>(w);
        if (u < 0) continue;
        const float s = fmath::sin(kPi * u);
        const float v = s * s * (1 - 0.6f * u);
        x[static_cast<std::size_t>(((start + i) % n + n) % n)] += amp * v;
    }
}

/// White noise frozen to a key: the same value for the same key and offset.
float frozenNoise(std::uint32_t key, long i) {
    std::uint32_t h = key ^ (static_cast<std::uint32_t>(i) * 0x9e3779b9u);
    h ^= h >> 16;
    h *= 0x7feb352du;
    h ^= h >> 15;
    h *= 0x846ca68bu;
    h ^= h >> 16;
    return static_cast<float>(static_cast<std::int32_t>(h)) * (1.0f / 2147483648.0f);
}

/// A burst of a cylinder's own noise (`key`), times `sign`: the same burst in
/// every cycle but for its sign, so that its level and spectrum repeat with the
/// engine cycle (and the loop's own length is not heard) while, with the signs
/// drawn at random, its waveform does not.
void addBurst(std::vector<float>& x, double at, float length, float amp, std::uint32_t key, float sign) {
    const int n = static_cast<int>(x.size());
    const long start = static_cast<long>(std::floor(at));
    const int len = static_cast<int>(length * 3);
    for (int i = 0; i < len; ++i)
        x[static_cast<std::size_t>(((start + i) % n + n) % n)] +=
            sign * amp * frozenNoise(key, i) * fmath::exp(-static_cast<float>(i) / length);
}

void addBurst(std::vector<float>& x, double at, float length, float amp, Noise& r) {
    const int n = static_cast<int>(x.size());
    const long start = static_cast<long>(std::floor(at));
    const int len = static_cast<int>(length * 3);
    for (int i = 0; i < len; ++i)
        x[static_cast<std::size_t>(((start + i) % n + n) % n)] +=
            amp * r.next() * fmath::exp(-static_cast<float>(i) / length);
}

/// Evens out the loudness of the `cycles` engine cycles of a loop. A cycle's
/// noise with a sign of its own adds to its pulses' ring or takes from it, so
/// that one cycle is a few per cent louder than the next; heard again every
/// time round the loop, that pattern is a rhythm at the loop's length, under
/// the voice's own cycle-to-cycle variation, which never repeats. Each eighth
/// of every cycle is brought to that eighth's mean over all cycles (so the
/// cylinders keep their own strengths), by a gain that glides from one
/// eighth's middle to the next, round the loop point too, so nothing steps.
/// With `heard` (x as the body rings it, at the loop's own speed), the
/// loudness is read from that, and both are evened: what rings is what is heard.
void evenCycles(std::vector<float>& x, int cycles, std::vector<float>* heard = nullptr) {
    constexpr int kParts = 8;
    const std::vector<float>& measured = heard ? *heard : x;
    const int n = static_cast<int>(x.size());
    const int parts = cycles * kParts;
    if (cycles < 2 || n < 4 * parts) return;
    const double length = static_cast<double>(n) / parts;
    std::vector<double> gains(static_cast<std::size_t>(parts));
    double means[kParts] = {};
    for (int k = 0; k < parts; ++k) {
        double e = 0;
        const long from = std::lround(k * length), to = std::lround((k + 1) * length);
        for (long i = from; i < to; ++i) {
            const double v = measured[static_cast<std::size_t>(i)];
            e += v * v;
        }
        gains[static_cast<std::size_t>(k)] = std::sqrt(e / static_cast<double>(std::max(1L, to - from)));
        means[k % kParts] += gains[static_cast<std::size_t>(k)] / cycles;
    }
    for (int k = 0; k < parts; ++k) {
        double& g = gains[static_cast<std::size_t>(k)];
        g = g > 0 ? means[k % kParts] / g : 1.0;
    }
    for (int i = 0; i < n; ++i) {
        // Between the middles of parts k and k + 1.
        const double at = i / length - 0.5;
        const double k = std::floor(at), u = at - k;
        const auto a = static_cast<std::size_t>((static_cast<long>(k) % parts + parts) % parts);
        const auto b = (a + 1) % static_cast<std::size_t>(parts);
        const auto g = static_cast<float>(gains[a] + (gains[b] - gains[a]) * u);
        x[static_cast<std::size_t>(i)] *= g;
        if (heard) (*heard)[static_cast<std::size_t>(i)] *= g;
    }
}

std::vector<Formant> bodyOf(const Character& ch, bool cabin);
float bodyCutoffOf(const Character& ch, bool cabin);

/// Every character's bodies, worked out once (outside, then the cabin); never
/// destroyed, as the characters are not: a loop still in the making as the program exits reads them.
const std::vector<Formant>& bodyFor(const Character& ch, bool cabin) {
    static const std::vector<std::vector<Formant>>& all = *new std::vector<std::vector<Formant>>([] {
        std::vector<std::vector<Formant>> b;
        for (const Character& c : characters())
            for (bool inside : {false, true}) b.push_back(bodyOf(c, inside));
        return b;
    }());
    const auto index = static_cast<std::size_t>(&ch - characters().data());
    return all[2 * index + (cabin ? 1 : 0)];
}

/// A source as its body rings it, at the loop's own speed.
std::vector<float> throughTheBody(const std::vector<float>& x, const Character& ch, bool cabin) {
    std::vector<Biquad> rings;
    std::vector<float> gains;
    for (const Formant& f : bodyFor(ch, cabin)) {
        rings.push_back(Biquad::bandPass(f.hz, f.q, kEngineRate));
        gains.push_back(f.gain);
    }
    Biquad top =
        Biquad::lowPass(std::min(bodyCutoffOf(ch, cabin), 0.45f * kEngineRate), 0.7071f, kEngineRate);
    return settledLoop(
        static_cast<int>(x.size()),
        [&](int i) {
            const float v = x[static_cast<std::size_t>(i)];
            float y = 0;
            for (std::size_t k = 0; k < rings.size(); ++k) y += gains[k] * rings[k](v);
            return top(y);
        },
        kEngineRate / 6);
}

/// The layers' loops are the engine's source alone: what the body makes of it is rung after the pitch.
/// (The aggressiveness layer too: it is heard through the same body, in step with the layers.)
bool isSource(Kind kind) { return kind != Kind::Limiter; }

/// The aggressiveness layer's rasp: a source driven hard, with no delay, so
/// that it stays in step with the layers it adds to.
std::vector<float> rasp(std::vector<float> x) {
    const float p = std::max(1e-9f, peakOf(x));
    for (float& v : x) v = saturate(3 * v / p);
    return x;
}

/// A loop without its mean: a pulse train's offset would only use up the clip's range.
std::vector<float> withoutMean(std::vector<float> x) {
    double sum = 0;
    for (float v : x) sum += v;
    const auto mean = static_cast<float>(sum / static_cast<double>(std::max<std::size_t>(1, x.size())));
    for (float& v : x) v -= mean;
    return x;
}

/// A layer's source is even up to here and nothing above (an impulse for each
/// firing, band-limited): pitched as far up or down as a layer is, its top
/// stays above everything the body rings, and what it moves stays under the
/// body's own low-pass.
constexpr float kSourceTopHz = 7000;

/// The tilt of 3 dB an octave (pink) of a source. A tilt that is a power of
/// the frequency keeps its shape however it is pitched, its phase (a quarter
/// of a turn's half) too; one as steep as a body's own balance keeps two
/// layers as alike after the body as the loops are.
struct Pink {
    float p0 = 0, p1 = 0, p2 = 0;
    float operator()(float x) {
        p0 = 0.99765f * p0 + 0.0990460f * x;
        p1 = 0.96300f * p1 + 0.2965164f * x;
        p2 = 0.57000f * p2 + 1.0526913f * x;
        return p0 + p1 + p2 + 0.1848f * x;
    }
};

/// The band limit of a loop, with no phase: run forwards and backwards round
/// the loop. A delay in it would be pitched with the loop, and two layers
/// pitched apart would meet at a crossfade a little apart in time.
std::vector<float> bandLimited(std::vector<float> x) {
    const int n = static_cast<int>(x.size());
    for (int pass = 0; pass < 2; ++pass) {
        Biquad a = Biquad::lowPass(kSourceTopHz, 0.5412f, kEngineRate),
               b = Biquad::lowPass(kSourceTopHz, 1.3066f, kEngineRate);
        x = settledLoop(
            n, [&](int i) { return b(a(x[static_cast<std::size_t>(i)])); }, kEngineRate / 6);
        std::reverse(x.begin(), x.end());
    }
    return x;
}
/// The intake's noise and the valve train's ticks in a source, unfiltered:
/// as strong as they were through their own bands, about.
constexpr float kSourceIntake = 0.35f;
constexpr float kSourceTicks = 0.3f;
constexpr float kSourceNoise = 0.7f;
constexpr float kSourceNoiseFloorHz = 400;

std::vector<float> synthesizeElectric(const Character& ch, const LoopSize& ls, Kind kind, bool cabin,
                                      std::uint32_t seed) {
    const int n = ls.frames;
    // Firing-order cycles per loop: every tone is a whole number of them.
    const double base = static_cast<double>(ls.cycles) * ch.cylinders / n;
    const bool off = kind == Kind::OffLoad;
    // The motor's orders, and the inverter's switching whine eight orders up;
    // regenerating (off load) the first order drops and the whine stands out.
    const Wavetable motor(
        8,
        [off](int h) {
            static const float weights[8] = {1.0f, 0.35f, 0.5f, 0.15f, 0.2f, 0, 0, 0.2f};
            return h == 1 && off ? 0.5f : (h == 8 && off ? 0.28f : weights[h - 1]);
        },
        [](int h) { return 0.7f * static_cast<float>(h * h); });
    const auto hiss = noiseTable(n, seed);
    Biquad hissBand = bandPass(ch.intakeHz, 0.8f);
    Biquad cabinLow = lowPass(cabin ? 900.0f : ch.mufflerHz, 0.6f);
    Biquad cabinLow2 = lowPass(cabin ? 1400.0f : ch.mufflerHz * 1.3f, 0.7f);
    if (isSource(kind)) {
        // The layers: the motor's orders and the hiss as they are; the body rings them as they play.
        Pink top;
        auto x = withoutMean(settledLoop(
            n,
            [&](int i) {
                return top(0.5f * motor(base * i)) + ch.intake * hiss[static_cast<std::size_t>(i)];
            },
            kEngineRate / 6));
        return bandLimited(kind == Kind::Aggressive ? rasp(std::move(x)) : std::move(x));
    }
    return settledLoop(
        n,
        [&](int i) {
            float y = 0.5f * motor(base * i) + ch.intake * 3 * hissBand(hiss[static_cast<std::size_t>(i)]);
            if (kind == Kind::Aggressive) y = saturate(2.5f * y);
            // At its limit a motor just holds its speed: no stutter, no texture of its own.
            return cabinLow2(cabinLow(y));
        },
        kEngineRate / 6);
}

std::vector<float> synthesizeCombustion(const Character& ch, const LoopSize& ls, Kind kind, bool cabin,
                                        std::uint32_t seed) {
    const int n = ls.frames;
    const double cycle = static_cast<double>(n) / ls.cycles;
    const int firings = static_cast<int>(ch.firingAngles.size());
    const double interval = cycle / std::max(1, ch.cylinders);
    const float ms = kEngineRate / 1000.0f;

    // The cylinders' personalities belong to the pack, the same in every clip.
    Noise cylRand(hashName(ch.name));
    std::vector<float> cylAmp(static_cast<std::size_t>(firings)), cylTime(static_cast<std::size_t>(firings)),
        cylWidth(static_cast<std::size_t>(firings));
    for (int j = 0; j < firings; ++j) {
        cylAmp[static_cast<std::size_t>(j)] = 1 + ch.variation * cylRand.next();
        cylTime[static_cast<std::size_t>(j)] = ch.jitter * cylRand.next();
        cylWidth[static_cast<std::size_t>(j)] = 1 + 0.5f * ch.variation * cylRand.next();
    }

    Noise r(seed);
    // The noise's signs on a generator of their own, so that the pops' chances
    // and places do not depend on them.
    Noise signs(seed ^ 0x3c6ef372u);
    std::vector<float> exc[2] = {std::vector<float>(static_cast<std::size_t>(n)),
                                 std::vector<float>(static_cast<std::size_t>(n))};
    std::vector<float> intakeEnv(static_cast<std::size_t>(n)), ticks(static_cast<std::size_t>(n)),
        roar(static_cast<std::size_t>(n));  // a source's combustion noise, apart from its firings
    const bool off = kind == Kind::OffLoad;
    const bool source = isSource(kind);
    const float pulseAmp = off ? 0.2f : 1.0f;
    const float noiseAmp = ch.noise * (off ? 0.1f : 1.0f) * (source ? kSourceNoise : 1.0f);
    for (int k = 0; k < ls.cycles; ++k) {
        const bool cut = kind == Kind::Limiter && k % kLimiterPattern == kLimiterPattern - 1;
        for (int j = 0; j < firings; ++j) {
            const auto ju = static_cast<std::size_t>(j);
            const double at = (k + ch.firingAngles[ju] / 720.0) * cycle + cylTime[ju] * interval;
            auto& e = exc[ch.bank[ju]];
            const float amp = cylAmp[ju] * (1 + 0.01f * r.next());
            const std::uint32_t key = seed + 0x1000193u * static_cast<std::uint32_t>(j);
            auto sign = [&signs] { return signs.next() >= 0 ? 1.0f : -1.0f; };
            if (!cut) {
                // A source's firing is short, and as strong as the character's wider one.
                const float width = ch.pulseMs * ms * cylWidth[ju];
                if (source)
                    e[static_cast<std::size_t>((std::lround(at) % n + n) % n)] +=
                        pulseAmp * amp * std::sqrt(0.3f * width);
                else addPulse(e, at, width, pulseAmp * amp);
                addBurst(source ? roar : e, at, ch.noiseMs * ms, noiseAmp * amp, key, sign());
            }
            // Unburnt fuel going off in the pipe on the limiter's cut cycles (the
            // overrun's pops are the voice's, as events).
            if (cut && r.range(0, 1) < 0.35f) {
                const double popAt = at + r.range(0.2f, 0.8f) * interval;
                addPulse(e, popAt, 0.6f * ms, 0.7f * amp);
                addBurst(e, popAt, 2.5f * ms, 0.9f * amp, r);
            }
            // Intake stroke, a revolution after the firing; valves open and close.
            const double intakeAt = at + cycle / 2;
            const int window = static_cast<int>(cycle / 4);
            for (int i = 0; i < window; ++i) {
                const float s = fmath::sin(kPi * static_cast<float>(i) / static_cast<float>(window));
                intakeEnv[static_cast<std::size_t>(((static_cast<long>(std::floor(intakeAt)) + i) % n + n) %
                                                   n)] += s * s * amp * (off ? 0.35f : 1.0f);
            }
            addBurst(ticks, intakeAt, 0.15f * ms, 1.0f, key ^ 0x2545f491u, sign());
            addBurst(ticks, at + 0.75 * cycle, 0.15f * ms, 0.8f, key ^ 0x6a09e667u, sign());
        }
    }

    // The exhaust: each bank through its own pipes, then the muffler.
    struct Bank {
        std::vector<Biquad> pipes;
        std::vector<float> gains;
        Biquad dry;
    } banks[2];
    for (int b = 0; b < 2; ++b) {
        const float detune = b == 0 ? 1.0f : ch.bankDetune;
        for (const Resonance& p : ch.pipes) {
            banks[b].pipes.push_back(bandPass(p.hz * detune, p.q));
            banks[b].gains.push_back(p.gain);
        }
        banks[b].dry = lowPass(ch.mufflerHz * 0.5f);
    }
    const bool twoBanks = std::any_of(ch.bank.begin(), ch.bank.end(), [](int b) { return b == 1; });
    const float mufflerHz = ch.mufflerHz * (cabin ? 0.5f : 1.0f) * (off ? 0.8f : 1.0f);
    Biquad muffler1 = lowPass(mufflerHz, 0.7f), muffler2 = lowPass(mufflerHz * 1.5f, 0.6f);
    Biquad boom = peak(cabin ? 65.0f : 120.0f, 1.0f, cabin ? 7.0f : 2.0f);
    Biquad rumbleCut = highPass(28, 0.7f);
    // The intake's noise too: one cycle's worth, each cycle with a sign of its own.
    std::vector<float> intakeNoise(static_cast<std::size_t>(n));
    {
        const std::uint32_t key = seed ^ 0x51ed270bu;
        for (int k = 0; k < ls.cycles; ++k) {
            const float sign = signs.next() >= 0 ? 1.0f : -1.0f;
            const long from = std::lround(k * cycle), to = std::lround((k + 1) * cycle);
            for (long i = from; i < to && i < n; ++i)
                intakeNoise[static_cast<std::size_t>(i)] = sign * frozenNoise(key, i - from);
        }
    }
    Biquad intakeBand = bandPass(ch.intakeHz * (cabin ? 0.6f : 1.0f), 1.2f);
    Biquad tickBand = bandPass(cabin ? 2500.0f : 4200.0f, 1.5f);
    // What comes through the bulkhead and the glass: the lows, and a boom.
    Biquad cabinLow = lowPass(cabin ? 560.0f : 16000.0f, 0.7f);
    Biquad cabinLow2 = lowPass(cabin ? 950.0f : 18000.0f, 0.7f);
    Biquad aggrHigh = highPass(500, 0.7f), aggrLow = lowPass(3500, 0.7f);

    const float exhaustGain = cabin ? 0.6f : 1.0f;
    const float intakeGain = ch.intake * (cabin ? 1.6f : 1.0f) * (off ? 0.5f : 1.0f);
    const float mechGain = ch.mech * (cabin ? 0.5f : 1.0f) * (off ? 1.4f : 1.0f);
    const double revsPerSample = 2.0 * ls.cycles / n;
    const float drive = ch.drive * (kind == Kind::Aggressive ? 3.0f : 1.0f);
    const auto& sine = sineTable();

    Pink top;
    // The noises kept off the body's low end, where a noise would rumble
    // differently in every cycle: a rough engine is rough higher up.
    Biquad noiseFloor = highPass(kSourceNoiseFloorHz, 0.7f);
    auto loop = source
                    ? bandLimited(withoutMean(settledLoop(
                          n,
                          [&](int i) {
                              // The source: what burns and what the valves let in, unrung.
                              const auto iu = static_cast<std::size_t>(i);
                              // The firings tilted, the noises even: a noise's low end would
                              // only be a rumble that changes from cycle to cycle.
                              return top(exhaustGain * (exc[0][iu] + exc[1][iu])) +
                                     noiseFloor(roar[iu] +
                                                kSourceIntake * intakeGain * intakeNoise[iu] * intakeEnv[iu] +
                                                kSourceTicks * mechGain * ticks[iu]);
                          },
                          kEngineRate / 6)))
                    : settledLoop(
                          n,
                          [&](int i) {
                              const auto iu = static_cast<std::size_t>(i);
                              float exhaust = 0;
                              for (int b = 0; b < (twoBanks ? 2 : 1); ++b) {
                                  const float e = exc[b][iu];
                                  float y = ch.dry * banks[b].dry(e);
                                  for (std::size_t k = 0; k < banks[b].pipes.size(); ++k)
                                      y += banks[b].gains[k] * banks[b].pipes[k](e);
                                  exhaust += y;
                              }
                              exhaust = saturate(drive * exhaust) / drive * 1.5f;
                              exhaust = boom(muffler2(muffler1(exhaust)));
                              const float intake = intakeGain * intakeBand(intakeNoise[iu]) * intakeEnv[iu];
                              const float mech = mechGain * tickBand(ticks[iu]);
                              float y = exhaustGain * exhaust + intake + mech;
                              if (ch.whine > 0)
                                  y += ch.whine * 0.05f * sine(ch.whineOrder * revsPerSample * i);
                              if (kind == Kind::Aggressive) y = aggrLow(saturate(4 * aggrHigh(y)));
                              return rumbleCut(cabin ? cabinLow2(cabinLow(y)) : y);
                          },
                          kEngineRate / 6);
    // The limiter's pattern of fire and cut is meant; any other cycle-to-cycle
    // difference in a loop comes round with it, as a rhythm.
    // The gliding gains move a little of each part's loudness into its
    // neighbours' (much of it, where one sharp firing fills a part): a few
    // rounds settle it.
    if (source) {
        std::vector<float> heard = throughTheBody(loop, ch, cabin);
        for (int round = 0; round < 3; ++round) evenCycles(loop, ls.cycles, &heard);
    } else if (kind != Kind::Limiter) {
        for (int round = 0; round < 3; ++round) evenCycles(loop, ls.cycles);
    }
    if (kind == Kind::Aggressive) loop = bandLimited(withoutMean(rasp(std::move(loop))));
    return loop;
}

/// RMS of each kind of loop. Every layer of a kind gets the same level, so a
/// crossfade between two of them is no step; the voice makes the engine louder
/// with RPM, smoothly.
float targetLevel(Kind kind) {
    switch (kind) {
        case Kind::OnLoad:
            return 0.13f;
        case Kind::OffLoad:
            return 0.045f;
        case Kind::Aggressive:
            return 0.1f;
        case Kind::Limiter:
            // A texture under the layers, which the voice cuts in and out
            // itself: the limit is no louder than the note just below it.
            return 0.04f;
    }
    return 0.1f;
}

std::vector<float> synthesize(const Character& ch, const std::string& name, const LoopSize& ls, Kind kind,
                              bool cabin) {
    const std::uint32_t seed = hashName(name);
    return ch.electric > 0 ? synthesizeElectric(ch, ls, kind, cabin, seed)
                           : synthesizeCombustion(ch, ls, kind, cabin, seed);
}

std::shared_ptr<const ClipSamples> samplesOf(const std::vector<float>& s) {
    return makeClipSamples(kEngineRate, 1, s);
}

/// The turbine's whistle, steady: two close tones and the hiss of the air,
/// about 1.5 s of whole cycles. The voice pitches and fades it with the boost.
std::vector<float> turboWhistle(bool cabin, std::uint32_t seed) {
    const int n = static_cast<int>(1.5 * kEngineRate);
    const auto hiss = noiseTable(n, seed);
    Biquad air = bandPass(cabin ? 2200.0f : 3400.0f, 1.4f);
    Biquad soften = lowPass(cabin ? 2500.0f : 7000.0f);
    const auto& sine = sineTable();
    const double tone = std::round(3000.0 * n / kEngineRate), beat = std::round(3045.0 * n / kEngineRate);
    auto s = settledLoop(
        n,
        [&](int i) {
            const double u = static_cast<double>(i) / n;
            const float y =
                0.6f * sine(tone * u) + 0.3f * sine(beat * u) + 0.5f * air(hiss[static_cast<std::size_t>(i)]);
            return soften(y);
        },
        kEngineRate / 6);
    normalise(s, cabin ? 0.05f : 0.08f);
    return s;
}

/// The blow-off valve venting the boost on lift-off: a burst of air, falling.
std::vector<float> blowOff(bool cabin, std::uint32_t seed) {
    const int n = static_cast<int>(0.6 * kEngineRate);
    Noise r(seed);
    std::vector<float> s(static_cast<std::size_t>(n));
    Biquad body = bandPass(1800, 0.9f), top = bandPass(4200, 1.2f),
           cabinLow = lowPass(cabin ? 1600.0f : 9000.0f);
    for (int i = 0; i < n; ++i) {
        const float t = static_cast<float>(i) / kEngineRate;
        const float env = std::fmin(1.0f, t / 0.008f) * fmath::exp(-t / 0.16f);
        const float x = r.next();
        s[static_cast<std::size_t>(i)] = cabinLow(env * (body(x) + 0.6f * top(x) * fmath::exp(-t / 0.07f)));
    }
    // The tail reaches silence exactly: a one-shot that ends on a level clicks.
    for (int i = 0; i < n / 10; ++i)
        s[static_cast<std::size_t>(n - 1 - i)] *= static_cast<float>(i) / (n / 10.0f);
    normalise(s, cabin ? 0.09f : 0.16f);
    return s;
}

/// One pop in the exhaust: a sharp bang of unburnt fuel, rung through the
/// pack's own pipes and muffler, brighter and harder than a firing.
std::vector<float> exhaustPop(const Character& ch, bool cabin, int variant, std::uint32_t seed) {
    const int n = static_cast<int>(0.16 * kEngineRate);
    const float ms = kEngineRate / 1000.0f;
    Noise r(seed);
    std::vector<float> e(static_cast<std::size_t>(n));
    // A main bang and, now and then, a smaller one just after it.
    addPulse(e, 2 * ms, 0.5f * ms, 1.0f);
    addBurst(e, 2 * ms, (2.0f + variant) * ms, 1.2f, r);
    if (variant > 0) {
        addPulse(e, (14 + 9 * variant) * ms, 0.5f * ms, 0.5f);
        addBurst(e, (14 + 9 * variant) * ms, 1.5f * ms, 0.6f, r);
    }
    std::vector<Biquad> pipes;
    for (const Resonance& p : ch.pipes) pipes.push_back(bandPass(p.hz, p.q));
    Biquad muffler = lowPass(std::fmin(ch.mufflerHz * 1.8f, 9000.0f), 0.7f), rumbleCut = highPass(60, 0.7f);
    Biquad cabinLow = lowPass(cabin ? 900.0f : 16000.0f, 0.7f);
    std::vector<float> s(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const float x = e[static_cast<std::size_t>(i)];
        float y = 0.5f * x;
        for (std::size_t k = 0; k < pipes.size(); ++k) y += ch.pipes[k].gain * pipes[k](x);
        s[static_cast<std::size_t>(i)] = cabinLow(rumbleCut(muffler(saturate(3 * y))));
    }
    for (int i = 0; i < n / 4; ++i)
        s[static_cast<std::size_t>(n - 1 - i)] *= static_cast<float>(i) / (n / 4.0f);
    normalise(s, cabin ? 0.09f : 0.14f);
    return s;
}

/// The driveline taking up the drive again after a gear change: a dull thud
/// through the body and a short metallic knock of the gears' lash.
std::vector<float> driveClunk(bool cabin, std::uint32_t seed) {
    const int n = static_cast<int>(0.18 * kEngineRate);
    Noise r(seed);
    const auto& sine = sineTable();
    Biquad knock = bandPass(cabin ? 900.0f : 1500.0f, 2.5f);
    std::vector<float> s(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const float t = static_cast<float>(i) / kEngineRate;
        const float attack = std::fmin(1.0f, t / 0.002f);
        const float thud = (sine(62.0 * t) + 0.5f * sine(131.0 * t)) * fmath::exp(-t / 0.035f);
        const float lash = knock(r.next()) * fmath::exp(-t / 0.006f);
        s[static_cast<std::size_t>(i)] = attack * (thud + (cabin ? 0.8f : 1.6f) * lash);
    }
    for (int i = 0; i < n / 5; ++i)
        s[static_cast<std::size_t>(n - 1 - i)] *= static_cast<float>(i) / (n / 5.0f);
    normalise(s, cabin ? 0.12f : 0.08f);
    return s;
}

/// How much of a source's power a set of formants lets through, at the
/// output rate, as the mixer's resonators have it: the firing's harmonics up
/// to the source's top, falling as a pink spectrum does, at a few speeds up
/// the range, each speed's share alike.
double powerGain(const std::vector<Formant>& formants, const Character& ch) {
    double sum = 0;
    int speeds = 0;
    for (float share : {0.3f, 0.45f, 0.6f, 0.75f}) {
        const double firing = share * ch.maxRPM / 120 * std::max(1, ch.cylinders);
        double power = 0, pink = 0;
        for (int k = 1; k * firing < kSourceTopHz; ++k) {
            const double w = 2 * kPi * k * firing / kRate;
            const double c1 = fmath::cos(w), s1 = fmath::sin(w), c2 = fmath::cos(2 * w),
                         s2 = fmath::sin(2 * w);
            double re = 0, im = 0;
            for (const Formant& f : formants) {
                const double wf = 2 * kPi * f.hz / kRate, alpha = fmath::sin(wf) / (2 * f.q);
                const double b0 = f.gain * alpha / (1 + alpha), a1 = -2 * fmath::cos(wf) / (1 + alpha),
                             a2 = (1 - alpha) / (1 + alpha);
                // b0 (1 - z^-2) / (1 + a1 z^-1 + a2 z^-2) at z = e^jw.
                const double nr = b0 * (1 - c2), ni = b0 * s2;
                const double dr = 1 + a1 * c1 + a2 * c2, di = -(a1 * s1 + a2 * s2);
                const double d = dr * dr + di * di;
                re += (nr * dr + ni * di) / d;
                im += (ni * dr - nr * di) / d;
            }
            power += (re * re + im * im) / k;
            pink += 1.0 / k;
        }
        if (pink > 0) {
            sum += power / pink;
            ++speeds;
        }
    }
    return speeds > 0 ? sum / speeds : 1;
}

/// A body's level: an engine a little over its loops'.
constexpr float kBodyLevel = 1.1f;

/// How much of the exhaust's sound comes through the bulkhead and the glass at `hz`.
float throughTheCabin(float hz) {
    const float a = hz / 560, b = hz / 950;
    return 1 / std::sqrt((1 + a * a * a * a) * (1 + b * b * b * b));
}

/// The body a pack's layers ring through, outside or in the cabin. Outside:
/// the pipes' resonances, a broad body low down, the intake's roar, the
/// muffler's rasp and the valve train. In the cabin: the same through the
/// walls (little above 1 kHz), the cabin's boom and the intake nearer.
std::vector<Formant> bodyOf(const Character& ch, bool cabin) {
    std::vector<Formant> f;
    if (ch.electric > 0) {
        if (cabin) f = {{120, 0.7f, 0.8f}, {320, 0.8f, 0.8f}, {650, 1.0f, 0.35f}, {1200, 1.2f, 0.15f}};
        else f = {{300, 0.7f, 0.5f}, {1000, 0.8f, 0.8f}, {ch.intakeHz, 0.8f, 0.7f}, {5200, 1.0f, 0.35f}};
    } else {
        const float walls = cabin ? 0.6f : 1.0f;
        f.push_back(cabin ? Formant{65, 1.0f, 1.6f} : Formant{110, 0.8f, 0.8f});
        // A resonance narrower than the gaps between the firing's harmonics
        // would ring each one up in turn as they pass: the level would wave
        // with the engine speed. Each is at least as wide as a gap well up the range.
        const float gap = 0.75f * ch.maxRPM / 120 * static_cast<float>(ch.cylinders);
        for (const Resonance& p : ch.pipes) f.push_back({p.hz, std::min(p.q, p.hz / gap), p.gain * walls});
        f.push_back({ch.intakeHz * (cabin ? 0.6f : 1.0f), 1.2f, 0.3f * (cabin ? 1.6f : 1.0f)});
        f.push_back({ch.mufflerHz * (cabin ? 0.5f : 1.0f), 0.9f, 0.2f * walls});
        f.push_back({cabin ? 2500.0f : 4200.0f, 1.5f, 0.2f * walls});
        // The muffler: what rings above its corner is taken down, more the higher.
        const float muffler = ch.mufflerHz * (cabin ? 0.5f : 1.0f);
        for (std::size_t k = 1; k < f.size(); ++k) {
            const float u = f[k].hz / muffler;
            // (The source falls by 3 dB an octave: what rings higher up is raised to meet it.)
            f[k].gain *= std::sqrt(f[k].hz / 200) / (1 + u * u);
            if (cabin) f[k].gain *= throughTheCabin(f[k].hz);
        }
    }
    // Each body as loud as the others over the firing's harmonics: inside as
    // loud as outside, but for a motor, whose cabin has no boom to fill.
    const float level = kBodyLevel * (cabin ? (ch.electric > 0 ? 0.6f : 0.85f) : 1.0f);
    const auto g = static_cast<float>(level / std::sqrt(std::max(1e-12, powerGain(f, ch))));
    for (Formant& x : f) x.gain *= g;
    return f;
}

float bodyCutoffOf(const Character& ch, bool cabin) {
    return ch.electric > 0 ? (cabin ? 1800.0f : 5000.0f) : (cabin ? 1300.0f : 2800.0f);
}

std::string clipName(std::string_view pack, bool cabin, const std::string& layer) {
    return "engine/" + std::string(pack) + (cabin ? "/int/" : "/ext/") + layer;
}

EnginePackVariant variantOf(const Character& ch, bool cabin) {
    EnginePackVariant v;
    v.formants = bodyFor(ch, cabin);
    v.bodyCutoff = bodyCutoffOf(ch, cabin);
    const std::vector<float> bounds = layerBounds(ch);
    for (int i = 0; i < kLayerCount; ++i) {
        EngineLayerClips l;
        l.onLoad = clipName(ch.name, cabin, "on" + std::to_string(i));
        l.offLoad = clipName(ch.name, cabin, "off" + std::to_string(i));
        l.minRPM = i == 0 ? 0 : bounds[static_cast<std::size_t>(i)] / (1 + kCrossfade);
        l.naturalRPM = loopFor(layerNominalRPM(bounds, i), kLayerSeconds).naturalRPM;
        l.maxRPM = i + 1 == kLayerCount ? 1e9f : bounds[static_cast<std::size_t>(i) + 1] * (1 + kCrossfade);
        v.layers.push_back(l);
    }
    if (ch.electric == 0)
        for (int i = 0; i < kPopCount; ++i)
            v.pops.push_back(clipName(ch.name, cabin, "pop" + std::to_string(i)));
    v.clunk = clipName(ch.name, cabin, "clunk");
    v.aggressiveness = clipName(ch.name, cabin, "aggr");
    v.aggressivenessRPM = loopFor(kAggressivenessRPM, kTextureSeconds).naturalRPM;
    v.limiter = clipName(ch.name, cabin, "limiter");
    v.limiterRPM = loopFor(ch.maxRPM, kTextureSeconds, kLimiterPattern).naturalRPM;
    if (ch.turbo > 0) {
        v.turbo = clipName(ch.name, cabin, "turbo");
        v.blowOff = clipName(ch.name, cabin, "blowoff");
    }
    return v;
}

const Character* characterOf(std::string_view name) {
    const auto& chars = characters();
    const auto it =
        std::find_if(chars.begin(), chars.end(), [&](const Character& c) { return c.name == name; });
    return it == chars.end() ? nullptr : &*it;
}

}  // namespace

const std::vector<EnginePackInfo>& enginePacks() {
    static const std::vector<EnginePackInfo> packs = [] {
        std::vector<EnginePackInfo> all;
        for (std::string_view name : kEnginePackNames) {
            const Character* it = characterOf(name);
            EnginePackInfo p;
            p.name = std::string(name);
            p.cylinders = it->cylinders;
            p.idleRPM = it->idleRPM;
            p.maxRPM = it->maxRPM;
            p.hasExhaust = it->electric == 0;
            p.cycleVariation = it->electric > 0 ? 0.0f : it->cycleSpread;
            p.idleMisfire = it->misfire;
            p.overrunPops = it->overrunPops;
            p.exterior = variantOf(*it, false);
            p.interior = variantOf(*it, true);
            all.push_back(std::move(p));
        }
        return all;
    }();
    return packs;
}

const EnginePackInfo* findEnginePack(std::string_view name) {
    for (const auto& p : enginePacks())
        if (p.name == name) return &p;
    return nullptr;
}

std::vector<ClipBatch> enginePackBatches(const EnginePackInfo& pack, bool cabin) {
    std::vector<ClipBatch> batches;
    const Character* ch = characterOf(pack.name);
    if (!ch) return batches;
    const EnginePackVariant& v = pack.variant(cabin);
    // Each kind of layer loop at one level.
    auto layers = [&](Kind kind) {
        ClipBatch b;
        for (const EngineLayerClips& l : v.layers)
            b.names.push_back(kind == Kind::OnLoad ? l.onLoad : l.offLoad);
        b.make = [ch, cabin, kind, names = b.names] {
            const std::vector<float> bounds = layerBounds(*ch);
            std::vector<std::vector<float>> loops;
            // The cabin as loud as the chase view at the same speed and load.
            const float level = targetLevel(kind);
            for (int i = 0; i < kLayerCount; ++i) {
                loops.push_back(synthesize(*ch, names[static_cast<std::size_t>(i)],
                                           loopFor(layerNominalRPM(bounds, i), kLayerSeconds), kind, cabin));
            }
            std::vector<std::shared_ptr<const ClipSamples>> made;
            for (auto& x : loops) {
                // What a source's peaks reach is not heard: the body rings it first.
                normalise(x, level, 1e9f);
                made.push_back(samplesOf(x));
            }
            return made;
        };
        batches.push_back(std::move(b));
    };
    auto texture = [&](const std::string& name, const LoopSize& ls, Kind kind) {
        batches.push_back({{name}, [ch, cabin, name, ls, kind] {
                               auto x = synthesize(*ch, name, ls, kind, cabin);
                               normalise(x, targetLevel(kind) * (cabin ? 0.9f : 1.0f));
                               return std::vector{samplesOf(x)};
                           }});
    };
    // What an engine at rest plays first, so that it is made first.
    layers(Kind::OffLoad);
    texture(v.aggressiveness, loopFor(kAggressivenessRPM, kTextureSeconds), Kind::Aggressive);
    layers(Kind::OnLoad);
    texture(v.limiter, loopFor(ch->maxRPM, kTextureSeconds, kLimiterPattern), Kind::Limiter);
    if (!v.turbo.empty())
        batches.push_back({{v.turbo}, [cabin, name = v.turbo] {
                               return std::vector{samplesOf(turboWhistle(cabin, hashName(name)))};
                           }});
    if (!v.blowOff.empty())
        batches.push_back({{v.blowOff}, [cabin, name = v.blowOff] {
                               return std::vector{samplesOf(blowOff(cabin, hashName(name)))};
                           }});
    {
        ClipBatch oneShots{v.pops, nullptr};
        oneShots.names.push_back(v.clunk);
        oneShots.make = [ch, cabin, names = oneShots.names] {
            std::vector<std::shared_ptr<const ClipSamples>> made;
            for (std::size_t i = 0; i + 1 < names.size(); ++i)
                made.push_back(samplesOf(exhaustPop(*ch, cabin, static_cast<int>(i), hashName(names[i]))));
            made.push_back(samplesOf(driveClunk(cabin, hashName(names.back()))));
            return made;
        };
        batches.push_back(std::move(oneShots));
    }
    return batches;
}

}  // namespace rd
