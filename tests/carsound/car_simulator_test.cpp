/*
 * Presses and releases a simulated gas pedal and checks how the simulator's RPM climbs, falls and
 * stops at its limits. Pedal builds the scene and links the button's events to the simulator, and
 * run advances it in frames of one sixtieth of a second. The longer tests go through the button or
 * its handlers, while the table of single steps sets RPM and the held flag directly.
 */
#include <gtest/gtest.h>

#include "carsound/CarSimulator.h"
#include "engine/engine.h"
#include "platform/ui.h"

namespace {

using rd::CarSimulator;
using rd::Ref;

constexpr float kFrame = 1.0f / 60;

// A gas-pedal button carrying the simulator, its rate slider at `factor`.
struct Pedal {
    // Being the first member, the engine is destroyed last, after the references below it.
    rd::Engine e;
    Ref<CarSimulator> sim;
    Ref<rd::Slider> slider;
    Ref<rd::Button> button;

    explicit Pedal(float factor = 1) {
        e.addScene("t", [&](rd::Engine& en) {
            slider = en.createRoot("AccelSlider")->addComponent<rd::Slider>();
            slider->maxValue = 3;
            slider->setValueWithoutNotify(factor);
            auto pedal = en.createRoot("GasPedalButton");
            button = pedal->addComponent<rd::Button>();
            sim = pedal->addComponent<CarSimulator>();
            sim->accelSlider = slider;
            button->onPointerDownEvent.addListener([s = sim] { s->OnPointerDownRaceButton(); });
            button->onPointerUpEvent.addListener([s = sim] { s->OnPointerUpRaceButton(); });
        });
        e.loadScene("t");
        e.frame(0);  // start, with no time passing
    }
    void run(float seconds) {
        // Adding 0.5 before the cast rounds to the nearest whole frame, so a product just under 60
        // still gives 60 frames and not 59.
        for (int i = 0, n = static_cast<int>(seconds * 60 + 0.5f); i < n; ++i) e.frame(kFrame);
    }
};

TEST(CarSimulator, StartsFromIdleWithItsDefaults) {
    Pedal p;
    EXPECT_FALSE(p.sim->gasPedalPressing);
    EXPECT_EQ(p.sim->maxRPM, 7000);
    EXPECT_EQ(p.sim->idle, 900);
    EXPECT_EQ(p.sim->rpm, 900);
    EXPECT_EQ(p.sim->accelerationSpeed, 1000);
    EXPECT_EQ(p.sim->decelerationSpeed, 1200);
}

TEST(CarSimulator, HeldRisesToMaxThenReleasedFallsToIdle) {
    Pedal p;
    p.button->onPointerDown();
    EXPECT_TRUE(p.sim->gasPedalPressing);
    p.run(1);
    EXPECT_NEAR(p.sim->rpm, 1900, 1);
    p.run(2);
    EXPECT_NEAR(p.sim->rpm, 3900, 1);
    // After 3 s the RPM is 3900; four more seconds at 1000 per second would give 7900, so the
    // result must stop exactly at 7000.
    p.run(4);
    EXPECT_EQ(p.sim->rpm, 7000);
    p.run(1);
    EXPECT_EQ(p.sim->rpm, 7000);

    p.button->onPointerUp();
    EXPECT_FALSE(p.sim->gasPedalPressing);
    p.run(1);
    EXPECT_NEAR(p.sim->rpm, 5800, 1);
    p.run(5);
    // The last step may land up to one frame's fall (20 RPM) below idle, and stays there.
    EXPECT_LE(p.sim->rpm, 900);
    EXPECT_GE(p.sim->rpm, 880);
    const float rest = p.sim->rpm;
    p.run(1);
    EXPECT_EQ(p.sim->rpm, rest);
}

TEST(CarSimulator, OneFrameStepEdgeCases) {
    struct Case {
        const char* what;
        float factor;
        float timeScale;
        float from;
        bool held;
        float frame;
        float expected;
    };
    // The slider scales the rise and the fall alike: factor 2 for half a second gives 1000 * 2 *
    // 0.5 = 1000, and factor 0 gives no step. The upper limit applies while held, even with no
    // step, but not on release. A frame of 2.5 s counts as one second: 3000 rises to 4000 or falls
    // to 1800.
    const Case cases[] = {
        {"slider 0, held", 0, 1, 3000, true, kFrame, 3000},
        {"slider 0, released", 0, 1, 3000, false, kFrame, 3000},
        {"slider 0, held above max", 0, 1, 8000, true, kFrame, 7000},
        {"time scale 0, held", 1, 0, 3000, true, kFrame, 3000},
        {"time scale 0, released", 1, 0, 3000, false, kFrame, 3000},
        {"above max, held", 1, 1, 8000, true, kFrame, 7000},
        {"above max, released", 1, 1, 8000, false, kFrame, 8000 - 20},
        {"below idle, released", 1, 1, 850, false, kFrame, 850},
        {"frame of 2.5 s, held", 1, 1, 3000, true, 2.5f, 4000},
        {"frame of 2.5 s, released", 1, 1, 3000, false, 2.5f, 1800},
        {"slider 2, held, half-second frame", 2, 1, 3000, true, 0.5f, 4000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Pedal p(c.factor);
        p.e.time().setTimeScale(c.timeScale);
        p.sim->rpm = c.from;
        p.sim->gasPedalPressing = c.held;
        p.e.frame(c.frame);
        EXPECT_NEAR(p.sim->rpm, c.expected, 0.01f);
    }
}

TEST(CarSimulator, APedalHiddenOrSwitchedOffWhileHeldIsLetGo) {
    // The pedal's button goes away under the finger: its release never comes.
    struct Case {
        const char* how;
        void (*hide)(Pedal&);
        void (*show)(Pedal&);
    } cases[] = {
        {"object hidden", [](Pedal& p) { p.sim->object().setActive(false); },
         [](Pedal& p) { p.sim->object().setActive(true); }},
        {"simulator disabled", [](Pedal& p) { p.sim->setEnabled(false); },
         [](Pedal& p) { p.sim->setEnabled(true); }},
    };
    for (const Case& c : cases) {
        Pedal p;
        p.sim->OnPointerDownRaceButton();
        p.run(1);
        const float held = p.sim->rpm;
        ASSERT_GT(held, 1500) << c.how;
        // The flag must drop at the moment of hiding, before another frame runs, and showing the
        // pedal again must not bring it back.
        c.hide(p);
        EXPECT_FALSE(p.sim->gasPedalPressing) << c.how;
        c.show(p);
        p.run(1);
        EXPECT_FALSE(p.sim->gasPedalPressing) << c.how;
        // One second of holding gives about 1900. A second of release then brings it down to about
        // 900, well under the 1400 asked for here.
        EXPECT_LT(p.sim->rpm, held - 500) << c.how << ": falls back towards idle";
    }
}

}  // namespace
