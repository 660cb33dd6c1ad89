// The page's input translation, checked by the runner lines it records: what a
// browser's events become is what a replay of the page's recording does.
#include "web/page/input.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "engine/engine.h"
#include "runner/recorder.h"
#include "runner/runner.h"
#include "scenes/scenes.h"
#include "tests/support/fresh_launch.h"

namespace rd::web {
namespace {

struct Page {
    Engine engine{1};
    std::ostringstream lines;
    InputRecorder to{engine, &lines};
    WebInput input{to};
    Page() { input.setCanvas(640, 360); }  // half of a 1920 x 1080 screen
    std::string take() {
        std::string s = lines.str();
        lines.str("");
        return s;
    }
};

TEST(WebInput, FingersArePointersOfTheirOwnInScreenUnits) {
    Page p;
    using T = WebInput::TouchPhase;
    p.input.touch(T::Start, 17, 320, 180);
    p.input.touch(T::Start, 4, 10.5, 20);
    p.input.touch(T::Move, 17, 330, 180);
    EXPECT_EQ(p.take(), "pointer down 1 960 540\npointer down 2 31.5 60\npointer move 1 990 540\n");
    EXPECT_EQ(p.input.fingersDown(), 2);
    // The first finger lifts; the next one down takes its number again.
    p.input.touch(T::End, 17, 330, 180);
    p.input.touch(T::Start, 99, 0, 0);
    p.input.touch(T::Cancel, 4, 10, 20);
    EXPECT_EQ(p.take(), "pointer up 1 990 540\npointer down 1 0 0\npointer cancel 2 30 60\n");
    // Ends and moves of touches the page never saw start, a repeated start: nothing.
    p.input.touch(T::End, 4, 1, 1);
    p.input.touch(T::Move, 5, 1, 1);
    p.input.touch(T::Start, 99, 5, 5);
    EXPECT_EQ(p.take(), "");
}

TEST(WebInput, TheMouseIsPointerZeroAndOnlyItsMainButtonPresses) {
    Page p;
    p.input.mouse(PointerPhase::Move, -1, 100, 100);
    p.input.mouse(PointerPhase::Down, 2, 100, 100);  // the right button
    p.input.mouse(PointerPhase::Up, 0, 100, 100);    // a release with no press (it began off the page)
    p.input.mouse(PointerPhase::Down, 0, 100, 100);
    p.input.mouse(PointerPhase::Up, 0, 110, 100);
    EXPECT_EQ(p.take(), "mouse move 300 300\nmouse down 300 300\nmouse up 330 300\n");
}

TEST(WebInput, KeysHoldDrivePressOnceAndLeaveTheRestToTheBrowser) {
    struct Case {
        const char* key;
        bool down, repeat, used;
        const char* recorded;
    };
    const Case cases[] = {
        {"ArrowUp", true, false, true, "hold Up\n"},
        {"ArrowUp", true, true, true, ""},  // the browser's auto-repeat
        {"ArrowUp", false, false, true, "release Up\n"},
        {"a", true, false, true, "hold Left\n"},  // WASD drive, as on the desktop
        {"A", false, false, true, "release Left\n"},
        {" ", true, false, true, "hold Space\n"},
        {"Shift", true, false, true, "hold Shift\n"},
        {"m", true, false, true, "key M\n"},
        {"M", true, true, true, ""},
        {"m", false, false, true, ""},
        {"Escape", true, false, true, "key Escape\n"},
        {"BrowserBack", true, false, true, "key Escape\n"},
        {"Enter", true, false, true, "key Return\n"},
        {"F5", true, false, false, ""},
        {"1", true, false, false, ""},
        {"Tab", true, false, false, ""},
    };
    Page p;
    for (const Case& c : cases) {
        EXPECT_EQ(p.input.key(c.key, c.down, c.repeat), c.used) << c.key;
        EXPECT_EQ(p.take(), c.recorded) << c.key << (c.down ? " down" : " up");
    }
}

TEST(WebInput, AHiddenPageLetsGoOfEverythingHeld) {
    Page p;
    p.input.key("ArrowRight", true, false);
    p.input.key("ArrowUp", true, false);
    p.input.touch(WebInput::TouchPhase::Start, 3, 0, 0);
    p.take();
    p.input.releaseAll();
    EXPECT_EQ(p.take(), "release Up\nrelease Right\npointer cancel 1 0 0\n");
    p.input.releaseAll();
    p.input.key("ArrowUp", false, false);  // the release that arrives late is already done
    EXPECT_EQ(p.take(), "");
    EXPECT_FALSE(p.engine.keyboard().isHeld(Key::Up));
    p.input.back();
    EXPECT_EQ(p.take(), "key Escape\n");
}

TEST(WebInput, TiltSteersByTheAxisAcrossTheScreen) {
    const double nan = std::nan("");
    struct Case {
        double beta, gamma, angle;
        float steer;
        const char* what;
    };
    const Case cases[] = {
        // Top to the left (90): beta across the screen, raising the top steers right.
        {0, 0, 90, 0, "level"},
        {2.9, 40, 90, 0, "inside the dead zone, gamma ignored"},
        {-3, 0, 90, 0, "on the dead zone's edge"},
        {15, 0, 90, 0.5f, "halfway from the dead zone to full lock"},
        {-15, 0, 90, -0.5f, "halfway left"},
        {27, 0, 90, 1, "full lock"},
        {80, 0, 90, 1, "past full lock"},
        {-179, 0, 90, -1, "screen down, past full lock"},
        // Top to the right (270, or -90 as some browsers say): the same raise steers left.
        {15, 0, 270, -0.5f, "the other landscape"},
        {15, 0, -90, -0.5f, "the other landscape as -90"},
        {-27, 0, 270, 1, "the other landscape, full lock"},
        {15, 0, 88, 0.5f, "an angle off a quarter turn"},
        // Upright: gamma, tipping right steers right.
        {40, 15, 0, 0.5f, "upright"},
        {40, 15, 180, -0.5f, "upside down"},
        // A sensor that reports nothing is level; no orientation angle is upright.
        {nan, 0, 90, 0, "no beta"},
        {0, 15, nan, 0.5f, "no angle"},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(WebInput::tiltSteer(c.beta, c.gamma, c.angle), c.steer) << c.what;
}

TEST(WebInput, TiltIsRecordedAsSteeringWhenItMovesByAStep) {
    Page p;
    p.input.orientation(15, 0, 90);
    EXPECT_EQ(p.take(), "tilt sensor\ntilt 0.5\n");
    EXPECT_FLOAT_EQ(p.engine.tilt().steer(), 0.5f);
    // A tremble smaller than a step, and the same value again: nothing.
    p.input.orientation(15.05, 0, 90);
    p.input.orientation(15, 0, 90);
    EXPECT_EQ(p.take(), "");
    // Turned round, the same tilt steers the other way.
    p.input.orientation(15, 0, 270);
    EXPECT_EQ(p.take(), "tilt -0.5\n");
    p.input.orientationSensor(false);
    EXPECT_EQ(p.take(), "tilt none\n");
    EXPECT_EQ(p.engine.tilt().steer(), 0.0f);
    EXPECT_FALSE(p.engine.tilt().available());
}

TEST(WebInput, ATiltedRaceReplaysHeadlessAsItWasPlayed) {
    // A race steered by the phone's tilt after a tap on the switch: the
    // recording, run headless in a fresh game, steers the same, bit for bit.
    rdtest::freshLaunch();
    Engine engine{1};
    registerGameScenes(engine);
    std::ostringstream recording;
    InputRecorder to{engine, &recording};
    WebInput input{to};
    input.setCanvas(1280, 720);
    to.begin(1, "race");
    to.screen(1920, 1080);
    for (int i = 0; i < 3; ++i) to.frame(1 / 60.0);
    input.orientation(-9, 0, 90);
    to.frame(1 / 60.0);
    const Rect area = engine.tilt().askArea();
    ASSERT_GT(area.w, 0.0f);
    const Vec2 c = area.centre();
    input.touch(WebInput::TouchPhase::Start, 7, c.x / 1.5, c.y / 1.5);
    input.touch(WebInput::TouchPhase::End, 7, c.x / 1.5, c.y / 1.5);
    for (int i = 0; i < 5; ++i) to.frame(1 / 60.0);
    const std::string state = "printall PlayerInput\nprint Canvas/DrivingControls/Tilt\n";
    const auto print = [&](Engine& e) {
        std::istringstream in(state);
        std::ostringstream out, err;
        runScript(e, in, "state", out, err, RunnerOptions{}, gameRunnerCommands());
        return out.str();
    };
    const std::string played = print(engine);
    recording << state;
    EXPECT_NE(played.find("steer=-0.25"), std::string::npos) << played;
    EXPECT_NE(recording.str().find("tilt -0.25\n"), std::string::npos) << recording.str();

    rdtest::freshLaunch();
    Engine replayed{1};
    registerGameScenes(replayed);
    std::istringstream in(recording.str());
    std::ostringstream out, err;
    ASSERT_EQ(runScript(replayed, in, "recording", out, err, RunnerOptions{}, gameRunnerCommands()), 0)
        << err.str();
    EXPECT_EQ(out.str(), played);
}

}  // namespace
}  // namespace rd::web
