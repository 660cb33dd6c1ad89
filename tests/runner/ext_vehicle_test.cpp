/*
 * Feeds short scripts to runScript, with the core runner words and the vehicle words in one table,
 * and checks what they do to the engine. A test registers its scenes on an Engine, wraps it in
 * VehicleWords and runs one script after another. The engine keeps its loaded scene and held keys
 * between scripts, so a later script builds on what an earlier one left. One test holds and
 * releases keys, the other hands the player's car to an autopilot and back; both end with bad
 * scripts that must return 2.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "engine/engine.h"
#include "platform/driver.h"
#include "platform/vehicle.h"
#include "runner/runner.h"
#include "scenes/scenes.h"

namespace rd {
namespace {

/// The engine's runner words and the vehicle's, run on one engine as a script
/// of their own each time; what they print collects in `out` and `err`.
struct VehicleWords {
    // The member initialiser below has filled table with the core words before this body runs, so
    // the vehicle words join them.
    explicit VehicleWords(Engine& e) : engine(e) { addVehicleCommands(table); }
    int run(const std::string& script) {
        std::istringstream in(script);
        return runScript(engine, in, "t.rds", out, err, RunnerOptions{}, table);
    }
    // Held by reference: the engine must outlive this object.
    Engine& engine;
    RunnerCommands table = coreRunnerCommands();
    std::ostringstream out, err;
};

TEST(VehicleRunnerWords, HoldAndReleaseTheDrivingKeys) {
    Engine engine;
    engine.addScene("empty", [](Engine& e) { e.createRoot("Nothing"); });
    VehicleWords words(engine);
    std::ostringstream& err = words.err;
    auto run = [&](const std::string& script) { return words.run(script); };

    // Three frames pass with both keys still down, so a hold outlasts the frames and the script
    // that made it. The lower-case shift must find Key::Shift.
    ASSERT_EQ(run("load empty\nhold Up\nhold shift\nframes 3\n"), 0) << err.str();
    EXPECT_TRUE(engine.keyboard().isHeld(Key::Up));
    EXPECT_TRUE(engine.keyboard().isHeld(Key::Shift));
    ASSERT_EQ(run("release Up\nframes 1\n"), 0) << err.str();
    EXPECT_FALSE(engine.keyboard().isHeld(Key::Up));
    EXPECT_TRUE(engine.keyboard().isHeld(Key::Shift));

    for (const char* bad : {"hold N\n", "hold\n", "release Up Down\n", "hold Sideways\n"}) {
        err.str("");
        EXPECT_EQ(run(bad), 2) << bad;
        EXPECT_EQ(err.str().rfind("t.rds:1: ", 0), 0u) << err.str();
    }
}

TEST(VehicleRunnerWords, AutopilotRacesThePlayersCarAtTheOpponentsDifficulty) {
    Engine engine;
    engine.addScene("race", [](Engine& e) {
        addRaceTrack(e);
        const Ref<RaceTrack> track = e.find("Track")->getComponent<RaceTrack>();
        auto car = [&](const char* name, float x) {
            const ObjectRef o = e.createRoot(name);
            o->transform().setLocalPosition({x, 0, -138});
            const Ref<VehicleController> vc = o->addComponent<VehicleController>();
            vc->track = track;
            return o;
        };
        const ObjectRef player = car("Player", 77);
        // The control source that "autopilot off" has to put back.
        player->getComponent<VehicleController>()->setControlSource(player->addComponent<PlayerInput>());
        // The opponent not yet on the track: its difficulty is the race's all the same.
        const ObjectRef opponent = car("Opponent", 83);
        const Ref<RacingDriver> driver = opponent->addComponent<RacingDriver>();
        driver->difficulty = Difficulty::Hard;
        opponent->getComponent<VehicleController>()->setControlSource(driver);
        opponent->setActive(false);
    });
    engine.addScene("empty", [](Engine& e) { e.createRoot("Nothing"); });
    VehicleWords words(engine);
    std::ostringstream& err = words.err;
    auto run = [&](const std::string& script) { return words.run(script); };

    ASSERT_EQ(run("load race\nautopilot on\nseconds 20\n"), 0) << err.str();
    const Ref<VehicleController> car = engine.find("Player")->getComponent<VehicleController>();
    const Ref<RacingDriver> autopilot = engine.find("Player")->getComponent<RacingDriver>();
    ASSERT_TRUE(autopilot);
    EXPECT_EQ(car->controlSource().get(), autopilot.get());
    // Hard is set on nothing but the opponent's driver, so the autopilot must have taken it from
    // there, although that car is inactive.
    EXPECT_EQ(autopilot->difficulty, Difficulty::Hard);
    EXPECT_GT(car->speedPerHour(), 60) << "racing";
    EXPECT_EQ(engine.find("Track")->getComponent<RaceTrack>()->wallContacts(), 0);

    ASSERT_EQ(run("autopilot off\nseconds 1\n"), 0) << err.str();
    EXPECT_EQ(car->controlSource().get(), engine.find("Player")->getComponent<PlayerInput>().get());
    EXPECT_EQ(car->engineLoad(), 0) << "no key held: coasting";

    // The last script loads a scene without a car, so it fails after its first line; the check
    // therefore looks for the script's name without a line number.
    for (const char* bad :
         {"autopilot\n", "autopilot yes\n", "autopilot on off\n", "load empty\nautopilot on\nframes 1\n"}) {
        err.str("");
        EXPECT_EQ(run(bad), 2) << bad;
        EXPECT_NE(err.str().find("t.rds:"), std::string::npos) << err.str();
    }
}

}  // namespace
}  // namespace rd
