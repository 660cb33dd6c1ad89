#pragma once
// A held on-screen gas pedal turned into an engine speed, so the sound lab can be
// played like a car without one: the speed climbs towards maxRPM while the pedal
// is held and falls back towards idle when it is let go.
#include "platform/components.h"
#include "platform/ui.h"

namespace rd {

class CarSimulator : public Behaviour {
    RD_COMPONENT(CarSimulator)
public:
    /// Before the sound lab's panel, which reads `rpm` in the same frame.
    static constexpr int kCallOrder = -100;
    bool gasPedalPressing = false;
    /// RPM; the simulated speed is pinned here while the pedal is held.
    float maxRPM = 7000;
    /// RPM; the simulated speed starts here and does not fall further on its own.
    float idle = 900;
    /// The simulated engine speed, RPM. Set to idle at start; the sound lab reads
    /// it every frame, and overwrites it in its manual mode.
    float rpm = 0;
    /// RPM per second while held, before the slider's factor.
    float accelerationSpeed = 1000;
    /// RPM per second while released, before the slider's factor.
    float decelerationSpeed = 1200;
    /// Its value multiplies both rates.
    Ref<Slider> accelSlider;

    /// Bound to the gas-pedal button's pointer-pressed event.
    void OnPointerDownRaceButton();
    /// Bound to the gas-pedal button's pointer-released event.
    void OnPointerUpRaceButton();

    void describe(Fields& f) const override;

protected:
    void onStart() override;
    void onFrame() override;
    /// A pedal hidden or switched off while held can never see its release:
    /// it is let go here.
    void onDisabled() override;
};

}  // namespace rd
