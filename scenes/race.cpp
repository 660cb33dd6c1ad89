// The race "race" (build index 2):
//   Track ...                     the track, the main camera and its listener (car_rig.cpp)
//   Scenery, Sun                  what is drawn round the track (TrackScenery), and the sun (Light)
//   Canvas/...                    the race controls (race_controls.cpp), CameraButton among them,
//                                 the race's HUD, panels and help (race_hud.cpp)
//   PlayerCars/Car01..Car61       CarModel and car rig each; saved inactive
//   OpponentStart                 AIBekletCs
//   OpponentStart/Opponents       saved inactive: the one direct child the delay switches on
//   OpponentStart/Opponents/Car01..Car61   CarModel and car rig each; saved inactive
//   GameManager                   ManagerGameSC, both banks wired
//   Race                          Race: the grid, the lights, the laps (race_hud.cpp)
// The cars are saved inactive so that only the two the line-up picks are ever
// created; every player car is handed the canvas's driving controls.
#include "engine/engine.h"
#include "platform/vehicle.h"
#include "racecontrols/AIBekletCs.h"
#include "scenes/race_hud.h"
#include "scenes/scenes.h"
#include "scenes/ui_parts.h"
#include "selection/GameStatsSc.h"
#include "selection/ManagerGameSC.h"

namespace rd {

void buildRaceScene(Engine& engine) {
    const Ref<VehicleCamera> view = addRaceTrack(engine);
    auto canvas = engine.createRoot("Canvas");
    const RaceControls raceControls = addRaceControls(engine, *canvas);
    const DrivingControls& controls = raceControls.controls;
    const ObjectRef cameraButton = addCameraButton(*canvas, view);

    auto playerCars = engine.createRoot("PlayerCars");
    auto opponentStart = engine.createRoot("OpponentStart");
    opponentStart->addComponent<AIBekletCs>();
    auto opponents = opponentStart->createChild("Opponents");
    opponents->setActive(false);

    IndexedArray<ObjectRef, 1, 61> players, rivals;
    for (int k = 1; k <= 61; ++k) {
        players[k] = addCarObject(*playerCars, k);
        players[k]->setActive(false);
        addCarRig(engine, *players[k], k, true, controls);
    }
    for (int k = 1; k <= 61; ++k) {
        rivals[k] = addCarObject(*opponents, k);
        rivals[k]->setActive(false);
        addCarRig(engine, *rivals[k], k, false);
    }

    // The opponent starts a second into the race: its engine sound is made meanwhile,
    // not in the frame it comes alive.
    for (int k = 1; k <= 61; ++k)
        if (GameStatsSc::ccar[k]) prepareOpponentSound(k);

    // The drawer opens and closes every player car's sound panel with it, and
    // the HUD reads whichever player car is on the track.
    const Ref<SoundDrawer> drawer = engine.find("Canvas/SoundButton")->getComponent<SoundDrawer>();
    for (int k = 1; k <= 61; ++k)
        if (const ObjectRef panel = players[k]->find("SoundPanel")) {
            drawer->carPanels.push_back(panel);
            panel->setActive(SoundDrawer::isOpen());
        }
    const Ref<RaceHud> hud = engine.find("Canvas/Hud")->getComponent<RaceHud>();
    hud->cars = playerCars;
    hud->camera = view;

    auto lineUp = engine.createRoot("GameManager")->addComponent<ManagerGameSC>();
    for (int k = 1; k <= 61; ++k) {
        lineUp->araba[k] = players[k];
        lineUp->aaraba[k] = rivals[k];
    }
    addRace(engine, *canvas, raceControls, playerCars, opponents, cameraButton);
}

}  // namespace rd
