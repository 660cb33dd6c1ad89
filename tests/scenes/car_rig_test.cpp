/*
 * Builds a race scene out of addRaceTrack and addCarRig, checks how the parts of the cars are
 * wired, then drives them. RaceRig makes the scene and loads it in its constructor, so a test
 * starts with three player cars and three opponents, one of each switched on. Control flows from a
 * button, a key or a RacingDriver through the car's control source to its VehicleController; a
 * VehicleSoundBridge feeds the resulting engine state to the EngineSound, and the crackle reads it
 * from there. Tests reach the parts by their path in the scene, so renaming an object in the rig
 * breaks them.
 */
#include <gtest/gtest.h>

#include <string>

#include "carsound/DemoGameControllerVehicle.h"
#include "carsound/MufflerCrackleRandom.h"
#include "engine/engine.h"
#include "platform/driver.h"
#include "platform/vehicle.h"
#include "racecontrols/CustomButton.h"
#include "scenes/scenes.h"
#include "sounddesign/enginepacks.h"
#include "sounddesign/library.h"
#include "tests/support/scene_fixture.h"

namespace rd {
namespace {

/// The race scene's shape: the track, the driving buttons, three cars a bank of
/// which car 2 of the player's and car 3 of the opponent's are switched on.
struct RaceRig : rdtest::SceneFixture {
    // Pass false to build the scene without on-screen buttons; the cars then get a DrivingControls
    // whose references are unset.
    explicit RaceRig(bool drivingControls = true) {
        engine.addScene("race", [drivingControls](Engine& e) {
            addRaceTrack(e);
            DrivingControls controls;
            if (drivingControls) {
                const ObjectRef holder = e.createRoot("Canvas")->createChild("DrivingControls");
                auto add = [&](const char* name) {
                    return holder->createChild(name)->addComponent<CustomButton>();
                };
                // The fields are filled by position, so this order must follow the struct's. The
                // last field is left empty.
                controls = {add("GasButton"),
                            add("BrakeButton"),
                            add("LeftButton"),
                            add("RightButton"),
                            add("HandbrakeButton"),
                            add("BoostButton"),
                            {}};
            }
            // Player cars sit directly under one root and opponents one level deeper; the paths in
            // the tests depend on both.
            const ObjectRef players = e.createRoot("PlayerCars");
            const ObjectRef opponents = e.createRoot("OpponentStart")->createChild("Opponents");
            for (int k = 1; k <= 3; ++k) {
                const ObjectRef p = players->createChild("Car0" + std::to_string(k));
                addCarRig(e, *p, k, true, controls);
                // The rig is added before the car is switched on or off, so inactive cars are
                // fully built too.
                p->setActive(k == 2);
                const ObjectRef o = opponents->createChild("Car0" + std::to_string(k));
                // An opponent's rig gets no controls; its own driver steers it.
                addCarRig(e, *o, k, false);
                o->setActive(k == 3);
            }
        });
        // Loading needs the scene registered above, so it comes last.
        load("race");
    }
};

TEST(CarRig, EveryCarCarriesItsControllerDriverHumAndSoundRig) {
    RaceRig rig;
    // Two cars of each bank are switched off but are checked like the others, so a lookup by path
    // has to reach inactive objects.
    for (int k = 1; k <= 3; ++k) {
        SCOPED_TRACE(k);
        const std::string car = "PlayerCars/Car0" + std::to_string(k);
        ASSERT_TRUE(rig.at<VehicleController>(car));
        // Both sides are reduced to plain pointers: the controller must listen to the PlayerInput
        // on this same car, not just to some input.
        EXPECT_TRUE(rig.at<VehicleController>(car)->controlSource().get() == rig.at<PlayerInput>(car).get());
        EXPECT_TRUE(rig.at<PlayerInput>(car)->gasButton);
        EXPECT_TRUE(rig.at<VehicleSoundEffects>(car + "/SoundEffects"));
        EXPECT_TRUE(rig.at<AudioSource>(car + "/SoundEffects/EngineSource"));
        EXPECT_TRUE(rig.at<DemoGameControllerVehicle>(car + "/EngineSounds"));
        // The number in a pack's object name is its index in kEnginePackNames, so the order of
        // that table decides which engine sits behind which panel button.
        for (int p = 0; p < 8; ++p) {
            const std::string pack = car + "/EngineSounds/Pack" + std::to_string(p);
            EXPECT_TRUE(rig.at<VehicleSoundBridge>(pack));
            const Ref<EngineSound> exterior = rig.at<EngineSound>(pack + "/Exterior");
            const Ref<EngineSound> interior = rig.at<EngineSound>(pack + "/Interior");
            ASSERT_TRUE(exterior && interior);
            EXPECT_EQ(exterior->packName, kEnginePackNames[static_cast<std::size_t>(p)]);
            EXPECT_EQ(interior->packName, exterior->packName);
            // Both sounds of a pack use the same engine; this flag tells the outside one from the
            // inside one.
            EXPECT_FALSE(exterior->interior);
            EXPECT_TRUE(interior->interior);
            // Every engine with an exhaust crackles; the electric motor has none.
            const Ref<MufflerCrackleRandom> crackle =
                rig.at<MufflerCrackleRandom>(pack + "/Exterior/Crackle");
            const bool exhaust = findEnginePack(exterior->packName)->hasExhaust;
            // Ties the library's flag to the pack's name, so the crackle checks below cannot pass
            // on a wrong flag.
            EXPECT_EQ(exhaust, exterior->packName != "electric");
            // A hard stop: the lines below read the crackle on the strength of this match.
            ASSERT_EQ(static_cast<bool>(crackle), exhaust);
            if (crackle) {
                EXPECT_EQ(crackle->crackleClip.size(), kCrackleClipCount);
            }
            EXPECT_EQ(static_cast<bool>(rig.at<MufflerCrackleRandom>(pack + "/Interior/Crackle")), exhaust);
            EXPECT_TRUE(rig.at<Button>(car + "/SoundPanel/Pack" + std::to_string(p)));
            EXPECT_TRUE(rig.at<Image>(car + "/SoundPanel/Pack" + std::to_string(p)));
        }
        EXPECT_TRUE(rig.at<Slider>(car + "/SoundPanel/Aggressiveness"));
        EXPECT_TRUE(rig.at<Dropdown>(car + "/SoundPanel/Offload"));

        const std::string opponent = "OpponentStart/Opponents/Car0" + std::to_string(k);
        const Ref<RacingDriver> driver = rig.at<RacingDriver>(opponent);
        ASSERT_TRUE(driver);
        EXPECT_EQ(rig.at<VehicleController>(opponent)->controlSource().get(), driver.get());
        // An opponent has a single Pack without a number, and with nothing to choose from it has
        // neither the switcher nor the sound panel.
        EXPECT_TRUE(rig.at<VehicleSoundBridge>(opponent + "/EngineSounds/Pack"));
        EXPECT_FALSE(rig.at<DemoGameControllerVehicle>(opponent + "/EngineSounds"));
        EXPECT_FALSE(rig.engine.find(opponent + "/SoundPanel"));
    }
    // The scene function above makes no camera, so it has to come from addRaceTrack or addCarRig.
    EXPECT_TRUE(rig.at<VehicleCamera>("MainCamera"));
    EXPECT_TRUE(rig.at<AudioListener>("MainCamera"));
    EXPECT_TRUE(rig.engine.mainCamera());
}

TEST(CarRig, TheChosenCarsSoundAndDriveAndThePanelSwitchesPacks) {
    RaceRig rig;
    // A few frames let the parts start up and the switcher pick the car's pack before anything is
    // checked.
    rig.seconds(0.1);
    const std::string car = "PlayerCars/Car02";
    // Pack 6 is the one car 2 starts with.
    const std::string pack6 = car + "/EngineSounds/Pack6";
    EXPECT_TRUE(rig.at<VehicleSoundBridge>(pack6)->isStarted);
    EXPECT_FALSE(rig.engine.find(car + "/SoundEffects/EngineSource")->activeSelf())
        << "the plain hum is silenced";
    // Green marks the button of the pack in use.
    EXPECT_EQ(rig.at<Image>(car + "/SoundPanel/Pack6")->color, (Color{0, 1, 0, 1}));

    // Called on the button directly, with no pointer event. No release follows, so the gas stays
    // down for the rest of the test.
    rig.at<CustomButton>("Canvas/DrivingControls/GasButton")->onPointerDown();
    rig.seconds(3);
    const Ref<VehicleController> vc = rig.at<VehicleController>(car);
    EXPECT_GT(vc->speedPerHour(), 40);
    // Exact equality is meant: the bridge hands the controller's value on unchanged and within the
    // same frame.
    EXPECT_EQ(rig.at<EngineSound>(pack6 + "/Exterior")->engineRPM, vc->engineRPM());
    EXPECT_EQ(rig.at<VehicleCamera>("MainCamera")->target.get(), rig.engine.find(car).get());

    EXPECT_TRUE(rig.at<Button>(car + "/SoundPanel/Pack3")->click());
    rig.seconds(0.05);
    EXPECT_TRUE(rig.at<VehicleSoundBridge>(car + "/EngineSounds/Pack3")->isStarted);
    // The old pack has to go silent, bridge and sound alike, or two engines would be heard from
    // one car.
    EXPECT_FALSE(rig.at<VehicleSoundBridge>(pack6)->isEnabled());
    EXPECT_FALSE(rig.at<EngineSound>(pack6 + "/Exterior")->isEnabled());
    EXPECT_EQ(rig.at<Image>(car + "/SoundPanel/Pack3")->color, (Color{0, 1, 0, 1}));

    // The choice must reach all eight packs, including the seven not in use, so that a later
    // switch keeps it.
    rig.at<Dropdown>(car + "/SoundPanel/Offload")->setValue(1);
    for (int p = 0; p < 8; ++p)
        EXPECT_EQ(
            rig.at<EngineSound>(car + "/EngineSounds/Pack" + std::to_string(p) + "/Interior")->offLoadType,
            OffLoadType::Simulated);

    const std::string opponent = "OpponentStart/Opponents/Car03";
    EXPECT_TRUE(rig.at<VehicleSoundBridge>(opponent + "/EngineSounds/Pack")->isStarted);
    // The test gives this car no input, so its speed is the work of its RacingDriver.
    EXPECT_GT(rig.at<VehicleController>(opponent)->speedPerHour(), 40);
    // The engine counts errors instead of stopping, so a run that looked fine could still hide
    // one.
    EXPECT_EQ(rig.engine.errors().count, 0);
}

TEST(CarRig, EveryCrackleHearsWhatItsBridgeFedInTheSameFrame) {
    // The player's pack is switched on by the switcher after its crackles came
    // alive, the opponent's is not: both crackles still read the feed of the
    // frame they run in, so a lift-off pops on both cars in the same frame.
    RaceRig rig;
    const std::string car = "PlayerCars/Car02";
    const std::string opponent = "OpponentStart/Opponents/Car03/EngineSounds/Pack/Exterior";
    // Kept so that the same button can be pressed here and released further down.
    const auto gas = rig.at<CustomButton>("Canvas/DrivingControls/GasButton");
    gas->onPointerDown();
    rig.seconds(1);
    // Changing packs while driving enables this crackle's bridge late, which is the case where the
    // order of updates could go wrong.
    EXPECT_TRUE(rig.at<Button>(car + "/SoundPanel/Pack3")->click());
    rig.seconds(1);
    // Checked once before the loop, so the loop can use both references without testing them
    // again.
    for (const std::string& followed : {car + "/EngineSounds/Pack3/Exterior", opponent}) {
        const Ref<EngineSound> sound = rig.at<EngineSound>(followed);
        const Ref<MufflerCrackleRandom> crackle = rig.at<MufflerCrackleRandom>(followed + "/Crackle");
        ASSERT_TRUE(sound && crackle && sound->isEnabled()) << followed;
    }
    // Letting go of the gas changes the pedal state and the revs, so a crackle that lags a frame
    // behind shows up below.
    gas->onPointerUp();
    // The comparison is made after each frame, because a lag of one frame would be gone from a
    // check made at the end.
    for (int frame = 0; frame < 30; ++frame) {
        rig.frames(1);
        for (const std::string& followed : {car + "/EngineSounds/Pack3/Exterior", opponent}) {
            SCOPED_TRACE(followed + ", frame " + std::to_string(frame));
            const Ref<EngineSound> sound = rig.at<EngineSound>(followed);
            const Ref<MufflerCrackleRandom> crackle = rig.at<MufflerCrackleRandom>(followed + "/Crackle");
            // The same division on the same floats gives the same result, so exact equality holds
            // when both read this frame's revs. If the crackle still had last frame's 5000 while
            // the sound was at 4900, with a maximum of 7000, it would show 0.714 against 0.7.
            EXPECT_EQ(crackle->clipsValue, sound->engineRPM / sound->maxRPM);
            EXPECT_EQ(crackle->isGasPedalPressing, sound->gasPedalPressing);
            EXPECT_EQ(crackle->isShifting, sound->isShifting);
        }
    }
}

TEST(CarRig, ToleratesMissingDrivingControls) {
    RaceRig rig(false);
    rig.seconds(0.5);
    // Confirms the setup: the button reference really is unset, so the drive below works without
    // it.
    EXPECT_FALSE(rig.at<PlayerInput>("PlayerCars/Car02")->gasButton);
    // The keyboard is the other way to give gas. The key stays held over the frames that follow,
    // and the car must move without an engine error from the unset buttons.
    rig.engine.keyboard().hold(Key::Up);
    rig.seconds(1);
    EXPECT_GT(rig.at<VehicleController>("PlayerCars/Car02")->speedPerHour(), 10);
    EXPECT_EQ(rig.engine.errors().count, 0);
}

}  // namespace
}  // namespace rd
