// The driving camera.
#include <cmath>

#include "platform/vehicle.h"

namespace rd {

bool VehicleCamera::isFirstPerson() const { return presets[activePreset].firstPerson; }

void VehicleCamera::cyclePreset() {
    if (presets.empty()) return;
    activePreset = (activePreset + 1) % presets.size();
}

void VehicleCamera::onFrame() {
    if (keyboard().wasPressedThisFrame(cycleKey)) cyclePreset();
}

void VehicleCamera::onAfterFrame() {
    if (!target || !target->activeInHierarchy()) {
        const Ref<PlayerInput> player = findFirstObjectOfType<PlayerInput>();
        target = player ? ObjectRef(&player->object()) : ObjectRef();
    }
    if (!target || presets.empty()) return;
    const CameraPreset& p = presets[activePreset];
    const float yaw = target->worldYaw();
    const float c = std::cos(yaw), s = std::sin(yaw);
    const Vec3 offset{p.offset.x * c + p.offset.z * s, p.offset.y, -p.offset.x * s + p.offset.z * c};
    // The camera is a root object: its local placement is its world placement.
    transform().localPosition = target->worldPosition() + offset;
    transform().localYaw = yaw;
}

void VehicleCamera::describe(Fields& f) const {
    Behaviour::describe(f);
    const bool valid = activePreset >= 0 && activePreset < presets.size();
    f.add("preset", valid ? presets[activePreset].name : std::string("none"))
        .add("firstPerson", valid && isFirstPerson())
        .add("target", target ? target->path() : std::string("none"));
}

}  // namespace rd
