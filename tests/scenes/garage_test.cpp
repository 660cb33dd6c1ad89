/*
 * Drives the garage menu through pointer events and reads back the selected car numbers and the
 * text and bars on the cards. The fixture loads the menu scene afresh for each test, and its
 * helpers find widgets by path and aim at their centres. One test separates taps from holds on the
 * arrows, the other steps to known cars and compares both cards with the car's spec and measured
 * figures.
 */
#include "scenes/garage.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/engine.h"
#include "scenes/carfigures.h"
#include "scenes/carmodel.h"
#include "scenes/scenes.h"
#include "selection/MenuMAnager.h"
#include "tests/support/fresh_launch.h"
#include "tests/support/scene_fixture.h"

namespace rd {
namespace {

struct Garage : rdtest::SceneFixture {
    Garage() {
        rdtest::freshLaunch();
        registerGameScenes(engine);
        load("m");
        frames(1);
    }
    MenuMAnager& menu() { return *at<MenuMAnager>("Garage"); }
    Vec2 centre(const std::string& path) {
        const auto r = at<WidgetRect>(path);
        // Pointer events are sent in screen positions, so the centre of the rectangle is converted
        // through its canvas.
        return r->canvas()->toScreen(r->rect().centre());
    }
    void press(const std::string& path) {
        engine.pointers().dispatch({1, PointerPhase::Down, centre(path), false});
    }
    void release(const std::string& path) {
        engine.pointers().dispatch({1, PointerPhase::Up, centre(path), false});
    }
    std::string text(const std::string& path) { return at<TextLabel>(path)->text; }
};

TEST(Garage, AHeldArrowRepeatsAfterItsDelayThenFaster) {
    Garage g;
    g.press("Canvas/NextCarButton");
    g.seconds(0.35);
    // The press alone does not step: the count is still at its starting 1, and a step comes from a
    // repeat or from the release of a tap.
    EXPECT_EQ(g.menu().arabaSayisi, 1) << "no repeat before 0.4 s";
    g.seconds(0.25);
    // Read 0.6 s into the hold, 0.35 + 0.25, so at least one repeat has passed.
    const int afterHalfASecond = g.menu().arabaSayisi;
    EXPECT_GE(afterHalfASecond, 2);
    g.seconds(0.5);
    const int gainedThen = g.menu().arabaSayisi - afterHalfASecond;
    g.seconds(0.5);
    // Compares two equal windows, 0.6 to 1.1 s and 1.1 to 1.6 s. With counts of 3, 10 and 25 the
    // gains would be 7 and 15. Plain subtraction is right only while the count has not wrapped
    // round.
    const int gainedLater = g.menu().arabaSayisi - afterHalfASecond - gainedThen;
    EXPECT_GT(gainedLater, gainedThen) << "the repeats speed up";
    const int held = g.menu().arabaSayisi;
    g.release("Canvas/NextCarButton");
    g.frames(2);
    EXPECT_EQ(g.menu().arabaSayisi, held) << "letting go after repeats adds no step";
    // Within two seconds of holding, every car of the line-up is reachable.
    EXPECT_GE(g.menu().arabaSayisi, 40);
    EXPECT_EQ(g.menu().aarabaSayisi, 1) << "the other bank is not touched";

    // The opponent's arrow steps back, held or tapped, through the same operation.
    g.press("Canvas/PrevOpponentButton");
    g.release("Canvas/PrevOpponentButton");
    g.frames(1);
    // One step back from car 1 wraps to the end of the line-up.
    EXPECT_EQ(g.menu().aarabaSayisi, 61) << "a tap is one step";

    // After a hold, the next tap is a step again, whether the hold ended on the
    // arrow or was let go off it.
    for (const bool offTheArrow : {false, true}) {
        SCOPED_TRACE(offTheArrow ? "let go off the arrow" : "let go on it");
        g.press("Canvas/PrevOpponentButton");
        // Longer than the 0.4 s delay, so this press counts as a hold and not a tap.
        g.seconds(0.6);
        if (offTheArrow)
            g.engine.pointers().dispatch({1, PointerPhase::Up, g.centre("Canvas/RaceButton"), false});
        else g.release("Canvas/PrevOpponentButton");
        g.frames(1);
        // Taken after the hold has ended, so the steps it made are left out. The checks below need
        // this to be above 2, since stepping back from 1 gives 61.
        const int before = g.menu().aarabaSayisi;
        g.press("Canvas/PrevOpponentButton");
        g.release("Canvas/PrevOpponentButton");
        g.frames(1);
        EXPECT_EQ(g.menu().aarabaSayisi, before - 1);
        // So is a click that comes with no press at all, as a key's or the runner's.
        g.at<Button>("Canvas/PrevOpponentButton")->click();
        EXPECT_EQ(g.menu().aarabaSayisi, before - 2);
    }
}

TEST(Garage, EachCardNamesItsCarAndShowsItsMeasuredFigures) {
    Garage g;
    // Four taps take the player from car 1 to car 5, the number expected below.
    for (int i = 0; i < 4; ++i) {
        g.press("Canvas/NextCarButton");
        g.release("Canvas/NextCarButton");
    }
    g.press("Canvas/PrevOpponentButton");
    g.release("Canvas/PrevOpponentButton");
    g.frames(2);
    struct Side {
        // Ends in a slash so that child names can be appended directly.
        const char* card;
        int car;
    };
    for (const Side s : {Side{"Canvas/PlayerCard/", 5}, Side{"Canvas/OpponentCard/", 61}}) {
        SCOPED_TRACE(s.card);
        const CarSpec& model = carSpec(s.car);
        const CarFigures& f = measuredFigures(s.car);
        EXPECT_EQ(g.text(std::string(s.card) + "Name"), model.name);
        EXPECT_EQ(g.text(std::string(s.card) + "Body"), bodyStyleName(model.bodyStyle));
        char top[16];
        // Rounded to the nearest whole number, not cut off: 187.6 reads "188 km/h".
        std::snprintf(top, sizeof top, "%d km/h", static_cast<int>(std::lround(f.topSpeed)));
        EXPECT_EQ(g.text(std::string(s.card) + "Row1/Value"), top);
        // The bar is as long as the figure is good.
        const float bar = g.at<WidgetRect>(std::string(s.card) + "Row1/Bar")->rect().w;
        const float fill = g.at<WidgetRect>(std::string(s.card) + "Row1/Bar/Fill")->rect().w;
        // Comparing the ratio of widths keeps the check independent of the bar's size: a fraction
        // of 0.5 on a bar 200 wide expects a fill of 100, give or take 2.
        EXPECT_NEAR(fill / bar, kTopSpeedRange.fraction(f.topSpeed), 0.01f);
    }
}

}  // namespace
}  // namespace rd
