// The car's plain built-in engine hum.
#include <algorithm>

#include "platform/audio.h"
#include "platform/vehicle.h"

namespace rd {

void VehicleSoundEffects::onStart() {
    vehicle_ = object().getComponentInParent<VehicleController>();
    // If nothing of this name is found, the source stays unset and onFrame changes nothing.
    if (const ObjectRef source = object().find("EngineSource"))
        engineSource_ = source->getComponent<AudioSource>();
}

void VehicleSoundEffects::onFrame() {
    if (!vehicle_ || !engineSource_ || !engineSource_->isActiveAndEnabled()) return;
    const float maxRPM = vehicle_->maxEngineRPM();
    // A limit of zero or less counts as no revs, so nothing is divided by it.
    const float revs = maxRPM > 0 ? std::clamp(vehicle_->engineRPM() / maxRPM, 0.0f, 1.0f) : 0.0f;
    // Half the limit, 3000 of 6000 rpm, gives a pitch of 1.25; the clamp keeps it within 0.5 to 2.
    engineSource_->pitch = 0.5f + 1.5f * revs;
    // Coasting still hums at 0.35; a load of 1 gives 0.8.
    engineSource_->volume = 0.35f + 0.45f * vehicle_->engineLoad();
}

void VehicleSoundEffects::describe(Fields& f) const {
    Behaviour::describe(f);
    const bool humming = engineSource_ && engineSource_->isActiveAndEnabled() && engineSource_->isPlaying();
    f.add("hum", humming ? "playing" : "silent");
}

}  // namespace rd
