// The driving camera.
#include <algorithm>
#include <cmath>

#include "engine/engine.h"
#include "platform/audio.h"
#include "platform/time.h"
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
    // The search walks the whole scene: after finding nothing it is made
    // again only once the scene has changed.
    const unsigned long scene = engine().sceneVersion();
    if ((!target && scene != missedVersion_) || (target && !target->activeInHierarchy())) {
        const Ref<PlayerInput> player = findFirstObjectOfType<PlayerInput>();
        target = player ? ObjectRef(&player->object()) : ObjectRef();
        missedVersion_ = target ? ~0ul : scene;
    }
    if (!target || presets.empty()) return;
    const CameraPreset& p = presets[activePreset];
    // Cars stay upright, so the car's frame is its position and heading; the
    // drawn pose keeps the camera as smooth as the car it shows.
    // A new preset or another car is a cut: the camera is put there in one
    // go, and its listener is told so that the cut is not heard as motion.
    const bool cut = placed_ && (activePreset != placedPreset_ || followed_.get() != target.get());
    if (followed_.get() != target.get()) {
        followed_ = target;
        car_ = target->getComponent<VehicleController>();
    }
    // Looked up again only once a component came or went, or the one found is gone.
    const std::uint64_t version = engine().componentsVersion();
    if (version != earVersion_ || !ear_) {
        ear_ = object().getComponent<AudioListener>();
        shake_ = object().getComponent<CameraShake>();
        earVersion_ = version;
    }
    const Ref<AudioListener>& ear = ear_;
    if (cut && ear) ear->jump();
    if (shake_) {
        // The followed car's contacts of this frame shake the picture.
        if (car_ && car_->contactsFrame() == time().frameCount())
            for (const TrackContact& c : car_->contacts()) shake_->kick(c.impulse / std::max(c.mass, 1.0f));
        shake_->advance(time().deltaTime(), time().time());
    }
    VehiclePose drawn{target->worldPosition(), target->worldYaw()};
    if (car_) drawn = car_->interpolatedPose();
    // The view draws back with the car's speed, easing in over half a second or
    // so, so that a bump does not shake it; a cut puts it where it belongs at once.
    const float speed = car_ ? car_->velocity().length() : 0.0f;
    const float wanted = std::clamp(1 + p.drawBackPerSpeed * speed, 1.0f, std::max(p.mostDrawnBack, 1.0f));
    if (!placed_ || cut) drawnBack_ = wanted;
    else drawnBack_ += (wanted - drawnBack_) * std::min(1.0f, 2 * time().deltaTime());
    placed_ = true;
    placedPreset_ = activePreset;
    const Vec3 offset = p.offset * drawnBack_;
    const Vec3 at = drawn.position;
    const float heading = drawn.yaw;
    const Basis carFrame = Basis::from({heading, 0, 0});
    Orientation look = lookAlong(p.lookAt - p.offset);
    look.yaw += heading;
    // The camera is a root object: its local placement is its world placement.
    transform().setLocal(at + carFrame.apply(offset), look);
    if (ear) {
        const float far = offset.length();
        const Vec3 heard =
            hearingDistance > 0 && far > hearingDistance ? offset * (hearingDistance / far) : offset;
        ear->ears = transform().inverseTransformPoint(at + carFrame.apply(heard));
    }
}

void VehicleCamera::describe(Fields& f) const {
    Behaviour::describe(f);
    const bool valid = activePreset >= 0 && activePreset < presets.size();
    f.add("preset", valid ? presets[activePreset].name : std::string("none"))
        .add("firstPerson", valid && isFirstPerson())
        .add("target", target ? target->path() : std::string("none"));
}

}  // namespace rd
