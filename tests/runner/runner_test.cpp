/*
 * Runs scripts with the core runner words on a small scene and checks the exact text they print,
 * the clicks they cause and the status they return. RunnerFixture owns the engine, the scenes, the
 * click counter and both output streams, and its run method passes one script to runScript. Input
 * such as a click or a slider move is queued and reaches its widget in the next frame, so scripts
 * put a frames line between an input and the print that shows its effect. Bad scripts are rows of
 * a table that RunnerErrors runs one at a time.
 */
#include "runner/runner.h"

#include <gtest/gtest.h>

#include <ostream>
#include <sstream>

#include "engine/engine.h"
#include "platform/screen.h"
#include "platform/ui.h"

namespace rd {
namespace {

/// A little scene on a canvas: a counter button, a slider (0..1, 200..400
/// across), a hidden and a locked button, and a button without a rectangle.
struct RunnerFixture : ::testing::Test {
    Engine engine;
    int clicks = 0;
    // Both streams collect over several runs in one test; clear them before comparing the text of
    // a later run.
    std::ostringstream out, err;

    RunnerFixture() {
        // The listener counts through this pointer, so the fixture must outlive its loaded scene,
        // as it does by owning the engine.
        engine.addScene("panel", [this](Engine& e) {
            auto ui = e.createRoot("UI");
            ui->addComponent<Canvas>();
            // Gives a widget a box 200 wide and 100 high whose corner is at x, 100. For x = 200
            // that is 200..400 across and 100..200 down the y axis, printed as
            // rect=200,100,200,100.
            auto at = [](Ref<Selectable> w, float x) {
                w->object().addComponent<WidgetRect>()->setLayout(
                    RectLayout::at({0, 0}, {0, 0}, {x, 100}, {200, 100}));
            };
            auto b = ui->createChild("Count")->addComponent<Button>();
            b->onClick.addListener([this] { ++clicks; });
            at(b, 0);
            at(ui->createChild("Volume")->addComponent<Slider>(), 200);
            auto hidden = ui->createChild("Hidden");
            at(hidden->addComponent<Button>(), 500);
            hidden->setActive(false);
            auto locked = ui->createChild("Locked")->addComponent<Button>();
            locked->setInteractable(false);
            at(locked, 700);
            // Left without a WidgetRect on purpose: the ClickWithoutARectangle row needs a button
            // that cannot be aimed at.
            ui->createChild("Nowhere")->addComponent<Button>();
        });
        engine.addScene("empty", [](Engine& e) { e.createRoot("Nothing"); });
    }

    // The stream is new for each call but the engine is not: the loaded scene and the clock carry
    // over to the next run.
    int run(const std::string& script) {
        std::istringstream in(script);
        return runScript(engine, in, "t.rds", out, err, RunnerOptions{}, coreRunnerCommands());
    }
};

TEST_F(RunnerFixture, EventsAreDeliveredInTheNextFrameAndAllClicksCount) {
    EXPECT_EQ(
        run("load panel\nframes 1\nclick UI/Count\nclick UI/Count  # two before one frame\n"
            "print UI/Count\nframes 1\nslider UI/Volume 0.25\nframes 1\nprint UI/Volume\nprint scene\n"),
        0)
        << err.str();
    // Two clicks queued before one frame must both arrive; neither may replace the other.
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(
        out.str(),
        "UI/Count active=1 inHierarchy=1 rect=0,100,200,100 Button(enabled=1 interactable=1)\n"
        "UI/Volume active=1 inHierarchy=1 rect=200,100,200,100 Slider(enabled=1 interactable=1 value=0.25)\n"
        "scene name=panel index=0\n");
}

TEST_F(RunnerFixture, AClickOnAnInactiveOrLockedButtonSaysSoAndRaisesNothing) {
    // //Locked finds the button without naming its parent UI, and the message repeats the path as
    // it was written. Such a click is reported but is no error, so the status stays 0.
    EXPECT_EQ(run("load panel\nframes 1\nclick UI/Hidden\nclick //Locked\nframes 1\n"), 0) << err.str();
    EXPECT_EQ(out.str(),
              "click UI/Hidden: not active, nothing happens\n"
              "click //Locked: not interactable, no click\n");
}

TEST_F(RunnerFixture, PositionsReachTheWidgetThereAndSayWhenNothingIs) {
    // Count covers x 0..200 and y 100..200, so a tap at 50 150 hits it and one at 50 250 misses.
    // The slider starts at x = 200 and is 200 wide, so a drag to 350 gives (350 - 200) / 200 =
    // 0.75. At 900 the same sum gives 3.5, which is held at 1.
    EXPECT_EQ(run("load panel\nframes 1\n"
                  "tap 50 150\ntap 50 250\ntap 750 150  # locked: not hit\n"
                  "pointer down 3 200 150\npointer move 3 350 150\nframes 1\nprint UI/Volume\n"
                  "pointer move 3 900 150  # dragged past the end\npointer up 3 900 150\npointer up 3 0 0\n"
                  "pointer down 4 1000 1000\nframes 1\nprint UI/Volume\ntree UI/Count\n"),
              0)
        << err.str();
    // The first tap is the one click. The press at x = 200, where Count ends and Volume begins,
    // must go to Volume.
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(
        out.str(),
        "tap 50 250: nothing there\n"
        "tap 750 150: nothing there\n"
        "UI/Volume active=1 inHierarchy=1 rect=200,100,200,100 Slider(enabled=1 interactable=1 value=0.75)\n"
        "pointer up 3 0 0: pointer 3 is not down, nothing happens\n"
        "pointer down 4 1000 1000: nothing there\n"
        "UI/Volume active=1 inHierarchy=1 rect=200,100,200,100 Slider(enabled=1 interactable=1 value=1)\n"
        "Count active=1 [Button]\n");
}

TEST_F(RunnerFixture, TimeAndTree) {
    // Half a second at the default 60 frames per second is 30 frames. Without a path, tree prints
    // the scene from its root.
    EXPECT_EQ(run("load empty\nseconds 0.5\nprint time\ntree\n"), 0) << err.str();
    EXPECT_EQ(out.str(), "time scale=1 game=0.5 frame=30\nNothing active=1\n");
}

// One bad script and the error it must give. The message leaves out the final newline, which the
// test adds.
struct BadLine {
    std::string name;  ///< the case's name in the test list
    std::string script;
    std::string message;
    // Lets GoogleTest show a failing row by its name instead of dumping its contents, which may
    // hold control bytes.
    friend std::ostream& operator<<(std::ostream& o, const BadLine& b) { return o << b.name; }
};

// Each row gets a fixture of its own, so no scene or error text is left over from the row before.
class RunnerErrors : public RunnerFixture, public ::testing::WithParamInterface<BadLine> {};

TEST_P(RunnerErrors, ABadLineStopsTheRunWithFileAndLine) {
    EXPECT_EQ(run(GetParam().script), 2);
    // The whole error text is compared, so the run must stop at the first bad line. LineTooLong
    // has a second bad line, fly, that must not be reported.
    EXPECT_EQ(err.str(), GetParam().message + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Lines, RunnerErrors,
    ::testing::Values(
        BadLine{"UnknownCommand", "load panel\n\nfly away\n", "t.rds:3: unknown command fly"},
        BadLine{"UnknownSceneName", "load nowhere\n", "t.rds:1: no scene named nowhere"},
        BadLine{"NoSceneAtIndex", "load 9\n", "t.rds:1: no scene with build index 9"},
        // Numbers: whole where whole is meant, in range, never wrapped or saturated.
        BadLine{"FramesNotANumber", "frames x\n", "t.rds:1: frames: N must be a whole number in 0..10000000"},
        BadLine{"FramesOverflowing", "frames 99999999999999999999\n",
                "t.rds:1: frames: N must be a whole number in 0..10000000"},
        BadLine{"FramesTooMany", "frames 10000001\n",
                "t.rds:1: frames: N must be a whole number in 0..10000000"},
        BadLine{"FramesNegative", "frames -1\n", "t.rds:1: frames: N must be a whole number in 0..10000000"},
        BadLine{"SecondsTooMany", "seconds 1e20\n",
                "t.rds:1: seconds: S must be a number of seconds in 0..166666.7 (10000000 frames at 60 per "
                "second)"},
        BadLine{"SecondsNotANumber", "seconds nan\n",
                "t.rds:1: seconds: S must be a number of seconds in 0..166666.7 (10000000 frames at 60 per "
                "second)"},
        BadLine{"SecondsNegative", "seconds -0.5\n",
                "t.rds:1: seconds: S must be a number of seconds in 0..166666.7 (10000000 frames at 60 per "
                "second)"},
        BadLine{"SliderValueOverflowing", "slider UI/Volume 1e999\n",
                "t.rds:1: slider: VALUE must be a number within +-3.4028235e38"},
        BadLine{"SliderValueBeyondAFloat", "slider UI/Volume -3.5e38\n",
                "t.rds:1: slider: VALUE must be a number within +-3.4028235e38"},
        BadLine{"DropdownIndexOverflowing", "dropdown UI/D 4294967297\n",
                "t.rds:1: dropdown: INDEX must be a whole number in -2147483648..2147483647"},
        BadLine{"FpsZero", "fps 0\n", "t.rds:1: fps: N must be a whole number in 1..1000"},
        // Whatever a line holds is echoed as one plain line.
        BadLine{"ControlCharactersEchoedPlainly", "fly\x1b[2J\xff\r\n",
                "t.rds:1: unknown command fly\\x1b[2J\\xff"},
        BadLine{"QuoteNotClosed", "print \"UI/Count\n", "t.rds:1: a quote opened in this line is not closed"},
        BadLine{"LineTooLong", "say " + std::string(5000, 'x') + "\nfly\n",
                "t.rds:1: line longer than 4096 bytes"},
        BadLine{"PrintMissingObject", "load panel\nframes 1\nprint UI/Nope\n",
                "t.rds:3: no object at UI/Nope"},
        // A path is resolved when its event is delivered: the error names the event's line.
        BadLine{"ClickResolvedAtDelivery", "load panel\nclick UI/Gone\n# comment\nframes 3\n",
                "t.rds:2: no object at UI/Gone"},
        BadLine{"SliderOnAButton", "load panel\nframes 1\nslider UI/Count 1\nframes 1\n",
                "t.rds:3: UI/Count has no slider"},
        BadLine{"ToggleNeitherOnNorOff", "toggle UI/A maybe\n", "t.rds:1: usage: toggle PATH on|off"},
        BadLine{"UnknownKey", "key Banana\n", "t.rds:1: unknown key Banana"},
        BadLine{"ClickWithoutARectangle", "load panel\nframes 1\nclick UI/Nowhere\nframes 1\n",
                "t.rds:3: UI/Nowhere has no rectangle to aim at"},
        BadLine{"PointerUnknownPhase", "pointer press 1 0 0\n",
                "t.rds:1: usage: pointer down|move|up|cancel ID X Y (ID in 0..1000000)"},
        BadLine{"PointerNegativeId", "pointer down -2 0 0\n",
                "t.rds:1: usage: pointer down|move|up|cancel ID X Y (ID in 0..1000000)"},
        BadLine{"TapOneNumber", "tap 10\n", "t.rds:1: usage: tap X Y"},
        BadLine{"TapBeyondAFloat", "tap 1e300 5\n", "t.rds:1: usage: tap X Y"},
        BadLine{"MouseBeyondAFloat", "mouse move 5 -1e39\n", "t.rds:1: usage: mouse down|move|up X Y"},
        // The table checks the argument count before any handler runs.
        BadLine{"TreeTooManyArgs", "tree UI Count\n", "t.rds:1: usage: tree [PATH]"},
        BadLine{"PrintNoArgs", "print\n", "t.rds:1: usage: print PATH"},
        BadLine{"PrintWordWithArgs", "print time now\n", "t.rds:1: usage: print time"}),
    [](const auto& test) { return test.param.name; });

TEST_F(RunnerFixture, QuotesHoldSpacesAndHashesAndACommentEndsEveryLine) {
    // Both names would break without quotes: one at its blank, the other at the # that otherwise
    // starts a comment.
    engine.addScene("spaced", [](Engine& e) { e.createRoot("Pit Wall")->createChild("a#b"); });
    // Inside quotes the two blanks and the # are kept, and \" gives a plain quote mark. say joins
    // its words with one blank, so its second line prints a  # b say "it".
    EXPECT_EQ(run("load spaced\nframes 1\nprint \"Pit Wall\"  # the wall\nprint \"Pit Wall/a#b\"\n"
                  "say hello # world\nsay \"a  # b\" \"say \\\"it\\\"\"\n"),
              0)
        << err.str();
    EXPECT_EQ(out.str(),
              "Pit Wall active=1 inHierarchy=1\n"
              "Pit Wall/a#b active=1 inHierarchy=1\n"
              "hello\n"
              "a  # b say \"it\"\n");
}

TEST_F(RunnerFixture, FpsChangesTheFrameTimeOfTheFramesThatFollow) {
    // One second at 60 frames per second and one at 30 make 60 + 30 = 90 frames and 2 seconds of
    // game time.
    EXPECT_EQ(run("load empty\nseconds 1\nfps 30\nseconds 1\nprint time\n"), 0) << err.str();
    EXPECT_EQ(out.str(), "time scale=1 game=2 frame=90\n");
}

TEST_F(RunnerFixture, APrintWordWinsOverAnObjectPathAndHelpListsEveryCommand) {
    // This object's path is the same word as the clock's print word; the output must be the
    // clock's.
    engine.addScene("named", [](Engine& e) { e.createRoot("time"); });
    EXPECT_EQ(run("load named\nframes 1\nprint time\n"), 0) << err.str();
    // One frame at the default rate is 1/60 of a second, printed with seven significant digits.
    EXPECT_EQ(out.str(), "time scale=1 game=0.01666667 frame=1\n");
    // Drops the clock line so that the search below sees the help text alone.
    out.str("");
    EXPECT_EQ(run("help\n"), 0);
    for (const RunnerCommand& c : coreRunnerCommands())
        EXPECT_NE(out.str().find("  " + c.usage() + "  "), std::string::npos) << c.usage();
}

}  // namespace
}  // namespace rd
