#pragma once
// Feeds one car's engine state into the engine-sound pack below it, and picks
// the exterior or the interior recording from the camera's view.
//
// Below the bridge lie one or two engine-sound components: the exterior sound
// first, the interior sound second (the scene lays them out in that order). The
// N key restarts every started bridge.
#include "platform/audio.h"
#include "platform/components.h"
#include "platform/engineaudio.h"
#include "platform/vehicle.h"

namespace rd {

class VehicleSoundBridge : public Behaviour {
    RD_COMPONENT(VehicleSoundBridge)
public:
    /// The components on this object and its active descendants, in hierarchy
    /// order, taken at start: 0 exterior, 1 interior.
    Array<Ref<EngineSound>> engineSounds;
    Ref<VehicleController> vehicle;
    Ref<VehicleCamera> vehicleCamera;
    Ref<VehicleSoundEffects> vehicleSoundEffects;
    /// The nearest ancestor carrying a vehicle controller.
    ObjectRef carObject;
    Wait _wait;
    Wait _wait2;
    /// 0 exterior, 1 interior, 2 not yet decided.
    int currentActiveSound = 2;
    bool isStarted = false;
    /// Report the gas pedal as released while the car changes gear.
    bool releaseLoadDuringShifting = true;
    /// Top of the road-speed range handed to every component, in the unit of the
    /// vehicle's speed per hour.
    float maxSpeed = 300;

    void describe(Fields& f) const override;

protected:
    void onEnabled() override;
    void onStart() override;
    void onFrame() override;
    void onAfterFrame() override;

private:
    void StartEngineSounds();
    void CameraUpdate();
    /// Copies the car's engine state into one component.
    void Feed(EngineSound& sound) const;
    /// The built-in hum's object below the car's sound effects, or unset.
    ObjectRef builtInEngineSource() const;
    bool restarting_ = false;  // the N key asked for a rebuild
    Routine WaitForStart();
    Routine WaitForListener();
    Routine WaitForCarChange();
};

}  // namespace rd
