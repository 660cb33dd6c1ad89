// The race track and everything a car carries: its vehicle controller, what
// drives it, its built-in hum and its engine-sound rig.
#include <cmath>
#include <numbers>
#include <string>

#include "carsound/DemoGameControllerVehicle.h"
#include "carsound/MufflerCrackleRandom.h"
#include "carsound/VehicleSoundBridge.h"
#include "engine/engine.h"
#include "platform/driver.h"
#include "platform/fmath.h"
#include "platform/vehicle.h"
#include "scenes/carmodel.h"
#include "scenes/scenes.h"
#include "scenes/ui_parts.h"
#include "selection/RaceSetupSc.h"
#include "sounddesign/clips.h"
#include "sounddesign/enginepacks.h"
#include "sounddesign/library.h"

namespace rd {

namespace {

/// The one sound pack an opponent car carries.
int opponentPack(int index) { return (index - 1) % static_cast<int>(kEnginePackNames.size()); }

// A stadium: two straights along z joined by half circles.
constexpr float kTurnRadius = 80;
constexpr float kStraight = 300;
constexpr float kWaypointSpacing = 20;
constexpr int kTurnWaypoints = 12;
// Where the grid is: on the first straight, the player left of the opponent.
constexpr float kGridZ = -kStraight / 2 + 12;
constexpr float kLaneOffset = 3;
// How far the chase camera sits from the car it follows, metres.
constexpr float kChaseDistance = 7;
// What a cabin's walls leave of a car outside: its interior sound, heard from another car.
constexpr float kThroughTheWalls = 0.5f;

std::string twoDigits(int n) {
    std::string s = std::to_string(n);
    if (s.size() < 2) s.insert(s.begin(), '0');
    return s;
}

/// `cabin`: the camera can sit in this car, so its interior is heard from inside.
Ref<EngineSound> addEngineSound(Engine& engine, SceneObject& pack, const char* name, int packIndex,
                                bool interior, bool cabin) {
    const ObjectRef o = pack.createChild(name);
    const Ref<EngineSound> sound = o->addComponent<EngineSound>();
    // Saved disabled: the switcher and the pack's bridge enable the sounds they
    // want once the car is ready, so a car builds (and the process synthesizes)
    // only the pack that is heard.
    sound->setEnabled(false);
    sound->packName = std::string(kEnginePackNames[static_cast<std::size_t>(packIndex)]);
    sound->interior = interior;
    sound->outputMixerGroup = MixerGroupRef(&engineSoundGroup(engine));
    // From the driver's seat the cabin's sound is mostly around the head. Every
    // bridge picks its interior in the cockpit view, but the camera sits only
    // in a player's car: any other car's interior is a car outside, placed
    // fully where it is and heard through the cabin's walls.
    if (interior && cabin) {
        sound->spatialBlend = 0.3f;
    } else {
        // Heard from the chase camera (about 7 m behind and above) the engine is at
        // full level, as it is from the cockpit: the distance law starts beyond it.
        sound->minDistance = kChaseDistance;
        if (interior) sound->masterVolume = kThroughTheWalls;
    }

    // An electric motor has no exhaust to pop.
    if (!findEnginePack(sound->packName)->hasExhaust) return sound;
    const Ref<MufflerCrackleRandom> crackle = o->createChild("Crackle")->addComponent<MufflerCrackleRandom>();
    for (int i = 0; i < kCrackleClipCount; ++i)
        crackle->crackleClip.push_back(engine.assets().clip("crackle/" + std::to_string(i)));
    crackle->crackleVolCurve = Curve::linear(0, 0.35f, 1, 1);
    crackle->isDelayRandom = packIndex % 2 == 1;
    // A shift cuts the ignition for a third of a second: the crackle that it
    // sets off has to come inside that, where the cut is heard.
    crackle->startDelay = 0.03f;
    crackle->minDelayValue = 0.01f;
    crackle->maxDelayValue = 0.08f;
    crackle->masterVolume = interior ? 0.6f : 1.0f;
    if (!interior) crackle->minDistance = kChaseDistance / 2;
    return sound;
}

/// One pack: its bridge, the exterior sound, then the interior sound.
Ref<VehicleSoundBridge> addSoundPack(Engine& engine, SceneObject& parent, const std::string& name,
                                     int packIndex, bool cabin) {
    const ObjectRef pack = parent.createChild(name);
    const Ref<VehicleSoundBridge> bridge = pack->addComponent<VehicleSoundBridge>();
    addEngineSound(engine, *pack, "Exterior", packIndex, false, cabin);
    addEngineSound(engine, *pack, "Interior", packIndex, true, cabin);
    return bridge;
}

/// The sound panel is the player car's own: a canvas of its own above the race
/// controls, laid over the upper rows of the race's Sound drawer, which opens
/// and closes it with the drawer.
void addSoundPanel(SceneObject& car, const Ref<DemoGameControllerVehicle>& switcher) {
    using namespace drawer;
    const ObjectRef panel = car.createChild("SoundPanel");
    addCanvas(*panel, 1);
    place(*panel, area({}, {kWidth, kOffloadTop + kRowH}));
    const int packs = static_cast<int>(kEnginePackNames.size());
    for (int p = 0; p < packs; ++p) {
        const ObjectRef o = panel->createChild("Pack" + std::to_string(p));
        const Ref<Button> button = o->addComponent<Button>();
        switcher->carSoundButtons.push_back(o->addComponent<Image>());
        button->onClick.addListener([switcher, p] { switcher->ChangeCarSound(2 * p); });
        place(*o, box({3 * kUnit + static_cast<float>(p % 4) * kPackStep,
                       kPacksTop + static_cast<float>(p / 4) * (kRowH + kUnit)},
                      {kPackW, kRowH}));
        // The pack's name in the body size: "electric" fits as "v8" does.
        const ObjectRef name = o->createChild("Label");
        place(*name, RectLayout::fill());
        const Ref<TextLabel> label = name->addComponent<TextLabel>();
        label->text = std::string(kEnginePackNames[static_cast<std::size_t>(p)]);
        label->align = 0.5f;
    }
    const Ref<Slider> slider = panel->createChild("Aggressiveness")->addComponent<Slider>();
    slider->setValueWithoutNotify(0.5f);
    place(slider->object(), box({kControlX, kAggressivenessTop}, {kControlW, kRowH}));
    addCaption(slider->object(), "Aggressiveness", kCaptionW);
    switcher->aggressivenessSlider = slider;
    const Ref<Dropdown> offload = panel->createChild("Offload")->addComponent<Dropdown>();
    place(offload->object(), box({kControlX, kOffloadTop}, {kControlW, kRowH}));
    addCaption(offload->object(), "Engine sound", kCaptionW);
    offload->options = {"Prerecorded", "Simulated"};
    offload->onValueChanged.addListener([switcher, offload](int) { switcher->ChangeOffload(offload); });
}

}  // namespace

Ref<VehicleCamera> addRaceTrack(Engine& engine) {
    const ObjectRef track = engine.createRoot("Track");
    const ObjectRef waypoints = track->createChild("Waypoints");
    const Ref<RaceTrack> raceTrack = track->addComponent<RaceTrack>();
    raceTrack->waypoints = waypoints;
    // What is drawn round the track, on an object of its own.
    const Ref<TrackScenery> scenery = engine.createRoot("Scenery")->addComponent<TrackScenery>();
    scenery->track = raceTrack;
    scenery->sparks = track->addComponent<Sparks>();
    engine.createRoot("Sun")->addComponent<Light>();
    int n = 0;
    auto waypoint = [&](float x, float z) {
        waypoints->createChild("WP" + twoDigits(n++))->transform().setLocalPosition({x, 0, z});
    };
    const int straightPoints = static_cast<int>(kStraight / kWaypointSpacing);
    const float pi = std::numbers::pi_v<float>;
    for (int i = 0; i < straightPoints; ++i)
        waypoint(kTurnRadius, -kStraight / 2 + kWaypointSpacing * static_cast<float>(i));
    for (int i = 0; i < kTurnWaypoints; ++i) {
        const float a = pi * static_cast<float>(i) / kTurnWaypoints;
        waypoint(kTurnRadius * fmath::cos(a), kStraight / 2 + kTurnRadius * fmath::sin(a));
    }
    for (int i = 0; i < straightPoints; ++i)
        waypoint(-kTurnRadius, kStraight / 2 - kWaypointSpacing * static_cast<float>(i));
    for (int i = 0; i < kTurnWaypoints; ++i) {
        const float a = pi + pi * static_cast<float>(i) / kTurnWaypoints;
        waypoint(kTurnRadius * fmath::cos(a), -kStraight / 2 + kTurnRadius * fmath::sin(a));
    }

    const ObjectRef camera = engine.createRoot("MainCamera");
    camera->transform().setLocalPosition({kTurnRadius - kLaneOffset, 2.2f, kGridZ - 6.5f});
    camera->addComponent<Camera>()->isMain = true;
    const Ref<VehicleCamera> view = camera->addComponent<VehicleCamera>();
    // Every view hears the cars from no farther than the chase view does.
    view->hearingDistance = kChaseDistance;
    camera->addComponent<AudioListener>();
    camera->addComponent<CameraShake>();
    return view;
}

void addCarRig(Engine& engine, SceneObject& car, int index, bool playerCar, const DrivingControls& controls) {
    useGameSounds(engine);
    car.transform().setLocal({kTurnRadius + (playerCar ? -kLaneOffset : kLaneOffset), 0, kGridZ}, {});

    const Ref<VehicleController> vc = car.addComponent<VehicleController>();
    applyCarSpec(*vc, index);
    if (const ObjectRef track = engine.find("Track")) vc->track = track->getComponent<RaceTrack>();
    if (playerCar) {
        const Ref<PlayerInput> input = car.addComponent<PlayerInput>();
        input->gasButton = controls.gas;
        input->brakeButton = controls.brake;
        input->leftButton = controls.left;
        input->rightButton = controls.right;
        input->handbrakeButton = controls.handbrake;
        input->boostButton = controls.boost;
        input->tiltToggle = controls.tilt;
        vc->setControlSource(input);
    } else {
        // As hard as the garage's choice.
        const Ref<RacingDriver> driver = car.addComponent<RacingDriver>();
        driver->difficulty = RaceSetupSc::difficulty;
        vc->setControlSource(driver);
    }

    const ObjectRef effects = car.createChild("SoundEffects");
    effects->addComponent<VehicleSoundEffects>();
    const Ref<AudioSource> hum = effects->createChild("EngineSource")->addComponent<AudioSource>();
    hum->clip = engine.assets().clip("hum");
    hum->loop = true;
    hum->playOnEnable = true;
    hum->spatialBlend = 1;
    hum->outputGroup = MixerGroupRef(&effectsGroup(engine));

    const Ref<VehicleNoises> noises = car.createChild("Noises")->addComponent<VehicleNoises>();
    for (int i = 0; i < synth::kImpactClipCount; ++i)
        noises->impactClips.push_back(engine.assets().clip("impact/" + std::to_string(i)));
    noises->scrapeClip = engine.assets().clip("scrape");
    noises->squealClip = engine.assets().clip("squeal");
    noises->vergeClip = engine.assets().clip("gravel");
    noises->grassClip = engine.assets().clip("grass");
    noises->windClip = engine.assets().clip("wind/0");
    noises->outputGroup = MixerGroupRef(&effectsGroup(engine));
    noises->minDistance = kChaseDistance;
    // The music steps back a little while the player's own engine pulls.
    if (playerCar) noises->duckedGroup = MixerGroupRef(&musicGroup(engine));
    const Ref<CarBody> body = car.getComponent<CarBody>();
    if (body) body->vehicle = vc;
    if (!playerCar) {
        const Ref<CarMarker> marker = car.addComponent<CarMarker>();
        if (body) body->marker = marker;
    }

    const ObjectRef sounds = car.createChild("EngineSounds");
    if (playerCar) {
        const Ref<DemoGameControllerVehicle> switcher = sounds->addComponent<DemoGameControllerVehicle>();
        for (int p = 0; p < static_cast<int>(kEnginePackNames.size()); ++p)
            addSoundPack(engine, *sounds, "Pack" + std::to_string(p), p, true);
        addSoundPanel(car, switcher);
    } else {
        addSoundPack(engine, *sounds, "Pack", opponentPack(index), false);
    }
}

void prepareOpponentSound(int index) {
    prepareEnginePack(kEnginePackNames[static_cast<std::size_t>(opponentPack(index))]);
}

}  // namespace rd
