#include "carsound/VehicleSoundBridge.h"

#include <string>

#include "carsound/ExtensionHelpers.h"

namespace rd {

namespace {
/// Adds an audio listener to the main camera's object if it carries none.
void addListenerIfMissing(const Ref<Camera>& camera) {
    SceneObject& o = camera->object();
    if (!o.getComponent<AudioListener>()) o.addComponent<AudioListener>();
}
}  // namespace

void VehicleSoundBridge::onStart() {
    _wait = Wait(0.01f);
    _wait2 = Wait(0.1f);

    engineSounds = object().getComponentsInChildren<EngineSound>();
    for (auto& sound : engineSounds) sound->setEnabled(false);

    carObject = ExtensionHelpers::GetFirstParentWithComponent<VehicleController>(ObjectRef(&object()));
    vehicleCamera = findFirstObjectOfType<VehicleCamera>();
    // Outside any car there is nothing to follow: the bridge stays unstarted and silent.
    if (carObject) {
        vehicle = carObject->getComponent<VehicleController>();
        vehicleSoundEffects = carObject->getComponentInChildren<VehicleSoundEffects>();
    }

    addListenerIfMissing(mainCamera());
    if (vehicle && vehicle->controlSource()) StartEngineSounds();
}

void VehicleSoundBridge::StartEngineSounds() {
    startRoutine(WaitForStart());
    addListenerIfMissing(mainCamera());
    const Ref<AudioListener> listener = mainCamera()->object().getComponent<AudioListener>();
    for (auto& sound : engineSounds) {
        sound->listener = listener;
        sound->maxRoadSpeed = maxSpeed;
    }
    if (const Ref<AudioListener> own = carObject->getComponent<AudioListener>()) own->setEnabled(false);
    else startRoutine(WaitForListener());
}

Routine VehicleSoundBridge::WaitForStart() {
    co_await _wait;
    if (vehicleSoundEffects && vehicle) {
        const std::string name = vehicleSoundEffects->object().name();
        ObjectRef engineSource = vehicle->object().find(name + "/EngineSource");
        if (!engineSource) engineSource = vehicle->object().find(name + "/EngineEmitterSource");
        // A car with neither keeps its own hum; the pack starts all the same.
        if (engineSource) engineSource->setActive(false);
    }
    vehicleCamera = findFirstObjectOfType<VehicleCamera>();
    for (auto& sound : engineSounds) {
        sound->maxRPM = vehicle->maxEngineRPM();
        sound->setEnabled(true);
    }
    isStarted = true;
}

Routine VehicleSoundBridge::WaitForListener() {
    co_await _wait2;
    if (const Ref<AudioListener> own = carObject->getComponent<AudioListener>()) own->setEnabled(false);
}

Routine VehicleSoundBridge::WaitForCarChange() {
    co_await _wait;
    // A control source destroyed in the meantime reads as none, which is no
    // reason to keep a car silent: the start-up runs as for any car. Without a
    // vehicle controller above there is nothing to start.
    if (!carObject || !vehicle) co_return;
    StartEngineSounds();
}

void VehicleSoundBridge::onFrame() {
    if (keyboard().wasPressedThisFrame(Key::N)) {
        // Until the first exterior/interior choice no component is the active one.
        if (currentActiveSound != 2) engineSounds[currentActiveSound]->setEnabled(false);
        isStarted = false;
        startRoutine(WaitForCarChange());
    }
    if (!isStarted) return;
    const Ref<EngineSound> active = engineSounds[currentActiveSound];
    if (!active->isEnabled()) return;

    const bool changingGear = vehicle->gearChangeTimer() > 0;
    active->engineRPM = vehicle->engineRPM();
    if (vehicle->engineLoad() == 0) active->gasPedalPressing = false;
    else if (releaseLoadDuringShifting) active->gasPedalPressing = !changingGear;
    else active->gasPedalPressing = true;
    active->isShifting = changingGear;
    active->isReversing = vehicle->currentGearIndex() == 0;
    active->roadSpeed = vehicle->speedPerHour();
}

void VehicleSoundBridge::onAfterFrame() {
    if (currentActiveSound == 2) {
        if (engineSounds.size() < 2) {
            currentActiveSound = 0;
            return;
        }
        CameraUpdate();
    } else if (engineSounds.size() >= 2 && engineSounds[currentActiveSound]->isEnabled()) {
        CameraUpdate();
    }
}

void VehicleSoundBridge::CameraUpdate() {
    // With no camera controller in the scene nobody looks from the cockpit.
    const bool firstPerson = vehicleCamera && vehicleCamera->isFirstPerson();
    if (firstPerson) {
        if (currentActiveSound == 1) return;
        engineSounds[0]->object().setActive(false);
        engineSounds[1]->object().setActive(true);
        currentActiveSound = 1;
    } else {
        if (currentActiveSound == 0) return;
        engineSounds[0]->object().setActive(true);
        engineSounds[1]->object().setActive(false);
        currentActiveSound = 0;
    }
}

void VehicleSoundBridge::describe(Fields& f) const {
    Behaviour::describe(f);
    f.add("started", isStarted)
        .add("active", currentActiveSound)
        .add("sounds", engineSounds.size())
        .add("car", carObject ? carObject->path() : std::string("none"));
}

}  // namespace rd
