// The game's race heard as a player hears it: what a contact sounds like, an
// opponent heard from the cockpit, and a click against the music. Measured on
// the rendered signal.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/mixer.h"
#include "platform/audio.h"
#include "platform/keyboard.h"
#include "platform/ui.h"
#include "platform/vehicle.h"
#include "scenes/scenes.h"
#include "tests/support/fresh_launch.h"
#include "tests/support/race_start.h"
#include "tests/support/scene_fixture.h"
#include "tests/support/signal.h"

namespace rd {
namespace {

constexpr int kRate = 48000;
const std::string kCar = "PlayerCars/Car01";
const std::string kRival = "OpponentStart/Opponents/Car01";

struct Heard : rdtest::SceneFixture {
    Mixer mixer;
    rdtest::Capture out;

    Heard() {
        rdtest::freshLaunch();
        registerGameScenes(engine);
        mixer.setSink(&out);
        engine.setAudioOutput(&mixer);
    }
    double now() const { return static_cast<double>(out.left.size()) / kRate; }
    VehicleController& car(const std::string& path) { return *at<VehicleController>(path); }
};

/// The loudest 10 ms above 2 kHz (where an impact's crunch is and the engine's body is not), dB.
double loudestHighDb(const std::vector<float>& x) {
    rd::synth::Biquad a = rd::synth::Biquad::highPass(2000), b = rd::synth::Biquad::highPass(2000);
    std::vector<float> high(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) high[i] = b(a(x[i]));
    double loudest = 0;
    for (std::size_t i = 0; i + 480 <= high.size(); i += 240)
        loudest = std::max(loudest, rdtest::rms({high.begin() + static_cast<long>(i),
                                                 high.begin() + static_cast<long>(i + 480)}));
    return rdtest::db(loudest);
}

TEST(RaceNoises, AHarderHitOnTheWallSoundsLouder) {
    // Into the outer wall at 30 degrees from the chase view, harder each time.
    std::vector<double> levels;
    for (const float speed : {6.0f, 14.0f, 30.0f}) {
        SCOPED_TRACE(speed);
        Heard h;
        h.load("race");
        rdtest::skipRaceStart(h.engine);
        h.engine.find("OpponentStart")->setActive(false);
        h.seconds(1);
        const float wall = kTrackHalfWidth + kBarrierGap;
        h.car(kCar).placeAt({{80 + wall - 3, 0, -60}, 0.52f}, speed);
        const double from = h.now();
        h.seconds(0.6);
        const auto noises = h.at<VehicleNoises>(kCar + "/Noises");
        ASSERT_GE(noises->impacts(), 1) << "it hit the wall";
        levels.push_back(loudestHighDb(rdtest::slice(h.out.mono(), from, h.now())));
    }
    EXPECT_GT(levels[1], levels[0] + 3);
    EXPECT_GT(levels[2], levels[1] + 3);
}

TEST(RaceNoises, AnOpponentHeardFromTheCockpitIsACarOutsideFarUnderTheOwnEngine) {
    // Both cars at idle on the first straight, the camera in the player's seat.
    auto heard = [](bool own, float ahead) -> double {
        Heard h;
        h.load("race");
        rdtest::skipRaceStart(h.engine);
        h.seconds(1.5);  // the opponent comes alive at one second
        h.at<VehicleCamera>("MainCamera")->activePreset = 2;
        EXPECT_TRUE(h.at<VehicleCamera>("MainCamera")->isFirstPerson());
        // Each heard alone: the other's engine sounds off.
        h.engine.find((own ? kRival : kCar) + "/EngineSounds")->setActive(false);
        h.car(kRival).controlSource()->setEnabled(false);
        const VehiclePose grid = h.car(kCar).currentPose();
        h.car(kRival).placeAt({grid.position + Vec3{0, 0, ahead}, 0});
        h.seconds(1);
        const double from = h.now();
        h.seconds(1);
        return rdtest::db(rdtest::rms(rdtest::slice(h.out.mono(), from, h.now())));
    };
    const double own = heard(true, 50);
    double last = 0;
    for (const float ahead : {50.0f, 100.0f, 200.0f}) {
        SCOPED_TRACE(ahead);
        const double rival = heard(false, ahead);
        EXPECT_LT(rival, own - 15) << "the opponent's interior heard through the walls";
        if (ahead > 50) {
            EXPECT_LT(rival, last - 3) << "and fainter farther away";
        }
        last = rival;
    }
}

/// The level of `x` between two corners, dB (two second-order filters each side).
double bandDb(const std::vector<float>& x, float fromHz, float toHz) {
    using rd::synth::Biquad;
    Biquad h1 = Biquad::highPass(fromHz), h2 = Biquad::highPass(fromHz);
    Biquad l1 = Biquad::lowPass(toHz), l2 = Biquad::lowPass(toHz);
    std::vector<float> band(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) band[i] = l2(l1(h2(h1(x[i]))));
    return rdtest::db(rdtest::rms(band));
}

TEST(RaceNoises, AFarOpponentSoundsDullerNotOnlyQuieter) {
    // The opponent revving on the first straight, ahead of the player's car,
    // heard from the chase view with nothing else sounding: its highs against
    // its body, near and far.
    auto balance = [](float ahead) -> double {
        Heard h;
        h.load("race");
        rdtest::skipRaceStart(h.engine);
        h.seconds(1.5);  // the opponent comes alive at one second
        musicGroup(h.engine).volume = 0;
        h.engine.find(kCar + "/EngineSounds")->setActive(false);
        h.engine.find(kCar + "/SoundEffects")->setActive(false);
        h.car(kRival).controlSource()->setEnabled(false);
        const VehiclePose grid = h.car(kCar).currentPose();
        h.car(kRival).placeAt({grid.position + Vec3{0, 0, ahead}, 0});
        h.seconds(1);
        const double from = h.now();
        h.seconds(1.5);
        const auto x = rdtest::slice(h.out.mono(), from, h.now());
        return bandDb(x, 6000, 16000) - bandDb(x, 150, 1000);
    };
    // (Much farther, an idling car is too faint to be played at all.)
    const double nearBy = balance(20), far = balance(150);
    EXPECT_LT(far, nearBy - 6) << "highs against body: " << nearBy << " dB at 20 m, " << far
                               << " dB at 150 m";
}

TEST(RaceNoises, TheMusicStepsBackAFewDecibelsWhileThePlayersEnginePulls) {
    Heard h;
    h.load("race");
    h.seconds(1);
    MixerGroup& music = musicGroup(h.engine);
    const float before = music.effectiveVolume();
    EXPECT_FLOAT_EQ(music.duck, 1) << "at idle, as the player set it";
    h.engine.keyboard().hold(Key::Up);
    h.seconds(2);
    const double down = rdtest::db(music.effectiveVolume() / before);
    EXPECT_LT(down, -2);
    EXPECT_GT(down, -6) << "a few decibels, not gone";
    h.engine.keyboard().release(Key::Up);
    h.seconds(4);
    EXPECT_GT(rdtest::db(music.effectiveVolume() / before), -0.5) << "back off load";
    // Leaving the race mid-pull leaves the music as the player set it.
    h.engine.keyboard().hold(Key::Up);
    h.seconds(1);
    h.load("m");
    EXPECT_FLOAT_EQ(music.duck, 1);
}

TEST(RaceNoises, AMenuClickIsHeardUnderTheMusic) {
    Heard h;
    h.load("m");
    h.seconds(2);
    const auto music = rdtest::slice(h.out.mono(), 1, 2);
    // The click alone: the music stopped.
    musicGroup(h.engine).volume = 0;
    h.seconds(0.5);
    const Ref<Button> next = h.at<Button>("Canvas/NextCarButton");
    ASSERT_TRUE(next);
    const double from = h.now();
    h.engine.queueEvent([next] { next->click(); });
    h.seconds(0.3);
    const auto click = rdtest::slice(h.out.mono(), from, h.now());
    ASSERT_GT(rdtest::peakAbs(click), 0.005) << "the click is heard";
    EXPECT_LT(rdtest::peakAbs(click), rdtest::peakAbs(music));
    // Its 30 ms against the music's steady level.
    double loudest = 0;
    for (std::size_t i = 0; i + 1440 <= click.size(); i += 240)
        loudest = std::max(loudest, rdtest::rms({click.begin() + static_cast<long>(i),
                                                 click.begin() + static_cast<long>(i + 1440)}));
    EXPECT_LT(rdtest::db(loudest), rdtest::db(rdtest::rms(music)) - 3);
}

}  // namespace
}  // namespace rd
