#include <gtest/gtest.h>

#include <sstream>

#include "app/runner.h"
#include "engine/engine.h"
#include "platform/screen.h"
#include "platform/ui.h"

namespace rd {
namespace {

/// A little scene on a canvas: a counter button, a slider (0..1, 100..300 across),
/// a hidden and a locked button, and a button without a rectangle.
struct RunnerFixture : ::testing::Test {
    Engine engine;
    int clicks = 0;
    std::ostringstream out, err;

    RunnerFixture() {
        engine.addScene("panel", [this](Engine& e) {
            auto ui = e.createRoot("UI");
            ui->addComponent<Canvas>();
            auto at = [](Ref<Selectable> w, float x) {
                w->object().addComponent<WidgetRect>()->setLayout(
                    RectLayout::at({0, 0}, {0, 0}, {x, 100}, {200, 100}));
            };
            auto b = ui->createChild("Count")->addComponent<Button>();
            b->onClick.addListener([this] { ++clicks; });
            at(b, 0);
            at(ui->createChild("Volume")->addComponent<Slider>(), 100 + 100);
            auto hidden = ui->createChild("Hidden");
            at(hidden->addComponent<Button>(), 500);
            hidden->setActive(false);
            auto locked = ui->createChild("Locked")->addComponent<Button>();
            locked->setInteractable(false);
            at(locked, 700);
            ui->createChild("Nowhere")->addComponent<Button>();
        });
        engine.addScene("empty", [](Engine& e) { e.createRoot("Nothing"); });
    }

    int run(const std::string& script) {
        std::istringstream in(script);
        return runScript(engine, in, "t.rds", out, err, RunnerOptions{}, RunnerExtensions{});
    }
};

TEST_F(RunnerFixture, EventsAreDeliveredInTheNextFrameAndAllClicksCount) {
    EXPECT_EQ(run("load panel\nframes 1\nclick UI/Count\nclick UI/Count  # two before one frame\n"
                  "print UI/Count\nframes 1\nslider UI/Volume 0.25\nframes 1\nprint UI/Volume\nprint scene\n"),
              0)
        << err.str();
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(out.str(),
              "UI/Count active=1 inHierarchy=1 rect=0,100,200,100 Button(enabled=1 interactable=1)\n"
              "UI/Volume active=1 inHierarchy=1 rect=200,100,200,100 Slider(enabled=1 interactable=1 value=0.25)\n"
              "scene name=panel index=0\n");
}

TEST_F(RunnerFixture, AClickOnAnInactiveOrLockedButtonSaysSoAndRaisesNothing) {
    EXPECT_EQ(run("load panel\nframes 1\nclick UI/Hidden\nclick //Locked\nframes 1\n"), 0) << err.str();
    EXPECT_EQ(out.str(),
              "click UI/Hidden: not active, nothing happens\n"
              "click //Locked: not interactable, no click\n");
}

TEST_F(RunnerFixture, PositionsReachTheWidgetThereAndSayWhenNothingIs) {
    EXPECT_EQ(run("load panel\nframes 1\n"
                  "tap 50 150\ntap 50 250\ntap 750 150  # locked: not hit\n"
                  "pointer down 3 200 150\npointer move 3 350 150\nframes 1\nprint UI/Volume\n"
                  "pointer move 3 900 150  # dragged past the end\npointer up 3 900 150\npointer up 3 0 0\n"
                  "pointer down 4 1000 1000\nframes 1\nprint UI/Volume\n"),
              0)
        << err.str();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(out.str(),
              "tap 50 250: nothing there\n"
              "tap 750 150: nothing there\n"
              "UI/Volume active=1 inHierarchy=1 rect=200,100,200,100 Slider(enabled=1 interactable=1 value=0.75)\n"
              "pointer up 3 0 0: pointer 3 is not down, nothing happens\n"
              "pointer down 4 1000 1000: nothing there\n"
              "UI/Volume active=1 inHierarchy=1 rect=200,100,200,100 Slider(enabled=1 interactable=1 value=1)\n");
}

TEST_F(RunnerFixture, TimeAndTree) {
    EXPECT_EQ(run("load empty\nseconds 0.5\nprint time\ntree\n"), 0) << err.str();
    EXPECT_EQ(out.str(), "time scale=1 game=0.5 frame=30\nNothing active=1\n");
}

struct BadLine {
    std::string script;
    std::string message;
};

class RunnerErrors : public RunnerFixture, public ::testing::WithParamInterface<BadLine> {};

TEST_P(RunnerErrors, ABadLineStopsTheRunWithFileAndLine) {
    EXPECT_EQ(run(GetParam().script), 2);
    EXPECT_EQ(err.str(), GetParam().message + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Lines, RunnerErrors,
    ::testing::Values(BadLine{"load panel\n\nfly away\n", "t.rds:3: unknown command fly"},
                      BadLine{"load nowhere\n", "t.rds:1: no scene named nowhere"},
                      BadLine{"load 9\n", "t.rds:1: no scene with build index 9"},
                      BadLine{"frames x\n", "t.rds:1: usage: frames N (N >= 0)"},
                      BadLine{"load panel\nframes 1\nprint UI/Nope\n", "t.rds:3: no object at UI/Nope"},
                      // A path is resolved when its event is delivered: the error names the event's line.
                      BadLine{"load panel\nclick UI/Gone\n# comment\nframes 3\n", "t.rds:2: no object at UI/Gone"},
                      BadLine{"load panel\nframes 1\nslider UI/Count 1\nframes 1\n", "t.rds:3: UI/Count has no slider"},
                      BadLine{"toggle UI/A maybe\n", "t.rds:1: usage: toggle PATH on|off"},
                      BadLine{"load panel\nframes 1\nclick UI/Nowhere\nframes 1\n",
                              "t.rds:3: UI/Nowhere has no rectangle to aim at"},
                      BadLine{"pointer press 1 0 0\n", "t.rds:1: usage: pointer down|move|up|cancel ID X Y (ID >= 0)"},
                      BadLine{"pointer down -2 0 0\n", "t.rds:1: usage: pointer down|move|up|cancel ID X Y (ID >= 0)"},
                      BadLine{"tap 10\n", "t.rds:1: usage: tap X Y"},
                      BadLine{"key Banana\n", "t.rds:1: unknown key Banana"}));

}  // namespace
}  // namespace rd
