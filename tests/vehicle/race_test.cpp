// The race in the game's own race scene: the grid and the lights, laps that
// count only in order, the finish, resets of stuck cars, the wrong way and the pause.
#include "platform/race.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "platform/fmath.h"
#include "platform/ui.h"
#include "platform/vehicle.h"
#include "racecontrols/StartHelp.h"
#include "scenes/scenes.h"
#include "selection/RaceSetupSc.h"
#include "tests/carsound/rig_fixture.h"
#include "tests/support/fresh_launch.h"
#include "tests/support/race_start.h"
#include "tests/support/scene_fixture.h"

namespace rd {
namespace {

// Scene paths, not object names: both cars are called Car01 and only their parents tell them
// apart.
const std::string kPlayer = "PlayerCars/Car01", kRival = "OpponentStart/Opponents/Car01";

// One run of the race scene in an engine of its own. Tests either let the cars drive themselves,
// or call toGoByHand and then move them with carry, which makes lap and sector counting
// independent of how well a car drives.
struct RaceGame : rdtest::SceneFixture {
    /// A race of `laps`; the first race of a process shows its help when `help`.
    explicit RaceGame(int laps = 3, bool help = false) {
        rdtest::freshLaunch();
        // This and the help flag are static and outlive a single race, so both are set here,
        // before the scene loads, and no test inherits them from the one before.
        RaceSetupSc::laps = laps;
        // Marking the help as already shown keeps it shut, so by default nothing but the grid
        // itself delays the lights.
        StartHelp::shown = !help;
        registerGameScenes(engine);
        load("race");
    }
    Race& race() { return *at<Race>("Race"); }
    VehicleController& car(const std::string& path) { return *at<VehicleController>(path); }
    /// Past go, each car's own driver put aside: the test moves them.
    void toGoByHand() {
        // On failure this leaves only toGoByHand; the calling test still runs on.
        ASSERT_TRUE(rdtest::runToGo(*this));
        // The sources are disabled, not detached, so a test can hand a car back to its own driver
        // by enabling the source again.
        for (const std::string& path : {kPlayer, kRival}) car(path).controlSource()->setEnabled(false);
        // The opponent parked on the verge by the grid, out of the player's way.
        const VehiclePose grid = race().poseAlong(race().startLine - 30);
        // The level vector to the right of the heading: yaw 0 faces +z and gives +x, a quarter
        // turn to the right faces +x and gives -z.
        const Vec3 right{fmath::cos(grid.yaw), 0, -fmath::sin(grid.yaw)};
        car(kRival).placeAt({grid.position + right * 9.0f, grid.yaw});
    }
    /// The car carried along the centre line from `from` to `to` metres (of the
    /// line, from its first sample), `step` metres a frame, rolling forwards.
    void carry(const std::string& path, float from, float to, float step = 8) {
        const float way = to >= from ? 1.0f : -1.0f;
        // Multiplying by way lets one condition serve both directions. From 10 to -20 in steps of
        // 8 the car is put at 10, 2, -6 and -14, and the placement after the loop lands it exactly
        // on -20.
        for (float a = from; way * (to - a) > 0; a += way * step) {
            // Going backwards the speed is negative while the nose still points in the racing
            // direction, so the car reverses and is not turned round.
            car(path).placeAt(race().poseAlong(a), way * 20);
            // The race gets a frame at each placement. A step must stay well below a sector's
            // length, or the carry itself would skip sectors.
            frames(1);
        }
        car(path).placeAt(race().poseAlong(to), way * 20);
        frames(1);
    }
    float lap() { return race().lapLength(); }
    /// A tap on a button, delivered in the next frame's events.
    void click(const std::string& path) {
        const Ref<Button> button = at<Button>(path);
        ASSERT_TRUE(button) << path;
        // The event holds its own handle to the button, as it runs after this function has
        // returned. Nothing happens until the caller runs a frame.
        engine.queueEvent([button] { button->click(); });
    }
};

TEST(Race, ATimeShowsAsMinutesSecondsAndMillisecondsRoundedToTheNearest) {
    // The whole time is rounded to milliseconds before it is split, so 59.9996 carries over into
    // 1:00.000 and never shows 60 seconds. Minutes do not roll over into hours. The sign is judged
    // before rounding: -0.0001 gives a dash although it would round to zero, while -0.0 counts as
    // zero.
    const std::vector<std::pair<double, const char*>> cases = {
        {0, "0:00.000"},          {-0.0, "0:00.000"}, {0.0004, "0:00.000"},
        {0.0005, "0:00.001"},     {7.05, "0:07.050"}, {59.9996, "1:00.000"},
        {83.456, "1:23.456"},     {600, "10:00.000"}, {36000.5, "600:00.500"},
        {1e9, "16666666:40.000"}, {-1, "-"},          {-0.0001, "-"},
    };
    for (const auto& [seconds, shown] : cases) EXPECT_EQ(formatRaceTime(seconds), shown) << seconds;
}

TEST(Race, TheGridHoldsTheCarsAndTheLightsCountDownInGameTime) {
    for (const float scale : {1.0f, 0.3f}) {
        SCOPED_TRACE(scale);
        RaceGame g;
        g.engine.time().setTimeScale(scale);
        // Held from before the lights, so the test sees both that the brakes win over the throttle
        // and that the engine revs meanwhile.
        g.engine.keyboard().hold(Key::Up);
        const VehiclePose slot = g.car(kPlayer).currentPose();
        // The opponent's slot stays empty until its delayed start, then it rolls in.
        g.gameSeconds(0.9);
        EXPECT_FALSE(g.engine.find(kRival)->activeInHierarchy());
        EXPECT_EQ(g.race().phase(), RacePhase::Grid);
        // Now 1.1 s into the race: the opponent's start falls between this check and the one at
        // 0.9 s.
        g.gameSeconds(0.2);
        ASSERT_TRUE(g.engine.find(kRival)->activeInHierarchy());
        const float rolling = g.car(kRival).currentPose().position.z;
        g.gameSeconds(1.0);
        const float arrived = g.car(kRival).currentPose().position.z;
        EXPECT_LT(rolling, arrived - 3) << "it arrives from behind its slot";
        EXPECT_NEAR(arrived, slot.position.z, 0.05f) << "side by side with the player";
        EXPECT_EQ(g.race().phase(), RacePhase::Lights);

        // One red light every half second of game time, however slow the clock.
        int seen = g.race().lightsOn();
        double lightsAt = g.engine.time().time(), goAt = -1;
        long realFrames = 0;
        while (g.race().phase() != RacePhase::Racing) {
            ASSERT_EQ(g.car(kPlayer).speedPerHour(), 0) << "held on the brakes";
            const int on = g.race().lightsOn();
            ASSERT_GE(on, seen);
            ASSERT_LE(on, seen + 1) << "one at a time";
            // The first light comes half a second into the sequence, so the start is dated back by
            // that much. With lights at 0.5, 1.0, 1.5, 2.0 and 2.5 s, go follows at 3.0 s.
            if (on == 1 && seen == 0) lightsAt = g.engine.time().time() - 0.5;
            seen = on;
            g.frames(1);
            ++realFrames;
        }
        goAt = g.engine.time().time();
        // The loop ends before it reads the count in the racing phase, so seen keeps the last
        // value before the lights went out.
        EXPECT_EQ(seen, 5);
        EXPECT_NEAR(goAt - lightsAt, 3.0, 1.5 / 60) << "five lights, then out half a second after the last";
        // Frames are 1/60 s of real time whatever the scale. At 0.3 the wait must be at least
        // about 2.5 / 0.3 - 0.1 = 8.2 s, at full speed 2.4 s.
        EXPECT_GT(static_cast<double>(realFrames) / 60, (goAt - lightsAt - 0.5) / scale - 0.1)
            << "slow motion stretches them in real time";
        EXPECT_GT(g.car(kPlayer).engineRPM(), 0.9f * g.car(kPlayer).maxEngineRPM())
            << "the throttle revved the engine on the line";
        EXPECT_EQ(g.race().lightsOn(), 0) << "all out: go";
        g.gameSeconds(1.5);
        EXPECT_GT(g.car(kPlayer).speedPerHour(), 20) << "a launch";
        EXPECT_GT(g.car(kRival).speedPerHour(), 20) << "the opponent waited for go too";
    }
}

TEST(Race, TheFirstRacesHelpHoldsTheLightsUntilItCloses) {
    RaceGame g(3, true);
    const Ref<StartHelp> help = g.at<StartHelp>("Canvas/ControlsHelp");
    ASSERT_TRUE(help->isShowing());
    g.gameSeconds(3);
    // Without the help the lights would be running by now, as the opponent is in its slot after
    // about two seconds.
    EXPECT_EQ(g.race().phase(), RacePhase::Grid) << "both cars are there, the help is not gone";
    EXPECT_TRUE(g.engine.find("Canvas/ControlsHelp/Panel")->activeInHierarchy());
    EXPECT_FALSE(g.engine.find("Canvas/RaceStatus/StartLights")->activeInHierarchy());
    // By 3.6 s in all the help has closed by itself and the lights phase has begun, with no key
    // pressed.
    g.gameSeconds(0.6);
    EXPECT_FALSE(g.engine.find("Canvas/ControlsHelp/Panel")->activeInHierarchy());
    EXPECT_EQ(g.race().phase(), RacePhase::Lights);
    EXPECT_TRUE(g.engine.find("Canvas/RaceStatus/StartLights")->activeInHierarchy());
}

TEST(Race, ALapCountsOnlyWithEverySectorPassedInOrder) {
    RaceGame g(5);  // laps enough for every case and the lap after it
    g.toGoByHand();
    Race& r = g.race();
    const float line = r.startLine, lap = g.lap(), sector = lap / static_cast<float>(r.sectors);
    // The grid lies before the line, so the first crossing must open lap one and not complete a
    // lap.
    g.carry(kPlayer, line - 6, line + 10);
    ASSERT_EQ(r.player().completed, 0) << "the line from the grid starts lap one";
    EXPECT_EQ(r.player().lap(r.laps), 1);

    // Each case is legs the car is carried along, metres from the line.
    struct Leg {
        float from, to;
    };
    struct Case {
        const char* what;
        std::vector<Leg> legs;
        int laps;  // laps it should count
    };
    // All three cases end 10 m past the line after crossing it forwards, so the crossing alone
    // cannot decide. The shortcut jumps from 1.5 to 4.5 sectors and so misses the sector lines at
    // 2, 3 and 4.
    const Case cases[] = {
        {"a whole lap", {{10, lap + 10}}, 1},
        {"a shortcut over two sectors", {{10, 1.5f * sector}, {4.5f * sector, lap + 10}}, 0},
        {"back over the line and forwards again", {{10, -20}, {-20, 10}}, 0},
    };
    // The cases run on in the same race, each from where the last one ended. They complete 2, 1
    // and 1 laps, four in all, so the race of five is still open at the end.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int before = r.player().completed;
        // The gap between two legs is crossed in a single frame, which is what makes the shortcut.
        for (const Leg& leg : c.legs) g.carry(kPlayer, line + leg.from, line + leg.to);
        EXPECT_EQ(r.player().completed - before, c.laps);
        // Whatever happened, a whole lap from here counts again.
        g.carry(kPlayer, line + 10, line + lap + 10);
        EXPECT_EQ(r.player().completed - before, c.laps + 1) << "the next full lap counts";
    }
    EXPECT_GT(r.player().bestLap, 0);
    EXPECT_LE(r.player().bestLap, r.player().lastLap);
}

TEST(Race, TheOpponentFinishingFirstIsSaidAtOnceAndThePlayerStillFinishes) {
    RaceGame g(1);
    g.toGoByHand();
    Race& r = g.race();
    const float line = r.startLine;
    g.carry(kPlayer, line - 6, line + 30);
    // With one lap to go, this takes the opponent over the line twice, to start its lap and to
    // finish it, while the player has only started.
    g.carry(kRival, line - 40, line + g.lap() + 5, 12);
    EXPECT_EQ(r.winner(), Race::Winner::Opponent);
    EXPECT_EQ(r.phase(), RacePhase::Racing) << "the player's race goes on";
    EXPECT_EQ(r.player().position, 2);
    const Ref<TextLabel> message = g.at<TextLabel>("Canvas/RaceStatus/Message");
    EXPECT_NE(message->text.find("opponent"), std::string::npos) << message->text;
    // The results wait for the player's own finish; until then the opponent's win is only a
    // message.
    EXPECT_FALSE(g.engine.find("Canvas/Panels/ResultsPanel")->activeInHierarchy());

    g.carry(kPlayer, line + 30, line + g.lap() + 5);
    EXPECT_EQ(r.phase(), RacePhase::Finished);
    EXPECT_TRUE(r.player().finished());
    EXPECT_EQ(r.winner(), Race::Winner::Opponent);
    // Gives the interface frames in which to show the panel and move the navigation before their
    // rectangles are read.
    g.frames(2);
    // The results panel, with the race's own navigation in it and the driving controls gone.
    EXPECT_TRUE(g.engine.find("Canvas/Panels/ResultsPanel")->activeInHierarchy());
    EXPECT_FALSE(g.engine.find("Canvas/DrivingControls")->activeInHierarchy());
    EXPECT_EQ(g.at<TextLabel>("Canvas/Panels/ResultsPanel/Title")->text, "You lose");
    auto cell = [&](const char* path) {
        return g.at<TextLabel>(std::string("Canvas/Panels/ResultsPanel/Results/") + path)->text;
    };
    EXPECT_EQ(cell("You/Time"), formatRaceTime(r.player().finishTime));
    EXPECT_EQ(cell("Opponent/Time"), formatRaceTime(r.opponent().finishTime));
    EXPECT_EQ(cell("You/Best"), "best lap " + formatRaceTime(r.player().bestLap));
    const Rect panel = g.at<WidgetRect>("Canvas/Panels/ResultsPanel")->rect();
    const Rect menu = g.at<WidgetRect>("Canvas/Navigation/MenuButton")->rect();
    EXPECT_TRUE(panel.contains(menu.centre())) << "the menu button in the panel";
    // Compared for exact equality after a further second of frames, so even one more tick of the
    // race clock would fail.
    const double frozen = r.raceTime();
    g.seconds(1);
    EXPECT_EQ(r.raceTime(), frozen) << "the clock stops at the player's finish";
}

TEST(Race, AStuckCarGoesBackOnTheCentreLineAtItsLastSectorAtRest) {
    RaceGame g;
    g.toGoByHand();
    Race& r = g.race();
    const float line = r.startLine, sector = g.lap() / static_cast<float>(r.sectors);
    g.carry(kPlayer, line - 6, line + 2.5f * sector);
    ASSERT_EQ(r.player().passed, 2);
    // Nose into the outer wall on the throttle, going nowhere.
    const VehiclePose there = r.poseAlong(line + 2.5f * sector);
    const Vec3 right{fmath::cos(there.yaw), 0, -fmath::sin(there.yaw)};
    // 2.5 m short of the wall's face on the right, with the nose turned 1.4 rad, about 80 degrees,
    // towards it.
    g.car(kPlayer).placeAt(
        {there.position + right * (kTrackHalfWidth + kBarrierGap - 2.5f), there.yaw + 1.4f});
    // toGoByHand switched this source off; without it the held key would not reach the car.
    g.car(kPlayer).controlSource()->setEnabled(true);
    g.engine.keyboard().hold(Key::Up);
    g.gameSeconds(2);
    EXPECT_FALSE(g.engine.find("Canvas/RaceStatus/ResetButton")->activeInHierarchy());
    // 3.5 s of pushing in all: the button has to appear between this check and the one at 2 s.
    g.gameSeconds(1.5);
    EXPECT_GE(r.player().stuckSeconds, r.stuckAfter);
    EXPECT_TRUE(g.engine.find("Canvas/RaceStatus/ResetButton")->activeInHierarchy());

    // Let go before the reset, or the car would drive off from where it is put and fail the checks
    // on speed and place.
    g.engine.keyboard().release(Key::Up);
    g.engine.keyboard().press(Key::R);
    g.frames(1);
    // The car is put 3 m past the line of the last sector it passed. That line must not count a
    // second time, so passed stays at 2.
    const VehiclePose back = g.car(kPlayer).currentPose(), expected = r.poseAlong(line + 2 * sector + 3);
    EXPECT_LT((back.position - expected.position).length(), 0.5f) << "on the centre line at sector 2";
    EXPECT_NEAR(back.yaw, expected.yaw, 0.05f) << "facing the racing direction";
    EXPECT_LT(g.car(kPlayer).speedPerHour(), 1);
    EXPECT_EQ(r.player().resets, 1);
    EXPECT_EQ(r.player().passed, 2) << "no sector gained";

    // The opponent, stuck on its throttle, is put back by the race itself.
    const Ref<test::ScriptedSource> pushing = g.engine.find(kRival)->addComponent<test::ScriptedSource>();
    pushing->inputs.throttle = 1;
    g.car(kRival).setControlSource(pushing);
    // The mirror image of the player's crash, against the inner wall, so the two cars are not in
    // each other's way.
    g.car(kRival).placeAt(
        {there.position - right * (kTrackHalfWidth + kBarrierGap - 2.5f), there.yaw - 1.4f});
    // The opponent waits out its own extra delay after it counts as stuck, and no key or button is
    // involved. The half second is margin, too short for a second reset.
    g.gameSeconds(r.stuckAfter + r.opponentResetAfter + 0.5);
    EXPECT_EQ(r.opponent().resets, 1);
}

TEST(Race, DrivingTheWrongWayShowsTheSignAfterTwoSeconds) {
    RaceGame g;
    g.toGoByHand();
    Race& r = g.race();
    const float line = r.startLine;
    g.carry(kPlayer, line - 6, line + 200);
    // Turned round, nose first against the racing direction.
    const Ref<WidgetRect> sign = g.at<WidgetRect>("Canvas/RaceStatus/WrongWay");
    const double start = g.engine.time().time();
    // 0.25 m a frame at 60 frames a second is 15 m/s, the speed given to placeAt, so position and
    // velocity tell the race the same story.
    for (float a = line + 200; g.engine.time().time() - start < 2.5; a -= 0.25f) {
        VehiclePose p = r.poseAlong(a);
        p.yaw += 3.14159265f;
        g.car(kPlayer).placeAt(p, 15);
        g.frames(1);
        // Between 1.9 and 2.1 s nothing is asserted, so the sign may come on a few frames either
        // side of two seconds.
        const bool late = g.engine.time().time() - start > 2.1;
        const bool early = g.engine.time().time() - start < 1.9;
        if (early) {
            ASSERT_FALSE(r.player().wrongWay);
        }
        if (late) {
            ASSERT_TRUE(r.player().wrongWay);
        }
    }
    g.frames(1);
    EXPECT_TRUE(sign->object().activeInHierarchy());
    // A few frames in the racing direction are enough to clear the flag; there is no wait like the
    // one that raised it.
    g.carry(kPlayer, line + 150, line + 160);
    g.frames(1);
    EXPECT_FALSE(r.player().wrongWay);
}

TEST(Race, PauseStopsGameTimeExactlyAndResumesWhereItStopped) {
    RaceGame g;
    g.engine.keyboard().hold(Key::Up);
    g.gameSeconds(0.5);
    g.engine.keyboard().press(Key::Escape);
    g.frames(1);  // the key is read in this frame; the clock stops from the next
    ASSERT_TRUE(g.engine.time().paused());
    const double game = g.engine.time().time();
    const long frame = g.engine.time().frameCount();
    // Five seconds of real frames, 300 at 60 a second, far longer than the opponent's delay, which
    // would show if that delay ran on real time.
    g.seconds(5);
    EXPECT_EQ(g.engine.time().time(), game) << "game time stands still";
    EXPECT_EQ(g.engine.time().frameCount(), frame + 300) << "frames go on";
    EXPECT_EQ(g.engine.time().timeScale(), 1) << "the time scale untouched";
    EXPECT_FALSE(g.engine.find(kRival)->activeInHierarchy()) << "the delayed start waits too";
    EXPECT_TRUE(g.engine.find("Canvas/Panels/PausePanel")->activeInHierarchy());
    EXPECT_EQ(engineSoundGroup(g.engine).fade, 0) << "the engines faded down";
    EXPECT_EQ(engineSoundGroup(g.engine).volume, 1) << "their own level kept";

    g.click("Canvas/Panels/PausePanel/ResumeButton");
    g.frames(1);
    EXPECT_FALSE(g.engine.time().paused());
    EXPECT_FALSE(g.engine.find("Canvas/Panels/PausePanel")->activeInHierarchy());
    // With the half second before the pause and a frame or two around it, this stays just under
    // one second of game time; the next 0.1 s goes past it.
    g.gameSeconds(0.45);
    EXPECT_FALSE(g.engine.find(kRival)->activeInHierarchy());
    g.gameSeconds(0.1);
    EXPECT_TRUE(g.engine.find(kRival)->activeInHierarchy()) << "one second of game time, pause or not";
    // Time for the engine sounds to fade back up before their level is read.
    g.seconds(1);
    EXPECT_EQ(engineSoundGroup(g.engine).fade, 1);

    // A trip to the background pauses the same way, even with no frame while away.
    g.engine.time().setInBackground(true);
    // Back before any frame has run, so the pause has to be remembered from the call itself and
    // not noticed by polling in a frame.
    g.engine.time().setInBackground(false);
    g.frames(2);
    EXPECT_TRUE(g.engine.time().paused());
    // P resumes here, where Escape was the key that paused above.
    g.engine.keyboard().press(Key::P);
    g.frames(2);
    EXPECT_FALSE(g.engine.time().paused());
}

}  // namespace
}  // namespace rd
