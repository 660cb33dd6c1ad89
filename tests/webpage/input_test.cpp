// The page's input translation, checked by the runner lines it records: what a
// browser's events become is what a replay of the page's recording does.
#include "web/page/input.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "engine/engine.h"
#include "runner/recorder.h"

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

}  // namespace
}  // namespace rd::web
