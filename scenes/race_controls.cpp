// The race scene's controls, under its Canvas:
//   Speed                  SpeedSc
//   Speed/SlowButton       -> SpeedSc.SpeedDown
//   Speed/FastButton       -> SpeedSc.SpeedUP
//   Navigation             AdBreakController, InterstitialAd
//   Navigation/RestartButton       LevelManager "race"
//   Navigation/MenuButton          LevelManager "m"
//   Navigation/RestartAdsButton    -> AdBreakController.restartWithsAdsMethods
//   Navigation/MenuAdsButton       -> AdBreakController.menuWithAdsMethod
//   Music                  SoundtrackManager, AudioSource (music group)
//   Music/MusicVolume, Music/MuteButton (with its Image), Music/NextTrackButton, Music/PrevTrackButton
//   DrivingControls/GasButton, BrakeButton, LeftButton, RightButton, HandbrakeButton, BoostButton
//                          CustomButton each, polled by the cars' touch input
#include "engine/engine.h"
#include "platform/ads.h"
#include "racecontrols/AdBreakController.h"
#include "racecontrols/CustomButton.h"
#include "racecontrols/SoundtrackManager.h"
#include "racecontrols/SpeedSc.h"
#include "scenes/scenes.h"
#include "scenes/ui_parts.h"

namespace rd {

namespace {

void addSpeedSwitch(SceneObject& canvas) {
    auto holder = canvas.createChild("Speed");
    auto speed = holder->addComponent<SpeedSc>();
    auto slow = addButton(*holder, "SlowButton");
    slow->onClick.addListener([speed] { speed->SpeedDown(); });
    auto fast = addButton(*holder, "FastButton");
    fast->onClick.addListener([speed] { speed->SpeedUP(); });
    speed->slowBtn = ObjectRef(&slow->object());
    speed->fastBtn = ObjectRef(&fast->object());
}

void addNavigation(SceneObject& canvas) {
    auto holder = canvas.createChild("Navigation");
    auto ads = holder->addComponent<AdBreakController>();
    ads->adloader = holder->addComponent<InterstitialAd>();
    ads->restartBtn = addLevelButton(*holder, "RestartButton", "race");
    ads->menuBtn = addLevelButton(*holder, "MenuButton", "m");
    auto restartAds = addButton(*holder, "RestartAdsButton");
    restartAds->onClick.addListener([ads] { ads->restartWithsAdsMethods(); });
    auto menuAds = addButton(*holder, "MenuAdsButton");
    menuAds->onClick.addListener([ads] { ads->menuWithAdsMethod(); });
    ads->restartBtnAds = ObjectRef(&restartAds->object());
    ads->menuBtnAds = ObjectRef(&menuAds->object());
}

void addMusicPlayer(Engine& engine, SceneObject& canvas) {
    auto holder = canvas.createChild("Music");
    auto music = addSoundtrack(engine, *holder);
    music->volumeSlider = holder->createChild("MusicVolume")->addComponent<Slider>();
    music->muteButton = addMuteButton(*holder);
    music->nextButton = addButton(*holder, "NextTrackButton");
    music->previousButton = addButton(*holder, "PrevTrackButton");
}

DrivingControls addDrivingControls(SceneObject& canvas) {
    auto holder = canvas.createChild("DrivingControls");
    auto add = [&](const char* name) { return Ref<HeldControl>(holder->createChild(name)->addComponent<CustomButton>()); };
    DrivingControls controls;
    controls.gas = add("GasButton");
    controls.brake = add("BrakeButton");
    controls.left = add("LeftButton");
    controls.right = add("RightButton");
    controls.handbrake = add("HandbrakeButton");
    controls.boost = add("BoostButton");
    return controls;
}

}  // namespace

DrivingControls addRaceControls(Engine& engine, SceneObject& canvas) {
    addSpeedSwitch(canvas);
    addNavigation(canvas);
    addMusicPlayer(engine, canvas);
    return addDrivingControls(canvas);
}

}  // namespace rd
