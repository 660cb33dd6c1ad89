#include "carsound/CarSimulator.h"

#include <algorithm>

#include "platform/time.h"

namespace rd {

void CarSimulator::onStart() { rpm = idle; }

void CarSimulator::onFrame() {
    // The limits are tested before the step, so the last step towards a limit may
    // pass it by up to one frame's change; above maxRPM the next held frame pins it.
    float target = 0;
    if (gasPedalPressing) {
        if (rpm >= maxRPM) {
            rpm = maxRPM;
            return;
        }
        target = rpm + accelerationSpeed * accelSlider->value();
    } else {
        if (rpm <= idle) return;
        target = rpm - decelerationSpeed * accelSlider->value();
    }
    // A long frame (a stall, a loading hitch) moves the speed by one full rate at most.
    const float t = std::clamp(time().deltaTime(), 0.0f, 1.0f);
    rpm = rpm + (target - rpm) * t;
}

void CarSimulator::onDisabled() { gasPedalPressing = false; }

void CarSimulator::OnPointerDownRaceButton() { gasPedalPressing = true; }

void CarSimulator::OnPointerUpRaceButton() { gasPedalPressing = false; }

void CarSimulator::describe(Fields& f) const {
    Behaviour::describe(f);
    f.add("gas", gasPedalPressing).add("rpm", rpm).add("maxRpm", maxRPM).add("idle", idle);
}

}  // namespace rd
