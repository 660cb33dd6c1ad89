/*
 * Checks the runner commands that hold and release driving keys, by running short scripts against
 * one engine and reading its keyboard. Key state lives in the engine, so a key held by one script
 * is still down in the next.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "app/runner.h"
#include "engine/engine.h"

namespace rd {
namespace {

TEST(VehicleRunnerWords, HoldAndReleaseTheDrivingKeys) {
    Engine engine;
    engine.addScene("empty", [](Engine& e) { e.createRoot("Nothing"); });
    RunnerCommands table = coreRunnerCommands();
    addVehicleCommands(table);
    std::ostringstream out, err;
    auto run = [&](const std::string& script) {
        std::istringstream in(script);
        return runScript(engine, in, "t.rds", out, err, RunnerOptions{}, table);
    };

    ASSERT_EQ(run("load empty\nhold Up\nhold shift\nframes 3\n"), 0) << err.str();
    EXPECT_TRUE(engine.keyboard().isHeld(Key::Up));
    EXPECT_TRUE(engine.keyboard().isHeld(Key::Shift));
    ASSERT_EQ(run("release Up\nframes 1\n"), 0) << err.str();
    EXPECT_FALSE(engine.keyboard().isHeld(Key::Up));
    EXPECT_TRUE(engine.keyboard().isHeld(Key::Shift));

    for (const char* bad : {"hold N\n", "hold\n", "release Up Down\n", "hold Sideways\n"}) {
        // All runs write to the same stream, so it is emptied first for each message to stand at
        // its beginning.
        err.str("");
        EXPECT_EQ(run(bad), 2) << bad;
        EXPECT_EQ(err.str().rfind("t.rds:1: ", 0), 0u) << err.str();
    }
}

}  // namespace
}  // namespace rd
