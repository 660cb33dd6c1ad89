/*
 * Applies the stored car choices to the scene's cars.
 */
#include "selection/ManagerGameSC.h"

namespace rd {

void ManagerGameSC::onCreate() {
    lineUp(GameStatsSc::car, araba);
    lineUp(GameStatsSc::ccar, aaraba);
}

void ManagerGameSC::lineUp(const GameStatsSc::Bank& flags, Cars& cars) {
    for (int k = Cars::first; k <= Cars::last; ++k) {
        // With flags 1 and 5 set, pass 5 switches car 1 off again.
        if (!flags[k]) continue;
        for (int j = Cars::first; j <= Cars::last; ++j) cars[j]->setActive(j == k);
    }
}

}  // namespace rd
