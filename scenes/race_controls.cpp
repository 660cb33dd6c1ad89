// The race scene's controls, under its Canvas:
//   Panels                 the pause and results panels (race_hud.cpp), under the navigation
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
//   CameraButton           -> VehicleCamera.cyclePreset (the race adds it)
// and the root Keys: KeyShortcut M (mute); Esc is the race's pause (race_hud.cpp).
//
// On screen (reference 1920 x 1080, matched by height: a 4:3 screen is 1440
// wide, a 20:9 one 2400; the corners keep their distances):
//   +------------------------------------------------------+
//   | [restart][menu]        [slow]     [<][mute][>][vol==] |
//   |          (the player car's sound panel, car_rig.cpp)  |
//   | [cam]                                    [boost]      |
//   |                                 [hand]               |
//   | [left][right]                    [brake]  [ gas ]     |
//   +------------------------------------------------------+
// Both thumbs rest in the bottom corners: steering under the left, the pedals
// under the right, with boost and hand brake a short reach above the pedals.
// The camera button sits halfway up the left edge, where the steering thumb
// reaches it without the pedal thumb letting go.
// What a stray thumb should not hit (slow motion, navigation, the sound panel)
// sits along the top. Alternates (restart / restart with an advert, slow /
// fast) share one place: only one of each pair is ever active.
#include "engine/engine.h"
#include "platform/ads.h"
#include "platform/vehicle.h"
#include "racecontrols/AdBreakController.h"
#include "racecontrols/CustomButton.h"
#include "racecontrols/SoundtrackManager.h"
#include "racecontrols/SpeedSc.h"
#include "scenes/scenes.h"
#include "scenes/ui_parts.h"

namespace rd {

namespace {

ObjectRef addSpeedSwitch(SceneObject& canvas) {
    auto holder = canvas.createChild("Speed");
    place(*holder, pinned(edge::top, {0, 24}, {150, 100}));
    auto speed = holder->addComponent<SpeedSc>();
    auto slow = addButton(*holder, "SlowButton");
    slow->onClick.addListener([speed] { speed->SpeedDown(); });
    auto fast = addButton(*holder, "FastButton");
    fast->onClick.addListener([speed] { speed->SpeedUP(); });
    place(slow->object(), RectLayout::fill());
    place(fast->object(), RectLayout::fill());
    speed->slowBtn = ObjectRef(&slow->object());
    speed->fastBtn = ObjectRef(&fast->object());
    return holder;
}

/// The navigation's holder.
ObjectRef addNavigation(SceneObject& canvas) {
    auto holder = canvas.createChild("Navigation");
    place(*holder, pinned(edge::topLeft, {24, 24}, {290, 100}));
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
    for (const ObjectRef& restart : {ads->restartBtn, ads->restartBtnAds})
        place(*restart, box({0, 0}, {140, 100}));
    for (const ObjectRef& menu : {ads->menuBtn, ads->menuBtnAds}) place(*menu, box({150, 0}, {140, 100}));
    return holder;
}

Ref<Button> addMusicPlayer(Engine& engine, SceneObject& canvas) {
    auto holder = canvas.createChild("Music");
    place(*holder, pinned(edge::topRight, {-24, 24}, {580, 100}));
    auto music = addSoundtrack(engine, *holder);
    music->volumeSlider = holder->createChild("MusicVolume")->addComponent<Slider>();
    music->muteButton = addMuteButton(*holder);
    music->nextButton = addButton(*holder, "NextTrackButton");
    music->previousButton = addButton(*holder, "PrevTrackButton");
    place(music->previousButton->object(), box({0, 0}, {100, 100}));
    place(music->muteButton->object(), box({110, 0}, {100, 100}));
    place(music->nextButton->object(), box({220, 0}, {100, 100}));
    place(music->volumeSlider->object(), box({340, 20}, {240, 60}));
    return music->muteButton;
}

DrivingControls addDrivingControls(SceneObject& canvas, ObjectRef& holderOut) {
    auto holder = canvas.createChild("DrivingControls");
    holderOut = holder;
    place(*holder, RectLayout::fill());
    // Each keeps its distance to a screen corner.
    auto add = [&](const char* name, Vec2 corner, Vec2 offset, Vec2 size) {
        auto button = holder->createChild(name);
        place(*button, pinned(corner, offset, size));
        return Ref<HeldControl>(button->addComponent<CustomButton>());
    };
    DrivingControls controls;
    controls.gas = add("GasButton", edge::bottomRight, {-40, -40}, {200, 280});
    controls.brake = add("BrakeButton", edge::bottomRight, {-260, -40}, {200, 200});
    controls.left = add("LeftButton", edge::bottomLeft, {40, -40}, {200, 200});
    controls.right = add("RightButton", edge::bottomLeft, {260, -40}, {200, 200});
    controls.handbrake = add("HandbrakeButton", edge::bottomRight, {-260, -262}, {200, 140});
    controls.boost = add("BoostButton", edge::bottomRight, {-40, -342}, {200, 140});
    return controls;
}

}  // namespace

ObjectRef addCameraButton(SceneObject& canvas, const Ref<VehicleCamera>& camera) {
    auto button = addButton(canvas, "CameraButton");
    button->onClick.addListener([camera] { camera->cyclePreset(); });
    place(button->object(), pinned(edge::left, {40, -60}, {160, 120}));
    return ObjectRef(&button->object());
}

RaceControls addRaceControls(Engine& engine, SceneObject& canvas) {
    addCanvas(canvas);
    RaceControls c;
    // The pause and results panels lie under the navigation, which moves into them.
    c.panels = canvas.createChild("Panels");
    place(*c.panels, RectLayout::fill());
    c.speed = addSpeedSwitch(canvas);
    // Back (Esc) is the race's pause (race_hud.cpp), not a key of the navigation.
    c.navigation = addNavigation(canvas);
    addKeyShortcut(engine, Key::M, {addMusicPlayer(engine, canvas)});
    c.controls = addDrivingControls(canvas, c.driving);
    return c;
}

}  // namespace rd
