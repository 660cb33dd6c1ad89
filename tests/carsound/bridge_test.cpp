/*
 * Steps a simulated car scene frame by frame and compares what the sound bridge writes into the
 * exterior and interior engine sounds with the vehicle's own state. A test typically fills in the
 * Rig and its CarOptions, loads the scene, runs frames, changes an input, a key or the camera, and
 * runs further frames before it looks at the result. Settings have to be in place before load, and
 * rig.cars is read after at least one frame has run. Many tests also check the engine's error
 * count, so a quiet failure inside a component is noticed. The last test covers the ancestor
 * lookup alone.
 */
#include <gtest/gtest.h>

#include "carsound/ExtensionHelpers.h"
#include "tests/carsound/rig_fixture.h"

namespace rd::test {
namespace {

TEST(VehicleSoundBridge, StartsAMomentAfterTheCarAndFeedsFromThen) {
    Rig rig;
    CarOptions flatOut;
    flatOut.inputs.throttle = 1;
    rig.load({flatOut});
    // At 4 ms a frame, the state before the start-up and the state after it fall into different
    // frames, so both can be checked.
    const float dt = 0.004f;  // frames shorter than the start-up wait

    rig.frames(1, dt);
    Car& car = rig.cars[0];
    EXPECT_FALSE(car.exterior->isEnabled());
    EXPECT_FALSE(car.interior->isEnabled());
    EXPECT_TRUE(car.engineSource->activeSelf());
    EXPECT_EQ(car.exterior->engineRPM, 800) << "nothing is fed in the first frame";

    rig.frames(3, dt);  // 0.016 s: the start-up wait has run out in this frame's routine pass
    EXPECT_TRUE(car.bridge->isStarted);
    EXPECT_TRUE(car.exterior->isEnabled());
    EXPECT_TRUE(car.interior->isEnabled());
    EXPECT_FALSE(car.engineSource->activeSelf()) << "the built-in hum is silenced";
    EXPECT_EQ(car.exterior->maxRPM, car.vehicle->maxEngineRPM());
    EXPECT_EQ(car.interior->maxRPM, car.vehicle->maxEngineRPM());
    EXPECT_EQ(car.exterior->engineRPM, car.vehicle->engineRPM())
        << "the heard one is built at the car's state";
    // The interior sound already has its maximum RPM but still shows 800, because the camera is
    // outside and the unheard sound gets no running values.
    EXPECT_EQ(car.interior->engineRPM, 800);

    rig.frames(1, dt);
    EXPECT_EQ(car.exterior->engineRPM, car.vehicle->engineRPM()) << "fed every frame";
    EXPECT_GT(car.exterior->engineRPM, 1000) << "pulling away at full throttle";
    EXPECT_EQ(car.exterior->listener.get(), rig.camera->getComponent<AudioListener>().get());
    EXPECT_EQ(car.exterior->maxRoadSpeed, 300);
    EXPECT_EQ(rig.engine.errors().count, 0);
}

TEST(VehicleSoundBridge, GasFlagFollowsLoadAndShifting) {
    // Pulling away from rest is no shift; the first upshift is.
    struct Case {
        bool releaseLoadDuringShifting;
        float throttle;
        // The first flag depends on the load alone, the second also on releaseLoadDuringShifting.
        // With full throttle in a shift, true gives a released pedal and false leaves it pressed.
        // Rows with less than full throttle never reach the check of the second flag.
        bool gasPullingAway, gasDuringShift;
    } cases[] = {
        {true, 1, true, false},
        {false, 1, true, true},
        {true, 1e-6f, true, false},  // any load above 0 is a pressed pedal
        {true, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "release=" << c.releaseLoadDuringShifting << " throttle=" << c.throttle);
        Rig rig;
        rig.load();
        rig.frames(1);
        Car& car = rig.cars[0];
        car.bridge->releaseLoadDuringShifting = c.releaseLoadDuringShifting;
        car.driver->inputs.throttle = c.throttle;
        rig.frames(5);
        EXPECT_EQ(car.vehicle->gearChangeTimer(), 0);
        EXPECT_EQ(car.exterior->gasPedalPressing, c.gasPullingAway);
        if (c.throttle < 1) continue;  // too gentle to reach an upshift soon
        // Runs until a shift begins, giving up after 600 frames. The extra frame after the loop
        // lets the sound receive the shifting state, and the assertion then makes sure the shift
        // is still going on when the flag is read.
        for (int i = 0; i < 600 && car.vehicle->gearChangeTimer() == 0; ++i) rig.frames(1);
        rig.frames(1);
        ASSERT_GT(car.vehicle->gearChangeTimer(), 0);
        EXPECT_EQ(car.exterior->gasPedalPressing, c.gasDuringShift);
        // The throttle is still held, so once the shift is over the pedal must read as pressed
        // again, whichever way the row set the release option.
        rig.seconds(0.4);
        EXPECT_EQ(car.vehicle->gearChangeTimer(), 0);
        EXPECT_TRUE(car.exterior->gasPedalPressing);
    }
}

// The release option keeps its default here, and the throttle stays at full for the whole run, so
// a released pedal can only come from a shift.
TEST(VehicleSoundBridge, EveryShiftReadsAsReleasedThrottle) {
    Rig rig;
    rig.load();
    rig.frames(1);
    Car& car = rig.cars[0];
    car.driver->inputs.throttle = 1;
    rig.frames(2);
    int shifts = 0;
    bool wasShifting = false;
    for (int i = 0; i < 60 * 20; ++i) {
        rig.frames(1);
        const bool shifting = car.vehicle->gearChangeTimer() > 0;
        // Counts the frame in which the timer becomes positive, so a shift lasting ten frames adds
        // one and not ten. The final minimum of four keeps the test from passing on a run that
        // hardly shifted.
        if (shifting && !wasShifting) ++shifts;
        wasShifting = shifting;
        ASSERT_EQ(car.exterior->isShifting, shifting);
        ASSERT_EQ(car.exterior->gasPedalPressing, !shifting) << "frame " << i;
        ASSERT_EQ(car.exterior->engineRPM, car.vehicle->engineRPM());
        ASSERT_EQ(car.exterior->roadSpeed, car.vehicle->speedPerHour());
    }
    EXPECT_GE(shifts, 4);
}

TEST(VehicleSoundBridge, ReversingExactlyInReverseGear) {
    Rig rig;
    rig.load();
    rig.frames(1);
    Car& car = rig.cars[0];
    DriverInputs& in = car.driver->inputs;
    bool sawReverse = false, sawForward = false;
    // Holds the given pedals for s seconds of game time and compares the flag with the gear in
    // each frame. A failed ASSERT inside the lambda leaves just this call, so later calls to drive
    // still run.
    auto drive = [&](float throttle, float brake, double s) {
        in.throttle = throttle;
        in.brake = brake;
        const double end = rig.engine.time().time() + s;
        while (rig.engine.time().time() < end) {
            rig.frames(1);
            const bool reverseGear = car.vehicle->currentGearIndex() == 0;
            ASSERT_EQ(car.exterior->isReversing, reverseGear);
            sawReverse |= reverseGear;
            // Leaving reverse gear is not enough to count as forward; the sound must also report a
            // road speed above 5. Without these two records the comparison could pass on a car
            // that never changed direction.
            sawForward |= !reverseGear && car.exterior->roadSpeed > 5;
        }
    };
    drive(0, 1, 3);  // brake at rest engages reverse and backs away
    drive(1, 0, 1);  // the throttle first stops the car, still in reverse
    drive(1, 0, 3);  // then drives forward
    EXPECT_TRUE(sawReverse);
    EXPECT_TRUE(sawForward);
}

TEST(VehicleSoundBridge, MaximumRpmIsTakenOncePerStartUp) {
    Rig rig;
    rig.load();
    rig.frames(3);
    Car& car = rig.cars[0];
    const float first = car.exterior->maxRPM;
    // Raising the vehicle's limit while the sound runs must leave the copied value alone for a
    // full second. The N key then goes through the start-up again, which copies the new limit into
    // both sounds, the unheard one included.
    car.vehicle->engineSettings.maxRPM = first + 1500;
    rig.seconds(1);
    EXPECT_EQ(car.exterior->maxRPM, first);

    rig.engine.keyboard().press(Key::N);
    rig.seconds(0.1);
    EXPECT_EQ(car.exterior->maxRPM, first + 1500);
    EXPECT_EQ(car.interior->maxRPM, first + 1500);
}

TEST(VehicleSoundBridge, EveryBridgeFollowsTheOneCamera) {
    Rig rig;
    rig.load({CarOptions{}, CarOptions{}});
    rig.frames(3);
    for (const Car& car : rig.cars) {
        EXPECT_EQ(car.bridge->currentActiveSound, 0);
        EXPECT_TRUE(car.exterior->object().activeSelf());
        EXPECT_FALSE(car.interior->object().activeSelf());
    }
    // The preset is changed directly here, while the C key is used further down, so both ways of
    // leaving a view are seen to reach the bridges of both cars.
    rig.vehicleCamera->activePreset = 2;  // the cockpit
    ASSERT_TRUE(rig.vehicleCamera->isFirstPerson());
    rig.frames(1);
    for (const Car& car : rig.cars) {
        EXPECT_EQ(car.bridge->currentActiveSound, 1);
        EXPECT_FALSE(car.exterior->object().activeSelf());
        EXPECT_TRUE(car.interior->object().activeSelf());
    }
    // The throttle is applied after the switch to the cockpit. The interior follows the rising
    // RPM, while the exterior keeps the 1000 it held before the car began to pull away.
    rig.cars[1].driver->inputs.throttle = 1;
    rig.frames(10);
    EXPECT_EQ(rig.cars[1].interior->engineRPM, rig.cars[1].vehicle->engineRPM())
        << "only the heard one is fed";
    EXPECT_EQ(rig.cars[1].exterior->engineRPM, 1000);

    rig.engine.keyboard().press(Key::C);  // cockpit -> chase
    rig.frames(1);
    for (const Car& car : rig.cars) EXPECT_EQ(car.bridge->currentActiveSound, 0);
}

TEST(VehicleSoundBridge, NKeyRebuildsTheSoundAbout20msLaterWithoutSilencingIt) {
    Rig rig;
    rig.load();
    const float dt = 0.002f;
    rig.frames(10, dt);
    Car& car = rig.cars[0];
    ASSERT_TRUE(car.bridge->isStarted);
    // This reference turns false when the object it points to is destroyed. A later search by the
    // same name would find the new voice as well, so only the old reference can show that the
    // sound was replaced.
    const ObjectRef voice = car.exterior->object().find("EngineVoice");
    ASSERT_TRUE(voice);

    rig.engine.keyboard().press(Key::N);
    rig.frames(1, dt);
    const double pressed = rig.engine.time().time();
    EXPECT_TRUE(car.exterior->isEnabled()) << "the car goes on sounding meanwhile";
    EXPECT_TRUE(voice);
    EXPECT_FALSE(car.bridge->isStarted);

    // The limit of 100 frames at 2 ms is 0.2 s, so a restart that never finishes fails the next
    // assertion instead of hanging the test.
    for (int i = 0; i < 100 && !car.bridge->isStarted; ++i) rig.frames(1, dt);
    ASSERT_TRUE(car.bridge->isStarted) << "not back within 0.2 s";
    // Each of the restart's two waits can end only on a frame, which may add up to 2 ms apiece.
    // The tolerance of 0.0045 s covers those 4 ms and a small rest for rounding.
    EXPECT_NEAR(rig.engine.time().time() - pressed, 0.02, 0.0045);
    rig.frames(1, dt);
    EXPECT_FALSE(voice) << "the sound was built afresh";
    EXPECT_TRUE(car.exterior->object().find("EngineVoice"));
    EXPECT_TRUE(car.exterior->isEnabled());
    EXPECT_EQ(rig.engine.errors().count, 0);
}

// The key arrives before the bridge has picked a sound to be heard, so the restart has no current
// one to work on. It must log no error and still lead to a normal start.
TEST(VehicleSoundBridge, NKeyBeforeTheFirstChoiceDisablesNothing) {
    Rig rig;
    rig.load();
    rig.engine.keyboard().press(Key::N);  // lands in the bridge's very first frame
    rig.frames(1);
    EXPECT_EQ(rig.engine.errors().count, 0);
    rig.seconds(0.1);
    EXPECT_TRUE(rig.cars[0].bridge->isStarted);
    EXPECT_TRUE(rig.cars[0].exterior->isEnabled());
}

TEST(VehicleSoundBridge, PutsTheListenerOnTheCameraAndSilencesTheCarsOwn) {
    {
        Rig rig;
        // With no listener on the camera, the bridge has to add one and hand it to the exterior
        // sound. The car's own listener is there from the start and is off after a single frame.
        rig.cameraListener = false;
        CarOptions withListener;
        withListener.ownListener = true;
        rig.load({withListener});
        rig.frames(1);
        const Ref<AudioListener> added = rig.camera->getComponent<AudioListener>();
        ASSERT_TRUE(added);
        EXPECT_EQ(rig.cars[0].exterior->listener.get(), added.get());
        EXPECT_FALSE(rig.cars[0].object->getComponent<AudioListener>()->isEnabled()) << "at once";
    }
    {
        Rig rig;
        rig.load();
        rig.frames(1);
        // This listener appears after the first frame, so the immediate pass misses it. It is
        // still on after 0.05 s and off after 0.11 s, which places the second pass between the
        // two.
        const Ref<AudioListener> late = rig.cars[0].object->addComponent<AudioListener>();
        rig.seconds(0.05);
        EXPECT_TRUE(late->isEnabled());
        rig.seconds(0.06);
        EXPECT_FALSE(late->isEnabled()) << "0.1 s after the start-up";
    }
}

// Half a second without a control source must change nothing, and the built-in hum stays active so
// the car is not left mute. The N key starts the sound even though there is still no control
// source.
TEST(VehicleSoundBridge, WithoutAControlSourceWaitsForTheNKey) {
    Rig rig;
    CarOptions undriven;
    undriven.controlSource = false;
    rig.load({undriven});
    rig.seconds(0.5);
    Car& car = rig.cars[0];
    EXPECT_FALSE(car.bridge->isStarted);
    EXPECT_FALSE(car.exterior->isEnabled());
    EXPECT_TRUE(car.engineSource->activeSelf());

    rig.engine.keyboard().press(Key::N);
    rig.seconds(0.1);
    EXPECT_TRUE(car.bridge->isStarted);
    EXPECT_TRUE(car.exterior->isEnabled());
    EXPECT_EQ(rig.engine.errors().count, 0);
}

TEST(VehicleSoundBridge, WithoutAVehicleStaysSilentWithoutErrors) {
    Rig rig;
    Ref<VehicleSoundBridge> bridge;
    Ref<EngineSound> sound;
    // The scene is built by hand because the bridge needs a parent chain without any vehicle. The
    // references live outside the lambda, which fills them when the scene is loaded.
    rig.engine.addScene("t", [&](Engine& e) {
        rig.addCamera(e);
        const ObjectRef pack = e.createRoot("Loose")->createChild("Pack");
        bridge = pack->addComponent<VehicleSoundBridge>();
        sound = pack->createChild("Exterior")->addComponent<EngineSound>();
        pack->createChild("Interior")->addComponent<EngineSound>();
    });
    rig.engine.loadScene("t");
    rig.seconds(0.2);
    rig.engine.keyboard().press(Key::N);
    rig.seconds(0.2);
    EXPECT_FALSE(bridge->isStarted);
    EXPECT_FALSE(sound->isEnabled());
    EXPECT_EQ(rig.engine.errors().count, 0);
}

TEST(VehicleSoundBridge, WithoutACameraControllerTheExteriorIsHeard) {
    Rig rig;
    rig.cameraController = false;
    rig.load();
    rig.seconds(0.2);
    Car& car = rig.cars[0];
    EXPECT_EQ(car.bridge->currentActiveSound, 0);
    EXPECT_TRUE(car.exterior->object().activeSelf());
    EXPECT_FALSE(car.interior->object().activeSelf());
    EXPECT_EQ(rig.engine.errors().count, 0);
}

TEST(VehicleSoundBridge, SilencesEitherBuiltInSourceOrCarriesOnWithout) {
    struct Case {
        const char* childName;
        // A child with an unknown name stays active, yet the bridge must start and enable the
        // exterior sound all the same.
        bool silenced;
    } cases[] = {{"EngineSource", true}, {"EngineEmitterSource", true}, {"SomethingElse", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.childName);
        Rig rig;
        CarOptions options;
        options.engineSourceName = c.childName;
        rig.load({options});
        rig.seconds(0.1);
        EXPECT_EQ(!rig.cars[0].engineSource->activeSelf(), c.silenced);
        EXPECT_TRUE(rig.cars[0].bridge->isStarted);
        EXPECT_TRUE(rig.cars[0].exterior->isEnabled());
    }
}

TEST(VehicleSoundBridge, DestroyedControlSourceCountsAsNone) {
    Rig rig;
    rig.load();
    rig.seconds(0.1);
    Car& car = rig.cars[0];
    rig.engine.keyboard().press(Key::N);
    rig.frames(1, 0.002f);
    // The control source disappears one 2 ms frame after the key press, while the restart is still
    // waiting. Its reference then reads as empty, and the restart must finish regardless.
    destroy(*car.driver);
    ASSERT_FALSE(car.vehicle->controlSource());
    // Frames of 2 ms: the restart's two waits, and no silence in between once enabled.
    bool back = false;
    for (int i = 0; i < 30; ++i) {
        rig.frames(1, 0.002f);
        if (back) {
            ASSERT_TRUE(car.exterior->isEnabled());
        }
        // Remembers whether the sound was on in this frame, so that the next pass fails if it has
        // gone off again. Frames before the first enabled one are not judged.
        back = car.exterior->isEnabled();
    }
    EXPECT_TRUE(back);
    EXPECT_TRUE(car.bridge->isStarted);
    EXPECT_EQ(rig.engine.errors().count, 0);
}

TEST(ExtensionHelpers, FindsTheNearestAncestorNotTheObjectItself) {
    rd::Engine e;
    ObjectRef top, middle, leaf;
    e.addScene("t", [&](Engine& en) {
        top = en.createRoot("Top");
        // All three objects carry the component, so the results tell the possible mistakes apart:
        // a search that included its start would return the leaf, and one that ran on to the root
        // would return the top.
        top->addComponent<VehicleController>();
        middle = top->createChild("Middle");
        middle->addComponent<VehicleController>();
        leaf = middle->createChild("Leaf");
        leaf->addComponent<VehicleController>();
    });
    e.loadScene("t");
    e.frame(0.01f);
    EXPECT_EQ(ExtensionHelpers::GetFirstParentWithComponent<VehicleController>(leaf).get(), middle.get());
    EXPECT_EQ(ExtensionHelpers::GetFirstParentWithComponent<VehicleController>(middle).get(), top.get());
    EXPECT_FALSE(ExtensionHelpers::GetFirstParentWithComponent<VehicleController>(top));
    EXPECT_FALSE(ExtensionHelpers::GetFirstParentWithComponent<VehicleCamera>(leaf));
}

}  // namespace
}  // namespace rd::test
