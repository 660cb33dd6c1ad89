// The race scene's controls, under its Canvas:
//   Panels                 the pause and results panels (race_play.cpp), under the navigation
//   Speed                  SpeedSc
//   Speed/SlowButton       -> SpeedSc.SpeedDown
//   Speed/FastButton       -> SpeedSc.SpeedUP
//   Navigation             AdBreakController, InterstitialAd
//   Navigation/RestartButton       LevelManager "race"
//   Navigation/MenuButton          LevelManager "m"
//   Navigation/RestartAdsButton    -> AdBreakController.restartWithsAdsMethods
//   Navigation/MenuAdsButton       -> AdBreakController.menuWithAdsMethod
//   Music                  SoundtrackManager, AudioSource (music group)
//   SoundDrawer            the drawer's backdrop (Image), closed unless opened
//   SoundDrawer/MusicVolume, MuteButton (with its Image), NextTrackButton, PrevTrackButton
//   SoundButton            SoundDrawer: opens and closes the drawer and every
//                          player car's SoundPanel (the pack buttons, aggressiveness, off-load)
//   Hud                    RaceHud; Hud/Panel/Speed, Unit, Gear/Text, RpmBar/Fill, Rpm, Pack;
//                          Hud/SlowMotion
//   DrivingControls/GasButton, BrakeButton, LeftButton, RightButton, HandbrakeButton, BoostButton
//                          CustomButton each, polled by the cars' touch input
//   DrivingControls/Tilt   TiltSwitch; Tilt/Panel (shown only with an orientation sensor),
//                          Panel/Label, Panel/TiltToggle (Toggle: tilt steers while it is on)
//   CameraButton           -> VehicleCamera.cyclePreset (the race adds it)
// and the root Keys: KeyShortcut M (mute); Esc is the race's pause (race_play.cpp).
//
// On screen (reference 1920 x 1080, matched by height and never narrower than
// 1440: a 4:3 screen is 1440 wide, a 20:9 one 2400; the corners keep their
// distances):
//   +------------------------------------------------------+
//   | [restart][menu]        [slow]              [ Sound ] |
//   |                                  +-----------------+ |
//   |                                  | (drawer, when   | |
//   | [cam]                            |  open)          | |
//   |                                  +-----------------+ |
//   |                                             [boost]  |
//   | [tilt steer  o]                    [hand]            |
//   | [left][right]     [ 123 km/h  3 ]  [brake]  [ gas ]  |
//   +------------------------------------------------------+
// Both thumbs rest in the bottom corners: steering under the left, the pedals
// under the right, with boost and hand brake a short reach above the pedals;
// the HUD sits between them; tilt steering's switch (only with an orientation
// sensor) lies just above the steering. The camera button sits halfway up the left edge,
// where the steering thumb reaches it without the pedal thumb letting go.
// What a stray thumb should not hit (slow motion, navigation, the Sound
// button) sits along the top, and the drawer opens under it. Alternates
// (restart / restart with an advert, slow / fast) share one place: only one
// of each pair is ever active.
#include "engine/engine.h"
#include "platform/ads.h"
#include "platform/drawing.h"
#include "platform/vehicle.h"
#include "racecontrols/AdBreakController.h"
#include "racecontrols/CustomButton.h"
#include "racecontrols/SoundtrackManager.h"
#include "racecontrols/SpeedSc.h"
#include "racecontrols/TiltSwitch.h"
#include "scenes/race_hud.h"
#include "scenes/scenes.h"
#include "scenes/ui_parts.h"

namespace rd {

namespace {

ObjectRef addSpeedSwitch(SceneObject& canvas) {
    auto holder = canvas.createChild("Speed");
    place(*holder, pinned(edge::top, {0, kEdge}, {288, kBarH}));
    auto speed = holder->addComponent<SpeedSc>();
    auto slow = addButton(*holder, "SlowButton", "Slow motion");
    slow->onClick.addListener([speed] { speed->SpeedDown(); });
    auto fast = addButton(*holder, "FastButton", "Normal speed");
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
    constexpr float kW = 184;
    place(*holder, pinned(edge::topLeft, {kEdge, kEdge}, {2 * kW + 2 * kUnit, kBarH}));
    auto ads = holder->addComponent<AdBreakController>();
    ads->adloader = holder->addComponent<InterstitialAd>();
    ads->restartBtn = addLevelButton(*holder, "RestartButton", "Restart", "race");
    ads->menuBtn = addLevelButton(*holder, "MenuButton", "Menu", "m");
    auto restartAds = addButton(*holder, "RestartAdsButton", "Restart");
    restartAds->onClick.addListener([ads] { ads->restartWithsAdsMethods(); });
    auto menuAds = addButton(*holder, "MenuAdsButton", "Menu");
    menuAds->onClick.addListener([ads] { ads->menuWithAdsMethod(); });
    ads->restartBtnAds = ObjectRef(&restartAds->object());
    ads->menuBtnAds = ObjectRef(&menuAds->object());
    for (const ObjectRef& restart : {ads->restartBtn, ads->restartBtnAds})
        place(*restart, box({0, 0}, {kW, kBarH}));
    for (const ObjectRef& menu : {ads->menuBtn, ads->menuBtnAds})
        place(*menu, box({kW + 2 * kUnit, 0}, {kW, kBarH}));
    return holder;
}

/// The "Sound" button at the top right and the drawer it opens under it: the
/// music's controls on the race canvas, the engine sound's on the player car's
/// own panel laid over the drawer's upper rows (car_rig.cpp).
Ref<Button> addSoundDrawer(Engine& engine, SceneObject& canvas) {
    using namespace drawer;
    // The player keeps its place on the canvas, where it plays whether or not
    // the drawer with its controls is open.
    auto holder = canvas.createChild("Music");
    auto music = addSoundtrack(engine, *holder);

    auto panel = canvas.createChild("SoundDrawer");
    place(*panel, area());
    panel->addComponent<Image>()->color = {0.05f, 0.06f, 0.08f, 0.94f};
    addText(*panel, "MusicCaption", "Music", TextStyle::Body, box({3 * kUnit, kMusicTop}, {kCaptionW, kRowH}),
            1);
    constexpr float kTrackW = 120;
    music->previousButton = addButton(*panel, "PrevTrackButton", "\u25C0\u25C0");
    music->muteButton = addMuteButton(*panel);
    music->nextButton = addButton(*panel, "NextTrackButton", "\u25B6\u25B6");
    place(music->previousButton->object(), box({kControlX, kMusicTop}, {kTrackW, kRowH}));
    place(music->muteButton->object(), box({kControlX + kTrackW + kUnit, kMusicTop}, {kTrackW, kRowH}));
    place(music->nextButton->object(), box({kControlX + 2 * (kTrackW + kUnit), kMusicTop}, {kTrackW, kRowH}));
    music->volumeSlider = panel->createChild("MusicVolume")->addComponent<Slider>();
    place(music->volumeSlider->object(), box({kControlX, kVolumeTop}, {kControlW, kRowH}));
    addCaption(music->volumeSlider->object(), "Music volume", kCaptionW);

    auto toggle = canvas.createChild("SoundButton");
    place(*toggle, pinned(edge::topRight, {-kEdge, kEdge}, {176, kBarH}));
    auto sound = toggle->addComponent<SoundDrawer>();
    sound->drawer = panel;
    toggle->addComponent<Button>()->onClick.addListener([sound] { sound->Toggle(); });
    addButtonCaption(*toggle, "Sound");
    sound->muteButton = music->muteButton;
    panel->setActive(SoundDrawer::isOpen());
    return music->muteButton;
}

/// The heads-up display, bottom centre between the thumbs; returns its holder.
ObjectRef addHud(SceneObject& canvas) {
    auto holder = canvas.createChild("Hud");
    constexpr float kW = 360, kH = 180;
    place(*holder, pinned(edge::bottom, {0, -2 * kUnit}, {kW, kH}));
    auto hud = holder->addComponent<RaceHud>();
    auto dashboard = holder->addComponent<Dashboard>();
    auto panel = holder->createChild("Panel");
    place(*panel, RectLayout::fill());
    panel->addComponent<Image>()->color = {0.05f, 0.05f, 0.06f, 0.78f};
    hud->panel = panel;
    hud->speed = addText(*panel, "Speed", "0", TextStyle::Title, box({2 * kUnit, 0}, {208, 136}), 1);
    hud->unit = addText(*panel, "Unit", "km/h", TextStyle::Small, box({224 + kUnit, 80}, {64, 32}), 0);
    auto gear = panel->createChild("Gear");
    place(*gear, box({kW - 2 * kUnit - 64, 6 * kUnit}, {64, 64}));
    gear->addComponent<Image>()->color = {1, 1, 1, 0.12f};
    hud->gear = addText(*gear, "Text", "N", TextStyle::Heading, RectLayout::fill());
    auto bar = panel->createChild("RpmBar");
    place(*bar, box({2 * kUnit, 138}, {kW - 4 * kUnit, 12}));
    bar->addComponent<Image>()->color = {1, 1, 1, 0.14f};
    auto fill = bar->createChild("Fill");
    hud->rpmFill = place(*fill, RectLayout{{0, 0}, {0, 1}, {0, 0.5f}, {}, {0, 0}});
    hud->rpmFillImage = fill->addComponent<Image>();
    hud->rpm = addText(*panel, "Rpm", "", TextStyle::Small, box({2 * kUnit, 150}, {160, 28}), 0);
    hud->pack =
        addText(*panel, "Pack", "", TextStyle::Small, box({kW / 2, 150}, {kW / 2 - 2 * kUnit, 28}), 1);
    // The cockpit's status line names the same sound.
    dashboard->soundPack = hud->pack;
    auto slow =
        addText(*holder, "SlowMotion", "SLOW MOTION", TextStyle::Body, box({0, -5 * kUnit}, {kW, 4 * kUnit}));
    hud->slowMotion = ObjectRef(&slow->object());
    slow->object().setActive(false);
    return holder;
}

/// Tilt steering's switch, a thumb's reach above the steering buttons and as
/// wide as both: the steering thumb finds it without looking. 132 high is
/// about 48 CSS pixels on a phone 390 high held landscape, a thumb's target.
Ref<Toggle> addTiltSwitch(SceneObject& driving) {
    auto holder = driving.createChild("Tilt");
    place(*holder, pinned(edge::bottomLeft, {40, -262}, {420, 132}));
    auto tilt = holder->addComponent<TiltSwitch>();
    auto panel = holder->createChild("Panel");
    place(*panel, RectLayout::fill());
    panel->addComponent<Image>()->color = {0.05f, 0.06f, 0.08f, 0.72f};
    addText(*panel, "Label", "TILT STEER", TextStyle::Button, box({3 * kUnit, 0}, {240, 132}), 0);
    auto toggle = panel->createChild("TiltToggle")->addComponent<Toggle>();
    place(toggle->object(), RectLayout::fill());
    tilt->toggle = toggle;
    tilt->panel = panel;
    return toggle;
}

DrivingControls addDrivingControls(SceneObject& canvas, ObjectRef& holderOut) {
    auto holder = canvas.createChild("DrivingControls");
    holderOut = holder;
    place(*holder, RectLayout::fill());
    // Each keeps its distance to a screen corner.
    // Big thumb targets: their captions take the heading size.
    auto add = [&](const char* name, const char* caption, Vec2 corner, Vec2 offset, Vec2 size) {
        auto button = holder->createChild(name);
        place(*button, pinned(corner, offset, size));
        auto control = button->addComponent<CustomButton>();
        addButtonCaption(*button, caption, TextStyle::Heading);
        return Ref<HeldControl>(control);
    };
    DrivingControls controls;
    controls.gas = add("GasButton", "GAS", edge::bottomRight, {-40, -40}, {200, 280});
    controls.brake = add("BrakeButton", "BRAKE", edge::bottomRight, {-260, -40}, {200, 200});
    controls.left = add("LeftButton", "\u25C0", edge::bottomLeft, {40, -40}, {200, 200});
    controls.right = add("RightButton", "\u25B6", edge::bottomLeft, {260, -40}, {200, 200});
    controls.handbrake = add("HandbrakeButton", "HAND\nBRAKE", edge::bottomRight, {-260, -262}, {200, 140});
    controls.boost = add("BoostButton", "BOOST", edge::bottomRight, {-40, -342}, {200, 140});
    controls.tilt = addTiltSwitch(*holder);
    return controls;
}

}  // namespace

ObjectRef addCameraButton(SceneObject& canvas, const Ref<VehicleCamera>& camera) {
    auto button = addButton(canvas, "CameraButton", "Camera");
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
    // Back (Esc) is the race's pause (race_play.cpp), not a key of the navigation.
    c.navigation = addNavigation(canvas);
    // With the drawer closed its mute button is hidden: the drawer answers M then.
    addKeyShortcut(engine, Key::M, {addSoundDrawer(engine, canvas)});
    c.hud = addHud(canvas);
    c.controls = addDrivingControls(canvas, c.driving);
    return c;
}

}  // namespace rd
