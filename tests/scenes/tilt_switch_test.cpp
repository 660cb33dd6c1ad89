// Tilt steering's switch in the race: shown only with an orientation sensor,
// off at first, steering by the tilt only while on, remembered from one race to
// the next, and telling the front end where a tap would switch it on.
#include <gtest/gtest.h>

#include <string>

#include "engine/engine.h"
#include "platform/race.h"
#include "platform/tilt.h"
#include "platform/vehicle.h"
#include "racecontrols/TiltSwitch.h"
#include "scenes/scenes.h"
#include "tests/support/fresh_launch.h"
#include "tests/support/scene_fixture.h"

namespace rd {
namespace {

struct Race : rdtest::SceneFixture {
    Race() {
        rdtest::freshLaunch();
        registerGameScenes(engine);
        load("race");
        frames(2);
    }
    bool shows() { return engine.find("Canvas/DrivingControls/Tilt/Panel")->activeInHierarchy(); }
    Ref<Toggle> toggle() { return at<Toggle>("Canvas/DrivingControls/Tilt/Panel/TiltToggle"); }
    /// What the player's car is steered by now.
    float steer() {
        const ObjectRef car = engine.find("PlayerCars/Car01");
        return car->getComponent<PlayerInput>()->read(*car->getComponent<VehicleController>()).steer;
    }
    Rect toggleOnScreen() {
        const auto r = at<WidgetRect>("Canvas/DrivingControls/Tilt/Panel/TiltToggle");
        const Rect in = r->rect();
        const Vec2 at = r->canvas()->toScreen({in.x, in.y}), size = r->canvas()->toScreen({in.w, in.h});
        return {at.x, at.y, size.x, size.y};
    }
    void tap(Vec2 p) {
        engine.queuePointer({3, PointerPhase::Down, p, false});
        engine.queuePointer({3, PointerPhase::Up, p, false});
        frames(2);
    }
};

TEST(TiltSwitch, HiddenWithoutASensorAndSteeringOnlyWhileOn) {
    Race r;
    // No sensor: no switch, and a tilt value (which cannot arrive without one) steers nothing.
    EXPECT_FALSE(r.shows());
    EXPECT_EQ(r.engine.tilt().askArea(), Rect{});

    r.engine.tilt().setSteer(0.5f);
    r.frames(2);
    ASSERT_TRUE(r.shows());
    EXPECT_FALSE(r.toggle()->isOn());
    EXPECT_EQ(r.steer(), 0.0f);
    // While off, the front end knows where a tap switches it on.
    const Rect area = r.engine.tilt().askArea();
    EXPECT_EQ(area, r.toggleOnScreen());
    EXPECT_GT(area.w, 0.0f);

    r.tap(area.centre());
    ASSERT_TRUE(r.toggle()->isOn());
    EXPECT_TRUE(TiltSwitch::steering);
    EXPECT_EQ(r.engine.tilt().askArea(), Rect{});
    EXPECT_EQ(r.steer(), 0.5f);
    // The keys still steer, the furthest way winning.
    r.engine.keyboard().hold(Key::Left);
    for (int i = 0; i < 30; ++i) r.steer();
    EXPECT_EQ(r.steer(), -1.0f);
    r.engine.keyboard().release(Key::Left);

    // The sensor lost: the switch goes, and so does its steering.
    r.engine.tilt().setAvailable(false);
    r.frames(2);
    EXPECT_FALSE(r.shows());
    for (int i = 0; i < 30; ++i) r.steer();
    EXPECT_EQ(r.steer(), 0.0f);
}

TEST(TiltSwitch, StaysOnForTheNextRaceAndTurnsOffByATap) {
    Race r;
    r.engine.tilt().setSteer(-0.25f);
    r.frames(2);
    r.tap(r.engine.tilt().askArea().centre());
    ASSERT_TRUE(TiltSwitch::steering);

    r.load("race");
    r.frames(2);
    ASSERT_TRUE(r.shows());
    EXPECT_TRUE(r.toggle()->isOn());
    EXPECT_EQ(r.steer(), -0.25f);

    r.tap(r.toggleOnScreen().centre());
    EXPECT_FALSE(r.toggle()->isOn());
    EXPECT_FALSE(TiltSwitch::steering);
    EXPECT_EQ(r.steer(), 0.0f);
    // Paused, the driving controls are hidden: no tap there would switch it on.
    EXPECT_NE(r.engine.tilt().askArea(), Rect{});
    r.engine.keyboard().press(Key::P);
    r.frames(2);
    EXPECT_EQ(r.engine.tilt().askArea(), Rect{});
}

TEST(TiltSwitch, TheFirstRacesHelpTellsOfTiltOnlyWhereThereIsASensor) {
    for (const bool sensor : {false, true}) {
        SCOPED_TRACE(sensor);
        Race r;
        const auto line = r.at<TextLabel>("Canvas/ControlsHelp/Panel/Line4");
        ASSERT_TRUE(line);
        ASSERT_TRUE(line->object().activeInHierarchy());
        if (sensor) r.engine.tilt().setAvailable(true);
        r.frames(1);
        EXPECT_EQ(line->text.find("tilt") != std::string::npos, sensor) << line->text;
    }
}

}  // namespace
}  // namespace rd
