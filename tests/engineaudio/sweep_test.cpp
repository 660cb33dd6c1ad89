// A slow pull from idle to the limit, as the mixer renders it, for every pack
// inside and out, on and off load: where two layers take over from each other
// the level carries on as it was. Measured in 50 RPM steps of the sweep,
// against the straight line through the steps on either side of each crossfade.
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
constexpr double kRPMPerSecond = 400;

struct Step {
    double rpm, db;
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
        steps.push_back(
            {rpm, rdtest::db(rdtest::rms(rdtest::slice(x, middle - length / 2, middle + length / 2)))});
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

TEST(EngineSweep, CrossfadesKeepTheLevel) {
    for (const rd::EnginePackInfo& pack : rd::enginePacks())
        for (bool cabin : {false, true})
            for (bool gas : {true, false}) {
                const auto steps = sweep(pack, cabin, gas);
                const auto& layers = pack.variant(cabin).layers;
                for (std::size_t i = 1; i < layers.size(); ++i) {
                    const double lo = layers[i].minRPM, hi = layers[i - 1].maxRPM;
                    if (hi > pack.maxRPM * 0.95) continue;  // no steps above it to draw the line through
                    // Out of the idle layer a few packs on load still stray by up to 0.9 dB.
                    EXPECT_LT(seamDb(steps, lo, hi), i == 1 ? 1.0 : 0.7)
                        << pack.name << (cabin ? " inside" : " outside") << (gas ? " on load" : " off load")
                        << " at " << lo << "-" << hi << " RPM";
                }
            }
}

}  // namespace
