#pragma once
// The game's process-wide values as a new launch of the program has them, for
// tests that play one game after another in the same process.
#include "platform/soundoptimiser.h"
#include "racecontrols/AdBreakController.h"
#include "scenes/race_hud.h"
#include "selection/GameStatsSc.h"

namespace rdtest {

/// The selection store at its defaults (car 1 in both banks), the ad-break
/// counter at 0, the crackle optimiser's ready flag clear and the race's Sound
/// drawer closed. The time scale
/// belongs to each engine and starts afresh with it.
inline void freshLaunch() {
    rd::GameStatsSc::car.fill(false);
    rd::GameStatsSc::ccar.fill(false);
    rd::GameStatsSc::car[1] = true;
    rd::GameStatsSc::ccar[1] = true;
    rd::AdBreakController::reklamSayisi = 0;
    rd::AudioSourceOptimiser::resetReady();
    rd::SoundDrawer::reset();
}

}  // namespace rdtest
