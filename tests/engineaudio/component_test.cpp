// The engine-sound component, heard through the mixer: every pack's pitch,
// loads, views, distance and the extra layers, measured on the rendered signal.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <string>

#include "engine/engine.h"
#include "engine/mixer.h"
#include "platform/engineaudio.h"
#include "sounddesign/enginepacks.h"
#include "sounddesign/library.h"
#include "tests/engineaudio/engine_fixture.h"
#include "tests/support/signal.h"

namespace {

using rdtest::Car;
using rdtest::kFrame;

double firing(const rd::EnginePackInfo& p, double rpm) { return rpm / 60 * p.cylinders / 2; }

TEST(EngineSound, EveryPackFiresAtItsFiringFrequency) {
    for (const rd::EnginePackInfo& pack : rd::enginePacks())
        for (bool cabin : {false, true})
            for (float rpm : {1000.0f, 3000.0f, 6000.0f}) {
                Car c(pack.name, cabin, 1, [](rd::EngineSound& es) { es.maxRPM = 8000; });
                const auto x = c.steady(rpm);
                const double want = firing(pack, rpm);
                EXPECT_NEAR(rdtest::fundamentalNear(x, want), want, want * 0.03)
                    << pack.name << (cabin ? " interior" : " exterior") << " at " << rpm;
            }
}

TEST(EngineSound, RpmSweepRisesSmoothlyWithoutClicks) {
    for (const rd::EnginePackInfo& pack : rd::enginePacks()) {
        Car c(pack.name, false, 1, [](rd::EngineSound& es) { es.maxRPM = 8000; });
        // The natural roughness of the sound at steady speeds from the sweep's start up is the yardstick.
        double roughest = 0;
        for (float rpm : {1000.0f, 1500.0f, 3500.0f, 6500.0f})
            roughest = std::max(roughest, rdtest::clickRatio(c.steady(rpm)));
        c.out.clear();
        c.es->engineRPM = 1000;
        c.run(0.3);
        // 1000 to 7000 RPM in six seconds, the same musical rate all the way.
        auto rpmAt = [](double t) { return 1000 * std::pow(7.0, std::clamp(t, 0.0, 6.0) / 6); };
        c.run(6.0, [&](double t) { c.es->engineRPM = static_cast<float>(rpmAt(t)); });
        const auto x = c.out.mono();
        ASSERT_TRUE(rdtest::allFinite(x)) << pack.name;
        EXPECT_LT(rdtest::clickRatio(rdtest::slice(x, 0.3, 6.3)), 1.5 * roughest) << pack.name;
        // The fundamental follows the sweep, window by window.
        double previous = 0;
        for (double t = 1.0; t < 5.6; t += 0.5) {
            const double want = firing(pack, rpmAt(t));
            const double length = std::max(0.3, 5.5 / want);
            const double f =
                rdtest::fundamentalNear(rdtest::slice(x, 0.3 + t - length / 2, 0.3 + t + length / 2), want);
            EXPECT_NEAR(f, want, want * 0.06) << pack.name << " at " << rpmAt(t);
            EXPECT_GT(f, previous) << pack.name << " at " << rpmAt(t);
            previous = f;
        }
    }
}

TEST(EngineSound, OnLoadIsLouderThanOffLoadAndTheCabinIsDarker) {
    for (const rd::EnginePackInfo& pack : rd::enginePacks()) {
        for (auto type : {rd::OffLoadType::Prerecorded, rd::OffLoadType::Simulated}) {
            Car c(pack.name, false, 1, [&](rd::EngineSound& es) { es.offLoadType = type; });
            const double on = rdtest::rms(c.steady(3000, true));
            const double off = rdtest::rms(c.steady(3000, false));
            EXPECT_GT(rdtest::db(on / off), 3.0) << pack.name << " off-load type " << static_cast<int>(type);
        }
        Car outside(pack.name, false), inside(pack.name, true);
        for (float rpm : {1500.0f, 4500.0f})
            EXPECT_LT(rdtest::spectralCentroid(inside.steady(rpm)),
                      0.9 * rdtest::spectralCentroid(outside.steady(rpm)))
                << pack.name << " at " << rpm;
    }
}

TEST(EngineSound, BeyondMaximumDistanceItIsSilentAndNotAudible) {
    struct Case {
        rd::OptimisationMode mode;
        bool sourcesLeft;  // whether the voice keeps its sources while inaudible
    };
    for (Case k : {Case{rd::OptimisationMode::Off, true}, Case{rd::OptimisationMode::Pause, true},
                   Case{rd::OptimisationMode::Destroy, false}}) {
        Car c("v8", false, 300, [&](rd::EngineSound& es) { es.optimisationMode = k.mode; });
        const auto far = c.steady(4000);
        EXPECT_FALSE(c.es->isAudible);
        EXPECT_LT(rdtest::peakAbs(far), 1e-6);
        EXPECT_EQ(static_cast<bool>(c.car->find("EngineVoice")), k.sourcesLeft);
        EXPECT_EQ(c.es->maxRPMSource.isSet(), k.sourcesLeft);
        if (k.mode == rd::OptimisationMode::Pause) {
            EXPECT_EQ(c.mixer.soundingVoices(), 0);
        }
        // Driving up to the listener brings it back.
        c.car->transform().setLocalPosition({0, 0, 20});
        const auto near = c.steady(4000);
        EXPECT_TRUE(c.es->isAudible);
        EXPECT_GT(rdtest::rms(near), 0.01);
        EXPECT_TRUE(c.es->maxRPMSource.isSet());
    }
    // Between the distances the judgement follows the loudness against the optimisation level.
    Car c("four", false, 150, [](rd::EngineSound& es) { es.optimisationLevel = 0.01f; });
    c.run(0.1);
    EXPECT_FALSE(c.es->isAudible);  // the log rolloff has it at 0.0054 there
    c.es->optimisationLevel = 0.001f;
    c.run(0.1);
    EXPECT_TRUE(c.es->isAudible);
}

TEST(EngineSound, RevLimiterLayerAndLimiter) {
    Car c("four", false, 1, [](rd::EngineSound& es) { es.maxRPM = 6000; });
    const auto limited = c.steady(9000);
    // Held at the limit, bouncing a little under it.
    const double f = rdtest::fundamentalNear(limited, 200);
    EXPECT_GT(f, 200 * 0.96);
    EXPECT_LT(f, 200 * 1.01);
    ASSERT_TRUE(c.es->maxRPMSource.isSet());
    EXPECT_GT(c.es->maxRPMSource->volume, 0.9f);
    EXPECT_TRUE(c.es->maxRPMSource->isPlaying());
    // Well below the limit the layer is quiet; its volume is the curve's.
    c.steady(5700);
    EXPECT_NEAR(c.es->maxRPMSource->volume, c.es->maxRPMVolumeCurve.evaluate(0.95f), 0.02f);
    c.steady(3000);
    EXPECT_LT(c.es->maxRPMSource->volume, 0.001f);
    // Without the limiter the engine runs past the maximum and has no limiter layer.
    c.es->rpmLimiter = false;
    const auto free = c.steady(9000);
    EXPECT_FALSE(c.es->maxRPMSource.isSet());
    EXPECT_NEAR(rdtest::fundamentalNear(free, 300), 300, 9);
}

TEST(EngineSound, TheLimiterIsHeardOnlyAtTheLimit) {
    // Within 2 % of the maximum: the stutter and the crackle's cue (curve above 0.9).
    for (const rd::EnginePackInfo& pack : rd::enginePacks()) {
        Car c(pack.name, false, 1, [&](rd::EngineSound& es) { es.maxRPM = pack.maxRPM; });
        struct Case {
            float share;
            bool heard;
        } cases[] = {{0.9f, false}, {0.97f, false}, {0.985f, true}, {1.0f, true}};
        for (const Case& k : cases) {
            c.steady(k.share * pack.maxRPM);
            ASSERT_TRUE(c.es->maxRPMSource.isSet()) << pack.name;
            EXPECT_EQ(c.es->maxRPMSource->volume > 0.01f, k.heard) << pack.name << " at " << k.share;
        }
        EXPECT_LT(c.es->maxRPMVolumeCurve.evaluate(0.98f), 0.01f);
        EXPECT_GT(c.es->maxRPMVolumeCurve.evaluate(0.999f), 0.9f);
    }
}

TEST(EngineSound, TheTurboSpoolsWithLoadAndBlowsOffOnLiftOff) {
    Car c("turbo4", false, 1, [](rd::EngineSound& es) {
        es.maxRPM = 7000;
        es.gasPedalPressing = false;
    });
    const rd::ObjectRef voice = c.car->find("EngineVoice");
    ASSERT_TRUE(voice);
    rd::Ref<rd::AudioSource> whistle, blowOff;
    for (const auto& s : voice->getComponentsInChildren<rd::AudioSource>()) {
        if (s->clip.get() == c.es->turboClip.get()) whistle = s;
        if (s->clip.get() == c.es->blowOffClip.get()) blowOff = s;
    }
    ASSERT_TRUE(whistle && blowOff);
    // Off load there is no boost, however fast the engine turns.
    c.steady(5000, false);
    EXPECT_LT(c.es->turboBoost, 0.01f);
    EXPECT_FALSE(whistle->isPlaying() && whistle->volume > 0.01f);
    // Under load it builds over a fraction of a second, more at high RPM than low,
    // and the whistle rises in level and pitch with it.
    c.es->engineRPM = 2500;
    c.es->gasPedalPressing = true;
    c.run(0.2);
    const float early = c.es->turboBoost;
    c.run(1.5);
    const float low = c.es->turboBoost, lowPitch = whistle->pitch, lowVolume = whistle->volume;
    EXPECT_GT(low, early);
    c.es->engineRPM = 5500;
    c.run(1.5);
    const float high = c.es->turboBoost;
    EXPECT_GT(high, low + 0.2f);
    EXPECT_GT(high, 0.8f);
    EXPECT_GT(whistle->pitch, lowPitch);
    EXPECT_GT(whistle->volume, lowVolume);
    // Lifting off vents it: the blow-off plays at once and the boost is gone.
    c.es->gasPedalPressing = false;
    c.run(1.0 / 60);
    EXPECT_TRUE(blowOff->isPlaying());
    EXPECT_LT(c.es->turboBoost, 0.3f);
    c.run(1.5);
    EXPECT_LT(c.es->turboBoost, 0.01f);
    EXPECT_FALSE(blowOff->isPlaying()) << "a one-shot";
    // A lift-off without boost built up does not blow off.
    c.es->engineRPM = 1500;
    c.es->gasPedalPressing = true;
    c.run(0.3);
    c.es->gasPedalPressing = false;
    c.run(1.0 / 60);
    EXPECT_FALSE(blowOff->isPlaying());
    // Engines without a turbo have neither.
    Car n("v8");
    EXPECT_FALSE(n.es->turboClip.isSet());
    EXPECT_FALSE(n.es->blowOffClip.isSet());
}

TEST(EngineSound, PitchMultiplierAndAggressiveness) {
    Car c("v8", false, 1);
    const auto plain = c.steady(3000);
    c.es->pitchMultiplier = 1.5f;
    EXPECT_NEAR(rdtest::fundamentalNear(c.steady(3000), 300), 300, 9);
    c.es->pitchMultiplier = 1;
    c.es->aggressivenessVolume = 1;
    EXPECT_GT(rdtest::db(rdtest::rms(c.steady(3000)) / rdtest::rms(plain)), 1.5);
}

TEST(EngineSound, AShiftIsHeard) {
    // Full throttle at 6000, then a shift: the pedal lifts for a quarter second
    // and the engine drops to 4000.
    Car c("turbo4", false, 1);
    c.steady(6000);
    c.out.clear();
    c.run(1.0, [&](double t) {
        const bool shifting = t >= 0.3 && t < 0.55;
        c.es->gasPedalPressing = !shifting;
        c.es->engineRPM = t < 0.3 ? 6000 : 4000;
    });
    const auto x = c.out.mono();
    const double before = rdtest::rms(rdtest::slice(x, 0.1, 0.3));
    const double during = rdtest::rms(rdtest::slice(x, 0.4, 0.55));
    EXPECT_LT(rdtest::db(during / before), -3.0);
    EXPECT_NEAR(rdtest::fundamentalNear(rdtest::slice(x, 0.4, 0.55), 133), 133.3, 6);
    EXPECT_NEAR(rdtest::fundamentalNear(rdtest::slice(x, 0.7, 1.0), 133), 133.3, 4);
}

TEST(EngineSound, WindReverseWhineAndBeep) {
    // No pack: only the extra layers sound.
    auto make = [](std::function<void(rd::EngineSound&)> more) {
        return std::make_unique<Car>("", false, 1, [more](rd::EngineSound& es) {
            es.maxRoadSpeed = 250;
            more(es);
        });
    };
    {
        auto c = make([](rd::EngineSound& es) { es.windNoise = rd::WindNoise::On; });
        c->es->roadSpeed = 0;
        c->run(0.5);
        EXPECT_LT(rdtest::rms(c->last(0.3)), 1e-6);
        c->es->roadSpeed = 60;
        c->run(0.5);
        const double slow = rdtest::rms(c->last(0.3));
        c->es->roadSpeed = 240;
        c->run(0.5);
        const double fast = rdtest::rms(c->last(0.3));
        EXPECT_GT(slow, 1e-3);
        EXPECT_GT(rdtest::db(fast / slow), 6.0);
        c->es->windNoise = rd::WindNoise::Off;
        c->run(0.3);
        EXPECT_LT(rdtest::rms(c->last(0.2)), 1e-6);
    }
    {
        // Wind clip numbers pick from the library's table, interior from its second half.
        auto c = make([](rd::EngineSound& es) {
            es.windNoise = rd::WindNoise::On;
            es.windClipNumber = 3;
            es.interior = true;
            es.roadSpeed = 100;
        });
        c->run(0.1);
        auto voice = c->car->find("EngineVoice");
        ASSERT_TRUE(voice);
        EXPECT_EQ(voice->getComponent<rd::AudioSource>()->clip->name(), "wind/8");
    }
    for (const auto& [table, heard] : {std::pair{rd::EngineSoundClipTables::Table{"wind", 4}, "wind/6"},
                                       {rd::EngineSoundClipTables::Table{"wind", 2}, "wind/3"},
                                       {rd::EngineSoundClipTables::Table{}, "none"}}) {
        // The package's settings say how many variants a view has, and whether there is a table.
        SCOPED_TRACE(heard);
        rd::EngineSoundClipTables tables;
        tables.wind = table;
        Car c(
            "", true, 1,
            [](rd::EngineSound& es) {
                es.windNoise = rd::WindNoise::On;
                es.windClipNumber = 3;
                es.roadSpeed = 100;
            },
            tables);
        c.run(0.1);
        const rd::ObjectRef voice = c.car->find("EngineVoice");
        ASSERT_TRUE(voice);
        const rd::Ref<rd::AudioSource> source = voice->getComponent<rd::AudioSource>();
        EXPECT_EQ(source ? source->clip->name() : "none", heard);
    }
    {
        auto c = make([](rd::EngineSound& es) {
            es.reverseGearSound = true;
            es.reverseBeep = true;
            es.roadSpeed = 5;
        });
        c->run(0.5);
        EXPECT_LT(rdtest::rms(c->last(0.3)), 1e-6);  // not reversing
        c->es->reverseBeep = false;
        c->es->isReversing = true;
        c->run(0.5);
        const auto slow = c->last(0.4);
        c->es->roadSpeed = 30;
        c->run(0.5);
        const auto fast = c->last(0.4);
        EXPECT_GT(rdtest::rms(slow), 1e-3);
        EXPECT_GT(rdtest::dominantFrequency(fast), 1.5 * rdtest::dominantFrequency(slow));
        // The beep: on and off in its cadence, only while reversing.
        c->es->reverseGearSound = false;
        c->es->reverseBeep = true;
        c->run(2.0);
        const auto beeps = c->last(2.0);
        double loudest = 0, quietest = 1;
        for (double t = 0; t + 0.1 <= 2.0; t += 0.1) {
            const double r = rdtest::rms(rdtest::slice(beeps, t, t + 0.1));
            loudest = std::max(loudest, r);
            quietest = std::min(quietest, r);
        }
        EXPECT_GT(loudest, 0.05);
        EXPECT_LT(quietest, 1e-4);
        c->es->isReversing = false;
        c->run(0.3);
        EXPECT_LT(rdtest::rms(c->last(0.2)), 1e-6);
        // Disabled, nothing is left of the sound.
        c->es->isReversing = true;
        c->es->setEnabled(false);
        c->run(0.2);
        EXPECT_FALSE(c->car->find("EngineVoice"));
        EXPECT_LT(rdtest::rms(c->last(0.1)), 1e-6);
        c->es->setEnabled(true);
        c->run(0.5);
        EXPECT_GT(rdtest::rms(c->last(0.5)), 0.01);
    }
}

using rdtest::modulationDepth;

TEST(EngineSound, AtIdleTheLoopIsNotHeardRepeating) {
    // The lowest layer's loop at idle, heard for three of its lengths (about 2 s
    // each): its level may rise and fall with the engine cycle, as an engine's
    // does, but whatever differs between the loop's cycles comes back once a
    // loop and is heard as the recording repeating. So no modulation at the
    // loop's rate, or a multiple of it below the cycle's, stronger than the
    // cycle's own (at the cycle's rate and its multiples below the firing
    // rate), or than the engine's own unevenness from cycle to cycle, which
    // has no rhythm (measured between the loop's multiples); an electric
    // motor, without a cycle to speak of, stays under 1 %.
    for (const rd::EnginePackInfo& pack : rd::enginePacks())
        for (bool cabin : {false, true})
            for (bool gas : {false, true}) {
                const std::string what =
                    pack.name + (cabin ? " interior" : " exterior") + (gas ? " on load" : " off load");
                const float idle = pack.hasExhaust ? pack.idleRPM : 1200.0f;
                Car c(pack.name, cabin, 1, [&](rd::EngineSound& es) { es.maxRPM = pack.maxRPM; });
                c.steady(idle, gas);
                const rd::EngineLayerClips& layer = pack.variant(cabin).layers[0];
                const rd::ClipRef clip = c.e.assets().clip(gas ? layer.onLoad : layer.offLoad);
                ASSERT_TRUE(clip) << what;
                const int cycles = static_cast<int>(std::lround(clip->length() * layer.naturalRPM / 120));
                const double period = clip->length() * layer.naturalRPM / idle;  // as heard
                c.out.clear();
                c.run(3 * period + 0.1);
                std::vector<double> power;
                for (float v : rdtest::slice(c.out.mono(), 0, 3 * period))
                    power.push_back(static_cast<double>(v) * v);
                double loop = 0, cycle = 0, uneven = 0;
                for (int m = 1; m < cycles; ++m) {
                    loop = std::max(loop, modulationDepth(power, 48000, m / period));
                    uneven = std::max(uneven, modulationDepth(power, 48000, (m + 0.5) / period));
                }
                for (int j = 1; j <= std::max(1, pack.cylinders - 1); ++j)
                    cycle = std::max(cycle, modulationDepth(power, 48000, j * cycles / period));
                EXPECT_LE(loop, std::max({cycle, 1.5 * uneven, 0.01}))
                    << what << ": loop " << loop << ", cycle " << cycle << ", unevenness " << uneven;
            }
}

}  // namespace
