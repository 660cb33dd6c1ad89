/*
 * Small scripts run against tiny scenes built in code, and each test compares the return code and
 * the exact text written. The fixture owns the engine, the click counter and both output streams,
 * so successive runs within one test share them, while each test starts with new ones. Good
 * scripts return 0 and are judged by their output; the table of bad ones must return 2 with one
 * message that begins with file and line.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "app/runner.h"
#include "engine/engine.h"
#include "platform/ui.h"

namespace rd {
namespace {

/// A little scene: a counter button, a slider and a hidden button.
struct RunnerFixture : ::testing::Test {
    Engine engine;
    int clicks = 0;
    std::ostringstream out, err;

    // The functions given here build a scene's objects when it is loaded. Order matters: panel is
    // added first and so has index 0, which a test prints.
    RunnerFixture() {
        engine.addScene("panel", [this](Engine& e) {
            auto ui = e.createRoot("UI");
            auto b = ui->createChild("Count")->addComponent<Button>();
            b->onClick.addListener([this] { ++clicks; });
            ui->createChild("Volume")->addComponent<Slider>();
            auto hidden = ui->createChild("Hidden");
            hidden->addComponent<Button>();
            hidden->setActive(false);
            auto locked = ui->createChild("Locked")->addComponent<Button>();
            locked->setInteractable(false);
        });
        engine.addScene("empty", [](Engine& e) { e.createRoot("Nothing"); });
    }

    int run(const std::string& script) {
        std::istringstream in(script);
        // The name given here is what error messages start with. Every call reads a new stream, so
        // line numbers begin at 1 again, and default options give 60 frames per second.
        return runScript(engine, in, "t.rds", out, err, RunnerOptions{}, coreRunnerCommands());
    }
};

TEST_F(RunnerFixture, EventsAreDeliveredInTheNextFrameAndAllClicksCount) {
    // The first print comes while both clicks are still waiting. The slider also gets a frame of
    // its own before its value is printed, since its change is an event too.
    EXPECT_EQ(run("load panel\nframes 1\nclick UI/Count\nclick UI/Count  # two before one frame\n"
                  "print UI/Count\nframes 1\nslider UI/Volume 0.25\nframes 1\nprint UI/Volume\nprint scene\n"),
              0)
        << err.str();
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(out.str(),
              "UI/Count active=1 inHierarchy=1 Button(enabled=1 interactable=1)\n"
              "UI/Volume active=1 inHierarchy=1 Slider(enabled=1 interactable=1 value=0.25)\n"
              "scene name=panel index=0\n");
}

TEST_F(RunnerFixture, AClickOnAnInactiveOrLockedButtonSaysSoAndRaisesNothing) {
    // Both objects exist, so these clicks are reported on the normal output and the script still
    // returns 0; a path that finds no object ends the run with 2 instead.
    EXPECT_EQ(run("load panel\nframes 1\nclick UI/Hidden\nclick //Locked\nframes 1\n"), 0) << err.str();
    EXPECT_EQ(out.str(),
              "click UI/Hidden: not active, nothing happens\n"
              "click //Locked: not interactable, no click\n");
}

TEST_F(RunnerFixture, TimeAndTree) {
    // Half a second at 60 frames per second is 30 frames.
    EXPECT_EQ(run("load empty\nseconds 0.5\nprint time\ntree\n"), 0) << err.str();
    EXPECT_EQ(out.str(), "time scale=1 game=0.5 frame=30\nNothing active=1\n");
}

struct BadLine {
    std::string script;
    // The whole expected error text, without its final newline.
    std::string message;
};

// WithParamInterface adds only the parameter. TestWithParam would bring in a second Test base
// beside the fixture's.
class RunnerErrors : public RunnerFixture, public ::testing::WithParamInterface<BadLine> {};

TEST_P(RunnerErrors, ABadLineStopsTheRunWithFileAndLine) {
    EXPECT_EQ(run(GetParam().script), 2);
    EXPECT_EQ(err.str(), GetParam().message + "\n");
}

// Several values sit just past a limit: 10000001 is one frame too many, and 4294967297 is 2^32 +
// 1, which would wrap to 1 in 32 bits. The limit of 166666.7 seconds is 10000000 / 60. Bad slider
// values are reported with no scene loaded, so the number is checked before the path. The overlong
// line is followed by a second bad one, which must not be reported.
INSTANTIATE_TEST_SUITE_P(
    Lines, RunnerErrors,
    ::testing::Values(BadLine{"load panel\n\nfly away\n", "t.rds:3: unknown command fly"},
                      BadLine{"load nowhere\n", "t.rds:1: no scene named nowhere"},
                      BadLine{"load 9\n", "t.rds:1: no scene with build index 9"},
                      // Numbers: whole where whole is meant, in range, never wrapped or saturated.
                      BadLine{"frames x\n", "t.rds:1: frames: N must be a whole number in 0..10000000"},
                      BadLine{"frames 99999999999999999999\n", "t.rds:1: frames: N must be a whole number in 0..10000000"},
                      BadLine{"frames 10000001\n", "t.rds:1: frames: N must be a whole number in 0..10000000"},
                      BadLine{"frames -1\n", "t.rds:1: frames: N must be a whole number in 0..10000000"},
                      BadLine{"seconds 1e20\n",
                              "t.rds:1: seconds: S must be a number of seconds in 0..166666.7 (10000000 frames at 60 per second)"},
                      BadLine{"seconds nan\n",
                              "t.rds:1: seconds: S must be a number of seconds in 0..166666.7 (10000000 frames at 60 per second)"},
                      BadLine{"seconds -0.5\n",
                              "t.rds:1: seconds: S must be a number of seconds in 0..166666.7 (10000000 frames at 60 per second)"},
                      BadLine{"slider UI/Volume 1e999\n", "t.rds:1: slider: VALUE must be a number within +-3.4028235e38"},
                      BadLine{"slider UI/Volume -3.5e38\n", "t.rds:1: slider: VALUE must be a number within +-3.4028235e38"},
                      BadLine{"dropdown UI/D 4294967297\n",
                              "t.rds:1: dropdown: INDEX must be a whole number in -2147483648..2147483647"},
                      BadLine{"fps 0\n", "t.rds:1: fps: N must be a whole number in 1..1000"},
                      // Whatever a line holds is echoed as one plain line.
                      BadLine{"fly\x1b[2J\xff\r\n", "t.rds:1: unknown command fly\\x1b[2J\\xff"},
                      BadLine{"print \"UI/Count\n", "t.rds:1: a quote opened in this line is not closed"},
                      BadLine{"say " + std::string(5000, 'x') + "\nfly\n", "t.rds:1: line longer than 4096 bytes"},
                      BadLine{"load panel\nframes 1\nprint UI/Nope\n", "t.rds:3: no object at UI/Nope"},
                      // A path is resolved when its event is delivered: the error names the event's line.
                      BadLine{"load panel\nclick UI/Gone\n# comment\nframes 3\n", "t.rds:2: no object at UI/Gone"},
                      BadLine{"load panel\nframes 1\nslider UI/Count 1\nframes 1\n", "t.rds:3: UI/Count has no slider"},
                      BadLine{"toggle UI/A maybe\n", "t.rds:1: usage: toggle PATH on|off"},
                      BadLine{"key Banana\n", "t.rds:1: unknown key Banana"},
                      // The table checks the argument count before any handler runs.
                      BadLine{"tree UI Count\n", "t.rds:1: usage: tree [PATH]"},
                      BadLine{"print\n", "t.rds:1: usage: print PATH"},
                      BadLine{"print time now\n", "t.rds:1: usage: print time"}));

TEST_F(RunnerFixture, QuotesHoldSpacesAndHashesAndACommentEndsEveryLine) {
    engine.addScene("spaced", [](Engine& e) { e.createRoot("Main Camera")->createChild("a#b"); });
    // An unquoted hash cuts the rest of its line, so the first say prints just hello. Inside
    // quotes the hash and both spaces survive, a backslash keeps a quote mark as text, and the two
    // quoted words are joined by one space.
    EXPECT_EQ(run("load spaced\nframes 1\nprint \"Main Camera\"  # the camera\nprint \"Main Camera/a#b\"\n"
                  "say hello # world\nsay \"a  # b\" \"say \\\"it\\\"\"\n"),
              0)
        << err.str();
    EXPECT_EQ(out.str(),
              "Main Camera active=1 inHierarchy=1\n"
              "Main Camera/a#b active=1 inHierarchy=1\n"
              "hello\n"
              "a  # b say \"it\"\n");
}

TEST_F(RunnerFixture, FpsChangesTheFrameTimeOfTheFramesThatFollow) {
    // 60 frames in the first second and 30 in the next make 90, while game time reaches 2.
    EXPECT_EQ(run("load empty\nseconds 1\nfps 30\nseconds 1\nprint time\n"), 0) << err.str();
    EXPECT_EQ(out.str(), "time scale=1 game=2 frame=90\n");
}

TEST_F(RunnerFixture, APrintWordWinsOverAnObjectPathAndHelpListsEveryCommand) {
    // An object named like a print word makes the two meanings compete; the clock line must win.
    engine.addScene("named", [](Engine& e) { e.createRoot("time"); });
    EXPECT_EQ(run("load named\nframes 1\nprint time\n"), 0) << err.str();
    EXPECT_EQ(out.str(), "time scale=1 game=0.01666667 frame=1\n");
    // The stream gathers output across runs, so it is emptied to leave only the help text for the
    // search below.
    out.str("");
    EXPECT_EQ(run("help\n"), 0);
    // The two spaces on each side make the usage match as a whole entry, not as the beginning of a
    // longer one.
    for (const RunnerCommand& c : coreRunnerCommands())
        EXPECT_NE(out.str().find("  " + c.usage() + "  "), std::string::npos) << c.usage();
}

}  // namespace
}  // namespace rd
