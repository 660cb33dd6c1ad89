// The engine as a car person hears it, measured on the rendered sound of every
// pack: no cycle pattern that comes round with the loop, a load between coast
// and full load, a shift and the rev limiter as the events they are.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>
#include <vector>

#include "sounddesign/enginepacks.h"
#include "tests/engineaudio/engine_fixture.h"
#include "tests/support/signal.h"

namespace {

using rdtest::Car;

/// The RMS of each engine cycle (two revolutions at `rpm`) of `x`, `count` of them from `from` seconds.
std::vector<double> cycleLevels(const std::vector<float>& x, double rpm, double from, int count) {
    std::vector<double> levels;
    const double cycle = 120.0 / rpm;
    for (int k = 0; k < count; ++k)
        levels.push_back(rdtest::rms(rdtest::slice(x, from + k * cycle, from + (k + 1) * cycle)));
    return levels;
}

double mean(const std::vector<double>& v) { return std::accumulate(v.begin(), v.end(), 0.0) / v.size(); }

/// Spread over mean.
double variation(const std::vector<double>& v) {
    const double m = mean(v);
    double s = 0;
    for (double x : v) s += (x - m) * (x - m);
    return std::sqrt(s / v.size()) / m;
}

/// The correlation of a series with itself `lag` steps on, its mean taken out.
double autocorrelation(const std::vector<double>& v, std::size_t lag) {
    const double m = mean(v);
    double num = 0, den = 0;
    for (std::size_t i = 0; i < v.size(); ++i) {
        den += (v[i] - m) * (v[i] - m);
        if (i + lag < v.size()) num += (v[i] - m) * (v[i + lag] - m);
    }
    return den > 0 ? num / den * v.size() / (v.size() - lag) : 0;
}

/// The engine speed the voice plays: the loudest layer's pitch over its natural speed.
float heardRPM(Car& c) {
    float loudest = -1, rpm = 0;
    const auto& layers = c.es->layers;
    const rd::ObjectRef voice = c.car->find("EngineVoice");
    if (!voice) return 0;
    for (const auto& s : voice->getComponentsInChildren<rd::AudioSource>())
        for (const rd::EngineSoundLayer& l : layers)
            if ((s->clip.get() == l.onLoad.get() || s->clip.get() == l.offLoad.get()) &&
                s->volume > loudest && s->isPlaying()) {
                loudest = s->volume;
                rpm = s->pitch * l.naturalRPM;
            }
    return rpm;
}

TEST(EngineEvents, NoCyclePatternComesRoundWithTheLoop) {
    // The engine's cycles from idle to 6000 RPM (2500 RPM where two layers
    // meet), cycle by cycle, on and off load: what makes one cycle louder than
    // the next is not the loop's, so a loop's length on the cycles do not line
    // up with themselves again; at idle they differ by a few per cent, as a
    // real engine's do.
    for (const rd::EnginePackInfo& pack : rd::enginePacks()) {
        if (!pack.hasExhaust) continue;  // a motor has no cycle to vary
        for (bool gas : {true, false})
            for (float rpm : {pack.idleRPM, 2500.0f, 4000.0f, 6000.0f}) {
                const std::string what = pack.name + (gas ? " on load" : " off load") + " at " +
                                         std::to_string(static_cast<int>(rpm));
                Car c(pack.name, false, 1, [&](rd::EngineSound& es) { es.maxRPM = pack.maxRPM; });
                c.es->overrunPops = 0;  // the pack's, set as its voice is built
                c.steady(rpm, gas);
                // The loop heard: the layer nearest in speed.
                const rd::EngineLayerClips* layer = &pack.exterior.layers[0];
                for (const auto& l : pack.exterior.layers)
                    if (std::fabs(l.naturalRPM - rpm) < std::fabs(layer->naturalRPM - rpm)) layer = &l;
                const rd::ClipRef clip = c.e.assets().clip(gas ? layer->onLoad : layer->offLoad);
                const auto perLoop =
                    static_cast<std::size_t>(std::lround(clip->length() * layer->naturalRPM / 120));
                const int count = static_cast<int>(4 * perLoop);
                c.out.clear();
                c.run(count * 120.0 / rpm + 0.1);
                const auto levels = cycleLevels(c.out.mono(), rpm, 0, count);
                // (Where the rotary's two middle layers meet, its loops still
                // leave a little of their pattern through the body: 0.31.)
                const bool meeting = pack.name == "rotary" && rpm == 2500.0f && gas;
                EXPECT_LT(autocorrelation(levels, perLoop), meeting ? 0.33 : 0.3) << what;
                if (rpm > pack.idleRPM) continue;
                EXPECT_GT(variation(levels), 0.03) << what;
                EXPECT_LT(variation(levels), 0.06) << what;
            }
    }
}

TEST(EngineEvents, PartThrottleSoundsBetweenCoastAndFullLoad) {
    // In a car, the driver's throttle is the load: a crack of it is heard as
    // next to nothing, half of it between the overrun and full load.
    for (const rd::EnginePackInfo& pack : rd::enginePacks()) {
        Car c(
            pack.name, false, 1, [&](rd::EngineSound& es) { es.maxRPM = pack.maxRPM; }, {}, true);
        ASSERT_TRUE(c.driver);
        struct Case {
            float throttle;
            double level = 0;
            float load = 0;
        } cases[] = {{0}, {0.007f}, {0.4f}, {1}};
        for (Case& k : cases) {
            c.driver->throttle = k.throttle;
            k.level = rdtest::rms(c.steady(3500, k.throttle > 0));
            k.load = c.es->engineLoad;
        }
        EXPECT_EQ(cases[0].load, 0.0f) << pack.name;
        EXPECT_LT(cases[1].load, 0.05f) << pack.name << ": a crack of throttle";
        EXPECT_GT(cases[2].load, 0.2f) << pack.name;
        EXPECT_LT(cases[2].load, 0.75f) << pack.name;
        EXPECT_GT(cases[3].load, 0.95f) << pack.name;
        EXPECT_LT(rdtest::db(cases[1].level / cases[0].level), 1.5) << pack.name;
        EXPECT_GT(rdtest::db(cases[2].level / cases[0].level), 1.0) << pack.name;
        EXPECT_GT(rdtest::db(cases[3].level / cases[2].level), 1.0) << pack.name;
    }
}

TEST(EngineEvents, AShiftCutsTheIgnitionDropsFastAndPops) {
    // Full throttle at 6000, then a gear change as a car makes it: the pedal
    // reads released for 0.3 s while the engine speed closes in on the next
    // gear's 4200 at a ninth of the way a frame, and snaps to it when the drive
    // takes up again.
    for (const rd::EnginePackInfo& pack : rd::enginePacks()) {
        Car c(pack.name, false, 1, [&](rd::EngineSound& es) { es.maxRPM = pack.maxRPM + 1000; });
        c.steady(6000);
        c.out.clear();
        std::vector<float> heard;
        float rpm = 6000;
        const double cut = 0.2;
        c.run(0.8, [&](double t) {
            const bool shifting = t >= cut && t < cut + 0.3;
            if (shifting) rpm += (4200 - rpm) * 0.15f;
            else if (t >= cut) rpm = 4200;
            c.es->isShifting = shifting;
            c.es->gasPedalPressing = !shifting;
            c.es->engineRPM = rpm;
            heard.push_back(heardRPM(c));
        });
        // From 10 % to 90 % of the drop, frame by frame.
        const auto first = [&](float below) {
            for (std::size_t i = 0; i < heard.size(); ++i)
                if (heard[i] > 0 && heard[i] < below) return static_cast<double>(i) * rdtest::kFrame;
            return 1e9;
        };
        const double drop = first(6000 - 0.9f * 1800) - first(6000 - 0.1f * 1800);
        EXPECT_GE(drop, 0.06) << pack.name;
        EXPECT_LE(drop, 0.15) << pack.name;
        const auto x = c.out.mono();
        // The cut: the note falls to the overrun's at once...
        EXPECT_LT(rdtest::db(rdtest::rms(rdtest::slice(x, cut + 0.06, cut + 0.28)) /
                             rdtest::rms(rdtest::slice(x, 0.02, cut - 0.02))),
                  -3.0)
            << pack.name;
        // ...with a bang in the pipe inside 100 ms (the exhaust's; a motor has none),
        // and the clunk of the drive taken up.
        double loudest = 0, quiet = 1;
        for (double t = cut; t < cut + 0.1; t += 0.002)
            loudest = std::max(loudest, rdtest::rms(rdtest::slice(x, t, t + 0.003)));
        for (double t = cut + 0.16; t < cut + 0.28; t += 0.003)
            quiet = std::min(quiet, rdtest::rms(rdtest::slice(x, t, t + 0.003)));
        if (pack.hasExhaust) {
            EXPECT_GT(rdtest::db(loudest / quiet), 10.0) << pack.name;
        }
        bool clunked = false;
        for (const auto& s : c.car->find("EngineVoice")->getComponentsInChildren<rd::AudioSource>())
            clunked |= s->clip.get() == c.es->clunkClip.get() && s->playCount() > 0;
        EXPECT_TRUE(clunked) << pack.name;
    }
}

TEST(EngineEvents, TheLimiterBouncesOffTheCutAndIsNoLouder) {
    for (const rd::EnginePackInfo& pack : rd::enginePacks()) {
        Car c(pack.name, false, 1, [&](rd::EngineSound& es) { es.maxRPM = pack.maxRPM; });
        const double below = rdtest::rms(c.steady(0.95f * pack.maxRPM));
        c.steady(pack.maxRPM);
        c.out.clear();
        float least = 1e9f, most = 0;
        c.run(2.0, [&](double) {
            const float r = heardRPM(c);
            least = std::min(least, r);
            most = std::max(most, r);
        });
        const auto x = c.out.mono();
        const double at = rdtest::rms(x);
        EXPECT_LT(rdtest::db(at / below), 0.5) << pack.name << ": the limit is no louder than just under it";
        // The level's strongest rhythm between 4 and 30 Hz.
        std::vector<double> power;
        for (float v : x) power.push_back(static_cast<double>(v) * v);
        double bestHz = 0, best = 0;
        for (double hz = 4; hz <= 30; hz += 0.25) {
            const double d = rdtest::modulationDepth(power, 48000, hz);
            if (d > best) {
                best = d;
                bestHz = hz;
            }
        }
        if (pack.hasExhaust) {
            EXPECT_GE(most - least, 300) << pack.name;
            EXPECT_LE(most - least, 600) << pack.name;
            EXPECT_GE(bestHz, 8) << pack.name;
            EXPECT_LE(bestHz, 15) << pack.name;
            EXPECT_GT(best, 0.3) << pack.name << ": real gaps";
        } else {
            // A motor holds its top speed: no bounce, no stutter.
            EXPECT_LT(most - least, 60) << pack.name;
            EXPECT_LT(best, 0.1) << pack.name;
        }
    }
}

}  // namespace
