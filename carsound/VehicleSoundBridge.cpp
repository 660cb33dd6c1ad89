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

void VehicleSoundBridge::onEnabled() {
    // A pack chosen while driving has both its recordings enabled and their
    // objects active until this bridge's first view choice, a frame later: the
    // one the camera does not hear now stays silent meanwhile, rather than
    // doubling the other in step with it. Objects are left active, so the start
    // sequence still finds both.
    if (hasStarted()) return;
    const Array<Ref<EngineSound>> sounds = object().getComponentsInChildren<EngineSound>();
    if (sounds.size() < 2) return;
    const Ref<VehicleCamera> camera = findFirstObjectOfType<VehicleCamera>();
    sounds[camera && camera->isFirstPerson() ? 0 : 1]->setEnabled(false);
}

void VehicleSoundBridge::onStart() {
    _wait = Wait(0.01f);
    _wait2 = Wait(0.1f);

    engineSounds = object().getComponentsInChildren<EngineSound>();
    carObject = ExtensionHelpers::GetFirstParentWithComponent<VehicleController>(ObjectRef(&object()));
    vehicleCamera = findFirstObjectOfType<VehicleCamera>();
    // Outside any car there is nothing to follow: the bridge stays unstarted and silent.
    if (carObject) {
        vehicle = carObject->getComponent<VehicleController>();
        vehicleSoundEffects = carObject->getComponentInChildren<VehicleSoundEffects>();
    }
    // A pack switched to while the car is already voiced by another (its own
    // hum silenced) takes over at once: silencing it until the start-up routine
    // is done would drop the car's sound for a frame or two.
    const ObjectRef hum = builtInEngineSource();
    const bool takingOver = vehicle && vehicle->controlSource() && hum && !hum->activeSelf();
    for (auto& sound : engineSounds) {
        if (takingOver && sound->isEnabled()) {
            sound->maxRPM = vehicle->maxEngineRPM();
            Feed(*sound);
        } else {
            sound->setEnabled(false);
        }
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

ObjectRef VehicleSoundBridge::builtInEngineSource() const {
    if (!vehicleSoundEffects || !vehicle) return {};
    const std::string name = vehicleSoundEffects->object().name();
    ObjectRef engineSource = vehicle->object().find(name + "/EngineSource");
    if (!engineSource) engineSource = vehicle->object().find(name + "/EngineEmitterSource");
    return engineSource;
}

Routine VehicleSoundBridge::WaitForStart() {
    co_await _wait;
    // A car with neither engine source keeps its own hum; the pack starts all the same.
    if (const ObjectRef engineSource = builtInEngineSource()) engineSource->setActive(false);
    vehicleCamera = findFirstObjectOfType<VehicleCamera>();
    // A bridge disabled while this routine waited (the player chose another pack)
    // leaves its components as the switcher set them: silent. Enabling them here
    // would leave a pack droning that nobody feeds.
    const bool chosen = isEnabled();
    // The component heard from now on starts at the car's state, not the one it
    // kept from before.
    if (chosen && currentActiveSound != 2) Feed(*engineSounds[currentActiveSound]);
    for (auto& sound : engineSounds) {
        sound->maxRPM = vehicle->maxEngineRPM();
        if (!chosen) continue;
        // A restart (the N key) rebuilds a sound that kept playing meanwhile in
        // one frame: the new build fades in over the old one's fade-out.
        if (restarting_ && sound->isEnabled()) sound->setEnabled(false);
        sound->setEnabled(true);
    }
    restarting_ = false;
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
        // The restart no longer silences the active component first: it goes on
        // at its last values until the start-up routine rebuilds it, so that the
        // car is never heard dropping out.
        isStarted = false;
        restarting_ = true;
        startRoutine(WaitForCarChange());
    }
    // A bridge whose start-up ended while it was disabled (its pack switched
    // away within the start-up's wait) has not chosen its view yet: that waits
    // for its first after-frame call, later in this frame.
    if (!isStarted || currentActiveSound == 2) return;
    const Ref<EngineSound>& active = engineSounds[currentActiveSound];
    if (!active->isEnabled()) return;
    Feed(*active);
}

void VehicleSoundBridge::Feed(EngineSound& sound) const {
    // Checked once, before anything is fed: a car gone raises here as at the first read.
    const VehicleController& car = *vehicle;
    const bool changingGear = car.gearChangeTimer() > 0;
    sound.engineRPM = car.engineRPM();
    if (car.engineLoad() == 0) sound.gasPedalPressing = false;
    else if (releaseLoadDuringShifting) sound.gasPedalPressing = !changingGear;
    else sound.gasPedalPressing = true;
    sound.isShifting = changingGear;
    sound.isReversing = car.currentGearIndex() == 0;
    sound.roadSpeed = car.speedPerHour();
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
    const int wanted = firstPerson ? 1 : 0;
    if (currentActiveSound == wanted) return;
    // The recording heard from now on takes the car's state before it is built,
    // so it starts at the engine's speed rather than at what it kept from before.
    if (isStarted) Feed(*engineSounds[wanted]);
    engineSounds[1 - wanted]->object().setActive(false);
    engineSounds[wanted]->object().setActive(true);
    currentActiveSound = wanted;
}

void VehicleSoundBridge::describe(Fields& f) const {
    Behaviour::describe(f);
    f.add("started", isStarted)
        .add("active", currentActiveSound)
        .add("sounds", engineSounds.size())
        .add("car", carObject ? carObject->path() : std::string("none"));
}

}  // namespace rd
