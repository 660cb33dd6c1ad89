#include "selection/GameStatsSc.h"

namespace rd {

namespace {

// Applied during static initialisation, before any of the game's code runs.
GameStatsSc::Bank firstCarChosen() {
    GameStatsSc::Bank bank;
    bank[1] = true;
    return bank;
}

}  // namespace

GameStatsSc::Bank GameStatsSc::car = firstCarChosen();
GameStatsSc::Bank GameStatsSc::ccar = firstCarChosen();

}  // namespace rd
