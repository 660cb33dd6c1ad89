#pragma once
// The game's scenes, built in code. This is the only place that knows which
// object is bound to what.
#include <string>

#include "platform/heldcontrol.h"
#include "platform/objects.h"

namespace rd {

class Engine;
class MixerGroup;
class SceneObject;
class VehicleCamera;

/// The build list, in order: 0 "boot", 1 "m", 2 "race", 3 "soundlab". Uses the game's sounds.
void registerGameScenes(Engine& engine);

/// The game's sound library in the assets (sounddesign/library.h), and the
/// engine-sound package told which of its clips are the numbered wind,
/// reverse-gear and beep tables.
void useGameSounds(Engine& engine);

/// The game's mixer groups, each straight under the master.
MixerGroup& musicGroup(Engine& engine);
MixerGroup& engineSoundGroup(Engine& engine);
MixerGroup& effectsGroup(Engine& engine);

void buildBootScene(Engine& engine);
void buildMenuScene(Engine& engine);
void buildRaceScene(Engine& engine);
void buildSoundLabScene(Engine& engine);

// Parts of the race scene, each in its own file.
/// The track, its waypoints, the main camera with its controller and listener;
/// returns the camera's controller.
Ref<VehicleCamera> addRaceTrack(Engine& engine);
/// The race's on-screen driving controls, handed to every player car. Any may be unset.
struct DrivingControls {
    Ref<HeldControl> gas, brake, left, right, handbrake, boost;
    /// Tilt steering's switch (racecontrols/TiltSwitch.h).
    Ref<Toggle> tilt;
};
/// Gives a car object its vehicle controller, control source, built-in sound
/// effects and sound rig. `index` is 1..61; player cars get the sound panel and
/// read `controls` as well as the keys.
void addCarRig(Engine& engine, SceneObject& car, int index, bool playerCar,
               const DrivingControls& controls = {});
/// Starts making, in the background, the sound pack of opponent car `index`,
/// so that it is ready when the car comes alive.
void prepareOpponentSound(int index);
/// The race scene's controls and where they are.
struct RaceControls {
    DrivingControls controls;
    /// The holders: the panels' (empty, for the race's panels), slow motion,
    /// navigation, the speed HUD and the driving buttons.
    ObjectRef panels, speed, navigation, hud, driving;
};
/// The race scene's controls: slow motion, navigation with ad breaks,
/// soundtrack, on-screen driving buttons.
RaceControls addRaceControls(Engine& engine, SceneObject& canvas);
/// The race itself on a root "Race" (its start line ahead of the grid), its
/// HUD on `canvas` and its pause and results panels under `controls.panels`.
/// `playerCars` and `opponentCars` are the banks the race takes its cars from;
/// `camera` is the camera button, hidden with the driving controls.
void addRace(Engine& engine, SceneObject& canvas, const RaceControls& controls, const ObjectRef& playerCars,
             const ObjectRef& opponentCars, const ObjectRef& camera);
/// "CameraButton" on the race canvas: a tap steps the driving camera to its next preset.
ObjectRef addCameraButton(SceneObject& canvas, const Ref<VehicleCamera>& camera);

}  // namespace rd
