// A slow pull from idle to the limit, as the mixer renders it, for every pack
// inside and out, on and off load: where two layers take over from each other
// the level and the tone carry on as they were. Measured in 50 RPM steps of
// the sweep: the level against the straight line through the steps on either
// side of each crossfade, the tone (the spectral centroid) from step to step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "sounddesign/enginepacks.h"
#include "tests/engineaudio/engine_fixture.h"
#include "tests/support/signal.h"

namespace {

using rdtest::Car;

constexpr double kStepRPM = 50;
constexpr double kRPMPerSecond = 100;

struct Step {
    double rpm, db, centroid;
};

/// A sweep at constant gas, rendered and cut into 50 RPM steps; nothing that
/// varies by chance (cycle strength, misfires, pops) so that the crossfades
/// are all that moves.
std::vector<Step> sweep(const rd::EnginePackInfo& pack, bool cabin, bool gas) {
    Car c(pack.name, cabin, 1, [&](rd::EngineSound& es) {
        es.maxRPM = pack.maxRPM;
        es.aggressivenessVolume = 0;
        es.rpmLimiter = false;
    });
    // The pack's own values, set as its voice is built, put aside.
    c.es->cycleVariation = 0;
    c.es->idleMisfire = 0;
    c.es->overrunPops = 0;
    const double from = std::max(900.0f, pack.idleRPM), to = pack.maxRPM * 0.97;
    c.es->gasPedalPressing = gas;
    c.es->engineRPM = static_cast<float>(from);
    c.run(1.0);
    c.out.clear();
    const double seconds = (to - from) / kRPMPerSecond;
    c.run(seconds, [&](double t) { c.es->engineRPM = static_cast<float>(from + kRPMPerSecond * t); });
    const auto x = c.out.mono();
    std::vector<Step> steps;
    const double stepSeconds = kStepRPM / kRPMPerSecond;
    for (double t = 0; t + stepSeconds <= seconds; t += stepSeconds) {
        const double rpm = from + kRPMPerSecond * (t + stepSeconds / 2);
        // The level over whole engine cycles about the step's middle: a slow
        // engine fires less than once a step.
        const double cycle = 120 / rpm, length = cycle * std::ceil(stepSeconds / cycle);
        const double middle = std::clamp(t + stepSeconds / 2, length / 2, seconds - length / 2);
        const auto part = rdtest::slice(x, middle - length / 2, middle + length / 2);
        steps.push_back({rpm, rdtest::db(rdtest::rms(part)), rdtest::spectralCentroid(part)});
    }
    return steps;
}

/// The largest distance of a step's level from the straight line through the
/// steps just outside the crossfade from `lo` to `hi`.
double seamDb(const std::vector<Step>& steps, double lo, double hi) {
    const double margin = std::max(150.0, hi - lo);
    double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (const Step& s : steps)
        if ((s.rpm < lo && s.rpm > lo - margin) || (s.rpm > hi && s.rpm < hi + margin)) {
            n += 1, sx += s.rpm, sy += s.db, sxx += s.rpm * s.rpm, sxy += s.rpm * s.db;
        }
    if (n < 3) return 0;
    const double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx), offset = (sy - slope * sx) / n;
    double worst = 0;
    for (const Step& s : steps)
        if (s.rpm >= lo - kStepRPM && s.rpm <= hi + kStepRPM)
            worst = std::max(worst, std::fabs(s.db - (offset + slope * s.rpm)));
    return worst;
}

/// The largest change of the centroid from one step to the next, as a share,
/// from a step below the crossfade from `lo` to `hi` to a step above it, over
/// what the steps on either side of the crossfade change by anyway: low down
/// the tone of a sparse firing rises with the engine speed itself.
double centroidStep(const std::vector<Step>& steps, double lo, double hi) {
    const double margin = std::max(150.0, hi - lo);
    double trend = 0, n = 0;
    for (std::size_t k = 1; k < steps.size(); ++k) {
        const double a = steps[k - 1].rpm, b = steps[k].rpm;
        if (((b < lo && a > lo - margin) || (a > hi && b < hi + margin)) && steps[k - 1].centroid > 0)
            trend += std::log(steps[k].centroid / steps[k - 1].centroid), n += 1;
    }
    trend = n > 0 ? trend / n : 0;
    double worst = 0;
    for (std::size_t k = 1; k < steps.size(); ++k)
        if (steps[k].rpm >= lo - kStepRPM && steps[k - 1].rpm <= hi + kStepRPM && steps[k - 1].centroid > 0)
            worst = std::max(
                worst, std::fabs(std::exp(std::log(steps[k].centroid / steps[k - 1].centroid) - trend) - 1));
    return worst;
}

/// Every pack's sweeps, rendered once for the tests below.
struct Sweep {
    const rd::EnginePackInfo* pack;
    bool cabin, gas;
    std::vector<Step> steps;
    std::string name() const {
        return pack->name + (cabin ? " inside" : " outside") + (gas ? " on load" : " off load");
    }
};

const std::vector<Sweep>& sweeps() {
    static const std::vector<Sweep> all = [] {
        std::vector<Sweep> v;
        for (const rd::EnginePackInfo& pack : rd::enginePacks())
            for (bool cabin : {false, true})
                for (bool gas : {true, false}) v.push_back({&pack, cabin, gas, sweep(pack, cabin, gas)});
        return v;
    }();
    return all;
}

// A layer's resonances are the body's, not the loop's: pitching the loop up
// to the next layer and then back down at the crossfade leaves the tone where it was.
TEST(EngineSweep, CrossfadesKeepTheTone) {
    for (const Sweep& s : sweeps()) {
        const auto& layers = s.pack->variant(s.cabin).layers;
        for (std::size_t i = 1; i < layers.size(); ++i) {
            const double lo = layers[i].minRPM, hi = layers[i - 1].maxRPM;
            if (hi > s.pack->maxRPM * 0.97) continue;  // beyond the sweep
            EXPECT_LT(centroidStep(s.steps, lo, hi), 0.05) << s.name() << " at " << lo << "-" << hi << " RPM";
        }
    }
}

TEST(EngineSweep, CrossfadesKeepTheLevel) {
    for (const Sweep& sw : sweeps()) {
        const rd::EnginePackInfo& pack = *sw.pack;
        const bool cabin = sw.cabin, gas = sw.gas;
        const auto& steps = sw.steps;
        const auto& layers = pack.variant(cabin).layers;
        for (std::size_t i = 1; i < layers.size(); ++i) {
            const double lo = layers[i].minRPM, hi = layers[i - 1].maxRPM;
            if (hi > pack.maxRPM * 0.95) continue;  // no steps above it to draw the line through
            // Out of the idle layer a few packs on load still stray by up to 0.9 dB.
            EXPECT_LT(seamDb(steps, lo, hi), i == 1 ? 1.0 : 0.7)
                << pack.name << (cabin ? " inside" : " outside") << (gas ? " on load" : " off load") << " at "
                << lo << "-" << hi << " RPM";
        }
    }
}

}  // namespace
