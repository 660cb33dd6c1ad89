/*
 * Each switch writes the time scale and swaps the two buttons, so the visible one offers the other
 * speed.
 */
#include "racecontrols/SpeedSc.h"

#include "platform/time.h"

namespace rd {

void SpeedSc::onStart() { SpeedUP(); }

void SpeedSc::SpeedUP() {
    time().setTimeScale(kNormal);
    fastBtn->setActive(false);
    slowBtn->setActive(true);
}

void SpeedSc::SpeedDown() {
    time().setTimeScale(kSlowMotion);
    fastBtn->setActive(true);
    slowBtn->setActive(false);
}

}  // namespace rd
