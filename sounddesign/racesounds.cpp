// The sounds of a race besides the engines: impacts, a scrape along a wall,
// tyre squeal, and what the wheels meet off the tarmac. Every loop is a whole
// loop of its own noise table, so it runs on without a seam.
#include <cmath>

#include "platform/fmath.h"
#include "sounddesign/clips.h"
#include "sounddesign/dsp.h"

namespace rd::synth {

std::vector<float> impact(int variant) {
    // From a light knock (0) to a heavy crash (3): a deeper body thump, a
    // longer crunch of panels, a ring of metal, and debris settling after.
    const float heavy = static_cast<float>(variant) / (kImpactClipCount - 1);
    const float length = 0.45f + 0.5f * heavy;
    std::vector<float> s(static_cast<std::size_t>(length * kRate));
    Noise r(4100u + static_cast<unsigned>(variant) * 131u);
    Biquad crunchBand = Biquad::bandPass(1400 - 500 * heavy, 0.9f);
    Biquad crunchLow = Biquad::lowPass(5000, 0.7f);
    Biquad debrisBand = Biquad::bandPass(3200, 1.5f);
    const float thumpFrom = 110 - 45 * heavy, thumpTo = 48 - 12 * heavy;
    const float thumpDecay = 0.05f + 0.08f * heavy, crunchDecay = 0.02f + 0.07f * heavy;
    // A panel's ring: a few inharmonic partials, each its own decay.
    const float ringHz[4] = {310.0f + 40 * static_cast<float>(variant), 787, 1493, 2571};
    const float ringDecay[4] = {0.16f, 0.11f, 0.07f, 0.05f};
    double thumpPhase = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const float t = static_cast<float>(i) / kRate;
        const float attack = std::fmin(1.0f, t / 0.0004f);
        const float hz = thumpTo + (thumpFrom - thumpTo) * fmath::exp(-t / 0.03f);
        thumpPhase += hz / kRate;
        float y = 1.0f * fmath::sin(kTau * static_cast<float>(thumpPhase)) * fmath::exp(-t / thumpDecay);
        y += (0.7f + 0.5f * heavy) * crunchLow(crunchBand(r.next())) * fmath::exp(-t / crunchDecay) *
             (1 + 0.5f * fmath::sin(kTau * 37 * t));
        for (int k = 0; k < 4; ++k)
            y += (0.18f + 0.1f * heavy) / static_cast<float>(k + 1) * fmath::sin(kTau * ringHz[k] * t + k) *
                 fmath::exp(-t / (ringDecay[k] * (1 + heavy)));
        // Debris: sparse ticks, more of them after a heavy hit, thinning out.
        const float tickRate = (0.002f + 0.01f * heavy) * fmath::exp(-t / (0.08f + 0.2f * heavy));
        float tick = r.range(0, 1) < tickRate ? r.next() : 0.0f;
        y += 0.5f * debrisBand(tick * 6);
        s[i] = attack * y;
    }
    // A fade over the last 20 ms: the clip ends in silence.
    const std::size_t fade = kRate / 50;
    for (std::size_t i = 0; i < fade && i < s.size(); ++i)
        s[s.size() - 1 - i] *= static_cast<float>(i) / static_cast<float>(fade);
    scalePeak(s, 0.9f);
    return s;
}

std::vector<float> scrape() {
    // Metal dragged along concrete: a rough grinding noise through a few narrow
    // resonances, its level jittering as the panel catches and lets go.
    const int n = 2 * kRate;
    const auto noise = noiseTable(n, 4200u), rough = noiseTable(n, 4201u);
    Biquad r1 = Biquad::bandPass(1750, 9), r2 = Biquad::bandPass(3150, 11), r3 = Biquad::bandPass(4900, 8);
    Biquad grind = Biquad::bandPass(420, 1.2f);
    OnePole catchy(45);
    const auto& sine = sineTable();
    const double wobble = loopCycles(3, n);
    auto s = settledLoop(n, [&](int i) {
        const float x = noise[static_cast<std::size_t>(i)];
        const float u = static_cast<float>(i) / static_cast<float>(n);
        const float grip = 0.55f + 0.45f * std::fabs(catchy(rough[static_cast<std::size_t>(i)] * 3));
        const float sway = 1 + 0.2f * sine(wobble * u);
        return grip * sway * (0.9f * r1(x) + 0.7f * r2(x) + 0.5f * r3(x) + 0.6f * grind(x));
    });
    normalise(s, 0.16f);
    return s;
}

std::vector<float> squeal() {
    // A tyre sliding: a wavering tone near 1 kHz with a few harmonics, its
    // pitch and level wandering slowly, over a hiss of rubber.
    const int n = 2 * kRate;
    const auto noise = noiseTable(n, 4300u);
    Biquad hiss = Biquad::bandPass(3000, 1.5f);
    const double f0 = loopCycles(980, n) * kRate / n;
    const double drift1 = loopCycles(1.5, n), drift2 = loopCycles(4, n), flutter = loopCycles(11, n);
    static const Wavetable& tone = *new Wavetable(
        5, [](int h) { return h == 1 ? 1.0f : (h == 2 ? 0.45f : (h == 3 ? 0.25f : 0.1f)); },
        [](int h) { return 0.5f * static_cast<float>(h); });
    // The pitch's wander is a sum of whole cycles over the loop, so the phase
    // comes back to where it started: the loop point is seamless.
    auto s = settledLoop(n, [&](int i) {
        const double u = static_cast<double>(i) / n;
        const double phase =
            f0 * static_cast<double>(i) / kRate -
            0.025 * f0 / kRate * n / (kTau * drift1) * (fmath::cos(kTau * drift1 * u) - 1) -
            0.012 * f0 / kRate * n / (kTau * drift2) * (fmath::cos(kTau * drift2 * u + 1) - fmath::cos(1.0));
        const float level = 0.75f + 0.25f * static_cast<float>(fmath::sin(kTau * flutter * u));
        return level * tone(phase) + 0.25f * hiss(noise[static_cast<std::size_t>(i)]);
    });
    normalise(s, 0.13f);
    return s;
}

std::vector<float> gravel() {
    // Stones thrown against the floor pan, over the crunch of the verge.
    const int n = 2 * kRate;
    const auto noise = noiseTable(n, 4400u);
    std::vector<float> stones(static_cast<std::size_t>(n));
    Noise r(4401u);
    for (int k = 0; k < 900; ++k) {
        const int at = static_cast<int>(r.range(0, static_cast<float>(n)));
        const float amp = r.range(0.2f, 1.0f);
        const float decay = r.range(0.0008f, 0.003f) * kRate;
        for (int j = 0; j < static_cast<int>(decay * 5); ++j)
            stones[static_cast<std::size_t>((at + j) % n)] +=
                amp * fmath::exp(-static_cast<float>(j) / decay) *
                noise[static_cast<std::size_t>((at * 7 + j) % n)];
    }
    Biquad tick = Biquad::bandPass(2600, 1.2f), crunch = Biquad::bandPass(700, 0.8f);
    Biquad rumble = Biquad::lowPass(160, 0.8f);
    auto s = settledLoop(n, [&](int i) {
        const float x = noise[static_cast<std::size_t>(i)];
        return 0.8f * tick(stones[static_cast<std::size_t>(i)]) + 0.35f * crunch(x) + 0.6f * rumble(x);
    });
    normalise(s, 0.13f);
    return s;
}

std::vector<float> grass() {
    // Soft ground: a deep, uneven rumble and the swish of the blades.
    const int n = 2 * kRate;
    const auto noise = noiseTable(n, 4500u), bumps = noiseTable(n, 4501u);
    Biquad low = Biquad::lowPass(110, 0.9f), low2 = Biquad::lowPass(220, 0.7f);
    Biquad swish = Biquad::bandPass(2400, 0.7f);
    OnePole uneven(6);
    auto s = settledLoop(n, [&](int i) {
        const float x = noise[static_cast<std::size_t>(i)];
        const float bump = 0.6f + 0.8f * std::fabs(uneven(bumps[static_cast<std::size_t>(i)] * 4));
        return bump * (1.4f * low2(low(x))) + 0.18f * swish(x);
    });
    normalise(s, 0.12f);
    return s;
}

}  // namespace rd::synth
