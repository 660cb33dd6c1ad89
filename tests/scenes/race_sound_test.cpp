// The game's own race and sound lab, heard: what a player notices when the
// view, the pack or the car changes while driving, and how loud each view is.
// Everything is measured on the rendered signal.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "carsound/VehicleSoundBridge.h"
#include "engine/engine.h"
#include "engine/mixer.h"
#include "platform/audio.h"
#include "platform/engineaudio.h"
#include "platform/ui.h"
#include "platform/vehicle.h"
#include "racecontrols/AdBreakController.h"
#include "scenes/race_hud.h"
#include "scenes/scenes.h"
#include "selection/GameStatsSc.h"
#include "sounddesign/library.h"
#include "tests/support/fresh_launch.h"
#include "tests/support/race_start.h"
#include "tests/support/scene_fixture.h"
#include "tests/support/signal.h"

namespace rd {
namespace {

constexpr float kFrame = 1.0f / 60;
constexpr int kRate = 48000;
const std::string kCar = "PlayerCars/Car01";

/// The game's scenes with a mixer rendering into a capture.
struct Game : rdtest::SceneFixture {
    Engine& e = engine;
    Mixer mixer;
    rdtest::Capture out;

    Game() {
        rdtest::freshLaunch();
        registerGameScenes(e);
        mixer.setSink(&out);
        e.setAudioOutput(&mixer);
    }
    /// The race with the player's car alone, or with the opponent too, without
    /// the start: the car drives from the first frame.
    void race(bool opponent = false) {
        e.loadScene("race");
        frames(1);
        rdtest::skipRaceStart(e);
        if (!opponent) e.find("OpponentStart")->setActive(false);
    }
    /// A click delivered in the next frame's event step, as the real UI does.
    void click(const std::string& path) {
        const Ref<Button> button = e.find(path)->getComponent<Button>();
        ASSERT_TRUE(button) << path;
        e.queueEvent([button] { button->click(); });
    }
    /// A pack's button, in the Sound drawer: opened first, as a player does.
    void pickPack(int p) {
        if (!SoundDrawer::isOpen()) e.find("Canvas/SoundButton")->getComponent<Button>()->click();
        click(kCar + "/SoundPanel/Pack" + std::to_string(p));
    }
    double now() const { return static_cast<double>(out.left.size()) / kRate; }
    /// The packs of the player's car that have a sound built, and how many sounds.
    std::vector<int> soundingPacks(int* sounds = nullptr) const {
        std::vector<int> packs;
        int n = 0;
        for (int p = 0; p < static_cast<int>(kEnginePackNames.size()); ++p) {
            bool any = false;
            for (const char* side : {"Exterior", "Interior"})
                if (e.find(kCar + "/EngineSounds/Pack" + std::to_string(p) + "/" + side + "/EngineVoice")) {
                    any = true;
                    ++n;
                }
            if (any) packs.push_back(p);
        }
        if (sounds) *sounds = n;
        return packs;
    }
};

/// A looping 1 kHz tone on the player's car, heard as loud from every view
/// (no rolloff), to measure the pitch the mixer gives what rides on the car.
Ref<AudioSource> addProbe(Game& g) {
    std::vector<float> tone(kRate);
    for (std::size_t i = 0; i < tone.size(); ++i)
        tone[i] =
            0.5f * static_cast<float>(std::sin(2 * std::numbers::pi * 1000 * static_cast<double>(i) / kRate));
    const Ref<AudioSource> probe = g.e.find(kCar)->createChild("Probe")->addComponent<AudioSource>();
    probe->clip = g.e.assets().addClip(std::make_shared<AudioClip>("probe", kRate, 1, tone));
    probe->loop = true;
    probe->spatialBlend = 1;
    probe->minDistance = 100;
    return probe;
}

/// What happens around a switch at `at` seconds of the recording `x`: the
/// quietest millisecond, the largest step, and the largest step the sound
/// itself makes in the half second before.
/// What happens around a switch at `at` seconds of the recording `x`, against
/// what the sounds on either side do by themselves (the half second before it,
/// and the half second from 0.2 s after it): the quietest millisecond, the
/// quietest 5 ms (an engine dips between its firings; a dropout dips longer)
/// and the largest sample step.
struct AroundSwitch {
    double quietestDb, ownQuietestDb, quietest5Db, ownQuietest5Db, step, ownStep;
};

AroundSwitch around(const std::vector<float>& x, double at) {
    const auto before = rdtest::slice(x, at - 0.6, at - 0.1), after = rdtest::slice(x, at + 0.2, at + 0.7);
    const auto during = rdtest::slice(x, at - 0.05, at + 0.15);
    return {rdtest::quietestMsDb(during),
            std::min(rdtest::quietestMsDb(before), rdtest::quietestMsDb(after)),
            rdtest::quietestMsDb(during, 5),
            std::min(rdtest::quietestMsDb(before, 5), rdtest::quietestMsDb(after, 5)),
            rdtest::maxStep(during),
            std::max(rdtest::maxStep(before), rdtest::maxStep(after))};
}

TEST(RaceSound, SwitchesOfViewPackAndCarNeitherDropOutNorStep) {
    // Each switch at idle and pulling hard in one long gear (so that no gear
    // change, with its drop in level, happens at the switch), with the player's
    // car alone and in the race's mix.
    // The C key goes chase, top-down, cockpit; pressed twice a frame apart it
    // passes the top-down view for a single frame.
    enum class Switch { Cockpit, Chase, TopDown, ThroughTopDown, Pack, NKey };
    const struct {
        Switch what;
        const char* name;
    } switches[] = {{Switch::Cockpit, "to the cockpit"},
                    {Switch::Chase, "back to the chase view"},
                    {Switch::TopDown, "to the top-down view"},
                    {Switch::Chase, "from the top-down view to the chase view"},
                    {Switch::ThroughTopDown, "through the top-down view to the cockpit"},
                    {Switch::Chase, "back to the chase view"},
                    {Switch::Pack, "to the next pack"},
                    {Switch::NKey, "N key"}};
    for (int pack = 0; pack < static_cast<int>(kEnginePackNames.size()); ++pack)
        for (bool pulling : {false, true})
            for (bool opponent : {false, true}) {
                Game g;
                g.race(opponent);
                g.e.find(kCar)->getComponent<VehicleController>()->gearbox.forwardRatios = {0.9f};
                // The opponent too: its gear changes are steps of their own, wherever they fall.
                if (opponent)
                    g.e.find("OpponentStart/Opponents/Car01")
                        ->getComponent<VehicleController>()
                        ->gearbox.forwardRatios = {0.9f};
                const Ref<VehicleCamera> camera = g.e.find("MainCamera")->getComponent<VehicleCamera>();
                g.pickPack(pack);
                if (pulling) g.e.keyboard().hold(Key::Up);
                g.seconds(1.5);
                for (const auto& s : switches) {
                    const double at = g.now();
                    switch (s.what) {
                        case Switch::Cockpit:
                            camera->activePreset = 2;
                            break;
                        case Switch::Chase:
                            camera->activePreset = 0;
                            break;
                        case Switch::TopDown:
                            camera->activePreset = 1;
                            break;
                        case Switch::ThroughTopDown:
                            g.e.keyboard().press(Key::C);
                            g.frames(1);
                            g.e.keyboard().press(Key::C);
                            break;
                        case Switch::Pack:
                            g.pickPack((pack + 1) % static_cast<int>(kEnginePackNames.size()));
                            break;
                        case Switch::NKey:
                            g.e.keyboard().press(Key::N);
                            break;
                    }
                    g.seconds(0.75);
                    const AroundSwitch a = around(g.out.mono(), at);
                    const std::string what = std::string(kEnginePackNames[static_cast<std::size_t>(pack)]) +
                                             ", " + s.name + (pulling ? ", pulling" : ", at idle") +
                                             (opponent ? ", in the race's mix" : ", the player's car alone");
                    // No dropout: in the race's mix no millisecond under -50 dBFS (unless
                    // the engine at idle dips that far by itself, around the zero
                    // crossings of its low firing note: then no deeper than those, give
                    // or take the two sounds' overlap); the player's car alone no deeper
                    // than its own 5 ms troughs, give or take the overlap: where the
                    // pulses of the two recordings fall out of step as they cross, the
                    // electric's whine dips up to 6.5 dB under its own troughs for a few
                    // milliseconds, a dropout by tens of decibels...
                    if (opponent) {
                        EXPECT_GT(a.quietestDb, std::min(-50.0, a.ownQuietestDb - 6)) << what;
                    } else {
                        // (The single falls silent between its firings at idle, below
                        // -80 dBFS: there a dropout cannot be told from its own gaps.)
                        EXPECT_GT(a.quietest5Db, a.ownQuietest5Db < -80 ? -120.0 : a.ownQuietest5Db - 8)
                            << what;
                    }
                    // ...and no step above 0.03 that the sounds themselves do not make
                    // (while they overlap, the two add up: the firings of two bodies
                    // ringing can land together, up to 1.8 times either's own).
                    EXPECT_LE(a.step, std::max(0.03, 2.0 * a.ownStep)) << what;
                }
            }
}

TEST(RaceSound, OnePackSoundsWhateverTheTimingOfThePicks) {
    struct Lead {
        const char* name;
        bool nKey;  // the N key first, else a pick of Pack2
    } leads[] = {{"Pack2 then Pack3", false}, {"N then Pack3", true}};
    for (float scale : {1.0f, 0.3f, 0.0f})
        for (const Lead& lead : leads)
            for (int gap = 0; gap <= 5; ++gap) {
                SCOPED_TRACE(::testing::Message()
                             << lead.name << ", " << gap << " frames apart, time scale " << scale);
                Game g;
                g.race();
                g.e.keyboard().hold(Key::Up);
                g.seconds(1);
                g.e.time().setTimeScale(scale);
                if (lead.nKey) g.e.keyboard().press(Key::N);
                else g.pickPack(2);
                g.frames(gap);
                g.pickPack(3);
                g.seconds(0.5);
                int sounds = 0;
                EXPECT_EQ(g.soundingPacks(&sounds), std::vector<int>{3});
                EXPECT_EQ(sounds, 1) << "one recording of it, exterior or interior";
                EXPECT_GT(rdtest::rms(rdtest::slice(g.out.mono(), g.now() - 0.2, g.now())), 0.01);
                // ...and it keeps following the car.
                if (scale > 0) {
                    const Ref<EngineSound> heard =
                        g.e.find(kCar + "/EngineSounds/Pack3/Exterior")->getComponent<EngineSound>();
                    const Ref<VehicleController> car = g.e.find(kCar)->getComponent<VehicleController>();
                    EXPECT_EQ(heard->engineRPM, car->engineRPM());
                }
            }
}

TEST(RaceSound, TheChaseViewIsAsLoudAsTheCockpitAndLeadsTheMix) {
    // The same drive heard from each view (the physics does not depend on it),
    // compared over the same stretch: the engine's state is the same sample for sample.
    struct Take {
        bool cockpit, opponent, player;
    };
    auto drive = [](int pack, const Take& t) {
        Game g;
        g.race(t.opponent);
        if (!t.player) {
            g.e.find(kCar + "/EngineSounds")->setActive(false);
            g.e.find(kCar + "/SoundEffects")->setActive(false);
        }
        g.pickPack(pack);
        if (t.cockpit) {
            g.e.keyboard().press(Key::C);
            g.frames(1);
            g.e.keyboard().press(Key::C);
        }
        g.seconds(0.5);
        g.e.keyboard().hold(Key::Up);
        g.seconds(3);
        return rdtest::rms(rdtest::slice(g.out.mono(), 1.0, 3.5));
    };
    Game menu;
    menu.e.loadScene("m");
    menu.seconds(3);
    const double music = rdtest::rms(rdtest::slice(menu.out.mono(), 1.0, 3.0));
    for (int pack = 0; pack < static_cast<int>(kEnginePackNames.size()); ++pack) {
        SCOPED_TRACE(kEnginePackNames[static_cast<std::size_t>(pack)]);
        const double chase = drive(pack, {false, false, true}), cockpit = drive(pack, {true, false, true});
        const double others = drive(pack, {false, true, false});
        EXPECT_LT(std::fabs(rdtest::db(chase / cockpit)), 3.0)
            << "chase " << rdtest::db(chase) << " dBFS, cockpit " << rdtest::db(cockpit) << " dBFS";
        // (By under a decibel: the electric, the quietest in this drive, leads by 0.7 dB.)
        EXPECT_GT(rdtest::db(chase / others), 0.5)
            << "the player's engine leads the mix: " << rdtest::db(chase) << " dBFS against "
            << rdtest::db(others) << " dBFS without it";
        EXPECT_GT(rdtest::db(chase / music), 1.0)
            << "and is louder than the menu's music: " << rdtest::db(chase) << " against "
            << rdtest::db(music) << " dBFS";
    }
}

TEST(RaceSound, AViewSwitchIsNoPitchBlip) {
    // A tone that the player's car carries, placed and shifted like its engine
    // and heard alone, through every view switch of the C key (chase, top-down
    // 45 m up, cockpit, chase), standing and pulling away.
    for (bool pulling : {false, true}) {
        SCOPED_TRACE(pulling ? "pulling away" : "standing");
        Game g;
        g.race();
        musicGroup(g.e).volume = engineSoundGroup(g.e).volume = effectsGroup(g.e).volume = 0;
        addProbe(g)->play();
        if (pulling) g.e.keyboard().hold(Key::Up);
        g.seconds(1);
        std::vector<double> switches;
        for (int i = 0; i < 3; ++i) {
            switches.push_back(g.now());
            g.e.keyboard().press(Key::C);
            g.seconds(0.5);
        }
        const auto x = g.out.mono();
        for (double at : switches) {
            // The tone as it was just before, then frame by frame around the
            // switch. A cut heard as motion clamps the shift at half or twice
            // the pitch; driving, what is left of the car's physics steps
            // against the camera's drawn pose moves it by a few tenths of a
            // percent (a percent and more before velocities were smoothed).
            const double before = rdtest::crossingHz(rdtest::slice(x, at - 0.2, at - 0.05));
            for (double t = at - 0.05; t < at + 0.1; t += kFrame / 2)
                EXPECT_NEAR(rdtest::crossingHz(rdtest::slice(x, t, t + kFrame)), before, 0.01 * before)
                    << "switch at " << at << " s, window at " << t << " s";
        }
    }
}

TEST(RaceSound, ASoundStartedOnTheMovingCarIsHeardAtItsPitchFromTheStart) {
    // What starts on the player's car while it drives (another pack, the
    // cockpit's recording, a crackle pop) moves with the camera that follows
    // it: no doppler shift to glide out of, whichever view hears it.
    for (int view : {0, 1, 2}) {
        SCOPED_TRACE(view);
        Game g;
        g.race();
        musicGroup(g.e).volume = engineSoundGroup(g.e).volume = effectsGroup(g.e).volume = 0;
        g.e.find("MainCamera")->getComponent<VehicleCamera>()->activePreset = view;
        g.e.keyboard().hold(Key::Up);
        g.seconds(4);
        ASSERT_GT(g.e.find(kCar)->getComponent<VehicleController>()->speedPerHour(), 80);
        const Ref<AudioSource> probe = addProbe(g);
        const double at = g.now();
        probe->play();
        g.seconds(0.5);
        const auto x = g.out.mono();
        for (double t = at + kFrame; t < at + 0.4; t += kFrame / 2)
            EXPECT_NEAR(rdtest::crossingHz(rdtest::slice(x, t, t + kFrame)), 1000, 5)
                << "window at " << t - at;
    }
}

TEST(RaceSound, TheSoundLabHoldsNoDcAtZeroRpm) {
    for (int pack = 0; pack < static_cast<int>(kEnginePackNames.size()); ++pack) {
        SCOPED_TRACE(kEnginePackNames[static_cast<std::size_t>(pack)]);
        Game g;
        g.e.loadScene("soundlab");
        g.frames(1);
        g.click("Canvas/PackButtons/Pack" + std::to_string(pack));
        const Ref<Dropdown> source = g.e.find("Canvas/SourceDropdown")->getComponent<Dropdown>();
        const Ref<Slider> rpm = g.e.find("Canvas/RpmSlider")->getComponent<Slider>();
        g.e.queueEvent([source] { source->setValue(1); });  // manual
        g.seconds(2);
        EXPECT_GT(rdtest::rms(rdtest::slice(g.out.mono(), g.now() - 0.5, g.now())), 0.005) << "heard at idle";
        const double stopping = g.now();
        g.e.queueEvent([rpm] { rpm->setValue(0); });
        g.seconds(2);
        const auto still = rdtest::slice(g.out.left, g.now() - 1.5, g.now());
        EXPECT_LT(std::fabs(rdtest::dcOffset(still)), 0.001);
        EXPECT_LT(rdtest::db(rdtest::rms(still)), -60) << "a stopped engine is silent";
        const auto stop = rdtest::slice(g.out.left, stopping, g.now());
        // (The idle before it, over a whole loop, is the yardstick.)
        EXPECT_LE(rdtest::maxStep(stop),
                  std::max(0.03, rdtest::maxStep(rdtest::slice(g.out.left, stopping - 1.6, stopping))))
            << "no step as it stops";
    }
}

}  // namespace
}  // namespace rd

namespace rd {
namespace {

TEST(RaceSound, APackSwitchedAwayDuringItsStartUpAndBackAgainFeedsWithoutAnError) {
    // Its start-up ends while it is switched off: it has not chosen its view
    // yet when it is switched on again.
    Game g;
    g.race();
    g.pickPack(2);
    g.frames(1);
    g.pickPack(3);
    g.seconds(0.2);
    g.pickPack(2);
    g.frames(3);
    EXPECT_EQ(g.e.errors().count, 0) << (g.e.errors().lines.empty() ? "" : g.e.errors().lines.back());
    EXPECT_TRUE(g.e.find(kCar + "/EngineSounds/Pack2")->getComponent<VehicleSoundBridge>()->isEnabled());
}

}  // namespace
}  // namespace rd
