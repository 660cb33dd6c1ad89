/*
 * Checks the switch between normal time and slow motion at scale 0.3, together with the button
 * offered in each state. The time scale belongs to the engine and outlives a scene, so it returns
 * to normal when a scene with a SpeedSc starts, not on every load.
 */
#include <gtest/gtest.h>

#include "engine/engine.h"
#include "racecontrols/SpeedSc.h"

namespace rd {
namespace {

struct Speed {
    Engine e;
    Ref<SpeedSc> speed;
    Speed() {
        e.addScene("race", [this](Engine& en) {
            auto holder = en.createRoot("Speed");
            speed = holder->addComponent<SpeedSc>();
            speed->slowBtn = holder->createChild("SlowButton");
            speed->fastBtn = holder->createChild("FastButton");
            speed->slowBtn->setActive(false);  // saved in the wrong state: start fixes it
        });
        e.addScene("m", [](Engine& en) { en.createRoot("Nothing"); });
        e.loadScene("race");
        e.frame(1.0f / 60);
    }
    // One button is shown at a time: slow at normal speed, fast in slow motion.
    void expectState(float scale, bool slowShown) {
        EXPECT_FLOAT_EQ(e.time().timeScale(), scale);
        EXPECT_EQ(speed->slowBtn->activeSelf(), slowShown);
        EXPECT_EQ(speed->fastBtn->activeSelf(), !slowShown);
    }
};

TEST(SpeedSc, SwitchesBetweenNormalAndSlowMotion) {
    Speed s;
    s.expectState(1.0f, true);
    s.speed->SpeedDown();
    s.expectState(0.3f, false);
    s.speed->SpeedDown();
    s.expectState(0.3f, false);
    s.e.frame(1.0f);
    // One real second at scale 0.3 advances game time by 0.3 s.
    EXPECT_FLOAT_EQ(s.e.time().deltaTime(), 0.3f);
    s.speed->SpeedUP();
    s.expectState(1.0f, true);
}

TEST(SpeedSc, ARestartComesBackAtNormalSpeedAndOtherScenesKeepTheScale) {
    Speed s;
    s.speed->SpeedDown();
    s.e.loadScene("race");
    s.e.frame(1.0f / 60);
    s.expectState(1.0f, true);

    s.speed->SpeedDown();
    s.e.loadScene("m");
    s.e.frame(1.0f / 60);
    // Scene "m" has no SpeedSc to reset the scale, so the 0.3 carries over.
    EXPECT_FLOAT_EQ(s.e.time().timeScale(), 0.3f);
}

}  // namespace
}  // namespace rd
