#pragma once
// The game's process-wide values as a new launch of the program has them, for
// tests that play one game after another in the same process.
#include "platform/soundoptimiser.h"
#include "racecontrols/AdBreakController.h"
#include "racecontrols/StartHelp.h"
#include "racecontrols/TiltSwitch.h"
#include "scenes/race_hud.h"
#include "selection/GameStatsSc.h"
#include "selection/RaceSetupSc.h"

namespace rdtest {

/// The selection store at its defaults (car 1 in both banks), the race's
/// choices at theirs (3 laps, normal), the ad-break counter at 0, tilt steering off, the controls
/// help not shown yet, the crackle optimiser's ready flag clear and the race's
/// Sound drawer closed. The time scale
/// belongs to each engine and starts afresh with it.
inline void freshLaunch() {
    rd::GameStatsSc::car.fill(false);
    rd::GameStatsSc::ccar.fill(false);
    rd::GameStatsSc::car[1] = true;
    rd::GameStatsSc::ccar[1] = true;
    rd::RaceSetupSc::laps = 3;
    rd::RaceSetupSc::difficulty = rd::Difficulty::Normal;
    rd::AdBreakController::reklamSayisi = 0;
    rd::StartHelp::shown = false;
    rd::TiltSwitch::steering = false;
    rd::AudioSourceOptimiser::resetReady();
    rd::SoundDrawer::reset();
}

}  // namespace rdtest
