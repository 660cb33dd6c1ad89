// The small sounds: the click, the crackle pops, wind, the reverse-gear whine,
// the reversing beep and the built-in engine hum.
#include <cmath>

#include "platform/fmath.h"
#include "sounddesign/clips.h"
#include "sounddesign/dsp.h"

namespace rd::synth {

namespace {

// Filled with zeros, which crackle relies on when it adds its pops together. A fraction of a
// sample is dropped.
std::vector<float> blank(double seconds) {
    return std::vector<float>(static_cast<std::size_t>(seconds * kRate));
}

}  // namespace

std::vector<float> click() {
    auto s = blank(0.03);
    Noise r(7);
    Biquad band = Biquad::bandPass(3500, 1.2f);
    for (std::size_t i = 0; i < s.size(); ++i) {
        const float t = static_cast<float>(i) / kRate;
        // Three layers die away at different speeds: the noise first, then the 1800 Hz tone, the
        // 900 Hz tone last. At the clip's end, 30 ms in, the slowest is down to exp(-3.3), about 4
        // percent, so no fade-out is needed.
        s[i] = 0.6f * band(r.next()) * fmath::exp(-t / 0.0007f) +
               0.35f * fmath::sin(kTau * 1800 * t) * fmath::exp(-t / 0.005f) +
               0.2f * fmath::sin(kTau * 900 * t) * fmath::exp(-t / 0.009f);
    }
    scalePeak(s, 0.6f);
    return s;
}

std::vector<float> crackle(int variant) {
    // One seeded generator supplies every random value below, so a variant comes out the same each
    // time. Adding, removing or reordering a draw changes everything after it.
    Noise r(1000u + static_cast<unsigned>(variant) * 7919u);
    const float length = 0.3f + 0.06f * static_cast<float>(variant % 4);
    auto s = blank(length);
    // Variants 0 to 4 give 1, 4, 2, 5 and 3 pops, then the pattern repeats.
    const int pops = 1 + (variant * 3) % 5;
    const float bangHz = 600 + 180 * static_cast<float>(variant);
    for (int p = 0; p < pops; ++p) {
        // The first pop starts the clip, so a play is heard at once.
        const float at = p == 0 ? 0 : r.range(0.02f, length * 0.6f);
        const float amp = p == 0 ? 1.0f : r.range(0.35f, 0.9f);
        const float thumpHz = r.range(60, 130), thumpDecay = r.range(0.012f, 0.03f),
                    bangDecay = r.range(0.003f, 0.01f);
        Biquad band = Biquad::bandPass(bangHz * r.range(0.7f, 1.3f), 0.8f);
        Biquad air = Biquad::lowPass(6000, 0.7f);
        const auto start = static_cast<std::size_t>(at * kRate);
        for (std::size_t i = start; i < s.size(); ++i) {
            const float t = static_cast<float>(i - start) / kRate;
            // Even the slowest thump, with a decay of 0.03 s, has fallen below a thousandth by
            // now, so stopping leaves no audible step.
            if (t > 0.25f) break;
            // A ramp of 0.3 ms, about 14 samples, lets the pop rise from zero instead of jumping
            // in.
            const float attack = std::fmin(1.0f, t / 0.0003f);
            float y = 0.7f * fmath::sin(kTau * thumpHz * t) * fmath::exp(-t / thumpDecay);
            y += 1.2f * air(band(r.next())) * fmath::exp(-t / bangDecay);
            // Crackling afterwards: sparse ticks thinning out.
            if (r.range(0, 1) < 0.02f * fmath::exp(-t / 0.04f)) y += r.next() * 0.8f;
            s[i] += amp * attack * y;
        }
    }
    scalePeak(s, 0.9f);
    return s;
}

std::vector<float> wind(int variant, bool cabin) {
    const int n = static_cast<int>(1.5 * kRate);
    const auto noise = noiseTable(n, 2000u + static_cast<unsigned>(variant));
    struct Shape {
        float hz, q, hz2, q2, mix2, gustDepth, flutterHz;
    };
    static const Shape shapes[6] = {
        {500, 0.5f, 1800, 0.6f, 0.3f, 0.35f, 0},   // broad whoosh
        {1400, 0.7f, 3500, 0.8f, 0.4f, 0.25f, 0},  // hiss
        {180, 0.6f, 600, 0.7f, 0.4f, 0.3f, 6},     // buffeting rumble
        {700, 0.6f, 1150, 14, 0.25f, 0.3f, 0},     // a mirror that whistles
        {300, 0.4f, 2200, 0.4f, 0.5f, 0.3f, 0},    // roar
        {650, 0.6f, 1500, 0.9f, 0.3f, 0.6f, 0},    // gusty
    };
    // The variant must not be negative. Past 5 the shapes come round again with other noise and
    // gust phases: variant 6 is a broad whoosh like variant 0.
    const Shape& sh = shapes[variant % 6];
    Biquad a = Biquad::bandPass(sh.hz, sh.q), b = Biquad::bandPass(sh.hz2, sh.q2);
    Biquad cabinLow = Biquad::lowPass(cabin ? 450.0f : 12000.0f, 0.7f),
           cabinLow2 = Biquad::lowPass(cabin ? 700.0f : 14000.0f, 0.7f);
    // Whatever repeats must fit the 1.5 s loop in whole cycles: 0.67 Hz becomes 1 cycle, 2 Hz
    // becomes 3 and 6 Hz becomes 9. A flutter of 0 still yields 1 cycle, so the generator tests
    // sh.flutterHz itself before using it.
    const double gust1 = loopCycles(0.67, n), gust2 = loopCycles(2.0, n),
                 flutter = loopCycles(sh.flutterHz, n);
    const float phase1 = 0.9f * static_cast<float>(variant), phase2 = 2.1f * static_cast<float>(variant);
    // The filters carry state from sample to sample. settledLoop first runs the loop's last 8000
    // positions through them, so sample 0 follows on from the end.
    auto s = settledLoop(n, [&](int i) {
        const float x = noise[static_cast<std::size_t>(i)];
        const float u = static_cast<float>(i) / static_cast<float>(n);
        float gust = 1 + sh.gustDepth * (0.6f * fmath::sin(kTau * static_cast<float>(gust1) * u + phase1) +
                                         0.4f * fmath::sin(kTau * static_cast<float>(gust2) * u + phase2));
        if (sh.flutterHz > 0) gust *= 0.75f + 0.25f * fmath::sin(kTau * static_cast<float>(flutter) * u);
        return cabinLow2(cabinLow(gust * (a(x) + sh.mix2 * b(x))));
    });
    normalise(s, cabin ? 0.09f : 0.14f);
    return s;
}

std::vector<float> reverseWhine(int variant, bool cabin) {
    const int n = kRate;  // one second: every whole-hertz tone loops
    static const float baseHz[6] = {720, 860, 1000, 1180, 940, 1400};
    static const int teeth[6] = {23, 19, 29, 17, 31, 21};
    const double f0 = loopCycles(baseHz[variant % 6], n);
    // Rounded to whole turns per second so that the modulation loops too: for variant 0, 720 / 23
    // is 31.3 and becomes 31.
    const double shaft = std::max(1.0, std::round(f0 / teeth[variant % 6]));
    const auto noise = noiseTable(n, 3000u + static_cast<unsigned>(variant));
    Biquad hissBand = Biquad::bandPass(static_cast<float>(f0) * 2, 2);
    Biquad cabinLow = Biquad::lowPass(cabin ? 1100.0f : 10000.0f, 0.7f);
    // Built on the first call and shared by all later ones, so its harmonics must not depend on
    // variant or cabin.
    static const Wavetable& mesh = *new Wavetable(
        3, [](int h) { return h == 1 ? 1.0f : (h == 2 ? 0.35f : 0.12f); },
        [](int h) { return 0.6f * static_cast<float>(h - 1); });
    const auto& sine = sineTable();
    auto s = settledLoop(n, [&](int i) {
        const double t = static_cast<double>(i) / kRate;
        const float shaftMod = 1 + 0.25f * sine(shaft * t);
        const float y = mesh(f0 * t) * shaftMod + 0.15f * hissBand(noise[static_cast<std::size_t>(i)]);
        return cabinLow(y);
    });
    normalise(s, cabin ? 0.07f : 0.11f);
    return s;
}

std::vector<float> reverseBeep(int variant, bool cabin) {
    struct Cadence {
        float hz, hz2, period, on;
    };
    static const Cadence cadences[4] = {
        {1000, 1000, 1.0f, 0.5f},   // the plain beep
        {1250, 1250, 0.6f, 0.3f},   // faster
        {1400, 1050, 1.0f, 0.45f},  // two-tone
        {1600, 1600, 1.2f, 0.7f},   // long
    };
    const Cadence& c = cadences[variant % 4];
    auto s = blank(c.period);
    Biquad cabinLow = Biquad::lowPass(cabin ? 1200.0f : 12000.0f, 0.7f);
    // The first pass only fills the filter's memory and its output is dropped; the second is kept,
    // so its start continues from the filter's state at the end of the period.
    for (int pass = 0; pass < 2; ++pass)
        for (std::size_t i = 0; i < s.size(); ++i) {
            const float t = static_cast<float>(i) / kRate;
            float y = 0;
            if (t < c.on) {
                const float hz = t < c.on / 2 ? c.hz : c.hz2;
                // Fades the tone in and out over 5 ms, using the nearer of its two ends: 2 ms
                // after the start the factor is 0.4. The loop point falls in the silent part, so
                // the tone needs no whole number of cycles.
                const float edge = std::fmin(1.0f, std::fmin(t, c.on - t) / 0.005f);
                // A soft square: odd harmonics falling away.
                const float ph = kTau * hz * t;
                y = edge * (fmath::sin(ph) + 0.3f * fmath::sin(3 * ph) + 0.12f * fmath::sin(5 * ph));
            }
            const float out = cabinLow(y);
            if (pass == 1) s[i] = out;
        }
    scalePeak(s, cabin ? 0.3f : 0.5f);
    return s;
}

std::vector<float> hum() {
    const int n = kRate;
    const double f0 = 40;  // a four at 1200 RPM, whole cycles per second
    Biquad soft = Biquad::lowPass(600, 0.7f);
    // Phases that grow in proportion to h shift the whole wave in time and leave its form as it
    // is. At 40 Hz the eighth harmonic is 320 Hz, still under the filter's 600 Hz corner.
    static const Wavetable& shape = *new Wavetable(
        8, [](int h) { return 1.0f / static_cast<float>(h); },
        [](int h) { return 0.7f * static_cast<float>(h); });
    auto s = settledLoop(n, [&](int i) { return soft(shape(f0 * i / kRate)); });
    normalise(s, 0.12f);
    return s;
}

}  // namespace rd::synth
