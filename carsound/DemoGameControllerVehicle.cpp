/*
 * Switches a car between sound packs, keeping one pack's pair of engine sounds and its bridge
 * enabled while the rest are off. ChangeCarSound does the switch, at start and on later choices,
 * and stores the chosen index, which onFrame uses to pass the aggressiveness slider on to that
 * pair. Engine sounds are reached through ComponentAt, and an entry whose object carries none is
 * skipped.
 */
#include "carsound/DemoGameControllerVehicle.h"

namespace rd {

void DemoGameControllerVehicle::onStart() {
    allChildren = object().getComponentsInChildren<EngineSound>();
    allSoundBridges = object().getComponentsInChildren<VehicleSoundBridge>();
    // Both arrays must be filled first. The index equals the current one, so no engine state is
    // handed over here.
    ChangeCarSound(currentSoundpakcIDandCam);
}

Ref<EngineSound> DemoGameControllerVehicle::ComponentAt(int i) const {
    return allChildren[i]->object().getComponent<EngineSound>();
}

void DemoGameControllerVehicle::ChangeCarSound(int a) {
    // Reading the pack's entries first raises the engine's IndexError for a pack
    // that is not there, before anything has changed.
    static_cast<void>(allChildren[a]);
    // With a = 12 the reads cover sounds 12 and 13, bridge 6 and button 6.
    static_cast<void>(allChildren[a + 1]);
    static_cast<void>(allSoundBridges[a / 2]);
    static_cast<void>(carSoundButtons[a / 2]);

    // The pack chosen takes over the engine's state from the one being heard, so
    // that it starts at the car's speed in the frame the old one fades out.
    if (a != currentSoundpakcIDandCam) {
        Ref<EngineSound> heard;
        for (const int i : {currentSoundpakcIDandCam, currentSoundpakcIDandCam + 1})
            if (i >= 0 && i < allChildren.size())
                if (const Ref<EngineSound> c = ComponentAt(i); c && c->isActiveAndEnabled()) heard = c;
        if (heard)
            for (const int i : {a, a + 1})
                if (const Ref<EngineSound> c = ComponentAt(i)) c->takeEngineStateFrom(*heard);
    }

    for (int i = 0; i < allChildren.size(); ++i) {
        if (i != a && i != a + 1)
            if (const Ref<EngineSound> other = ComponentAt(i)) other->setEnabled(false);
        if (const Ref<EngineSound> exterior = ComponentAt(a)) exterior->setEnabled(true);
        if (const Ref<EngineSound> interior = ComponentAt(a + 1)) interior->setEnabled(true);
    }
    carSoundButtons[a / 2]->color = Color{0, 1, 0, 1};
    // Image i stands for index 2i: with a = 12 only i = 6 gives zero and stays green.
    for (int i = 0; i < carSoundButtons.size(); ++i)
        if (a - 2 * i != 0) carSoundButtons[i]->color = Color{1, 1, 1, 1};
    currentSoundpakcIDandCam = a;
    for (auto& bridge : allSoundBridges) bridge->setEnabled(false);
    // The bridge follows the pair because its first enabling may switch one of the two recordings
    // off, which enabling the pair afterwards would undo.
    allSoundBridges[a / 2]->setEnabled(true);
}

void DemoGameControllerVehicle::onFrame() {
    const float value = aggressivenessSlider->value();
    if (const Ref<EngineSound> exterior = ComponentAt(currentSoundpakcIDandCam))
        exterior->aggressivenessVolume = value;
    // Both views get the value, so a change of view keeps the setting.
    if (const Ref<EngineSound> interior = ComponentAt(currentSoundpakcIDandCam + 1))
        interior->aggressivenessVolume = value;
}

void DemoGameControllerVehicle::ChangeOffload(const Ref<Dropdown>& dropdown) {
    const int option = dropdown->value();
    if (option != 0 && option != 1) return;
    const OffLoadType type = option == 0 ? OffLoadType::Prerecorded : OffLoadType::Simulated;
    for (int i = 0; i < allChildren.size(); ++i)
        if (const Ref<EngineSound> sound = ComponentAt(i)) sound->offLoadType = type;
}

void DemoGameControllerVehicle::describe(Fields& f) const {
    Behaviour::describe(f);
    f.add("current", currentSoundpakcIDandCam)
        .add("sounds", allChildren.size())
        .add("bridges", allSoundBridges.size());
}

}  // namespace rd
