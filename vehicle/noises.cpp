// The sounds of a car meeting the track and the air.
#include <algorithm>
#include <cmath>

#include "platform/audio.h"
#include "platform/fmath.h"
#include "platform/time.h"
#include "platform/vehicle.h"

namespace rd {

namespace {

float clamp01(float x) { return std::clamp(x, 0.0f, 1.0f); }

/// Follows `target` at `up` per second rising and `down` falling, as fractions of the gap.
float follow(float level, float target, float up, float down, float dt) {
    const float rate = target > level ? up : down;
    return level + (target - level) * std::min(1.0f, rate * dt);
}

}  // namespace

Ref<AudioSource> VehicleNoises::addLoop(const char* name, const ClipRef& clip, float offset) {
    const Ref<AudioSource> s = object().createChild(name)->addComponent<AudioSource>();
    s->clip = clip;
    s->loop = true;
    s->spatialBlend = 1;
    s->minDistance = minDistance;
    s->maxDistance = maxDistance;
    s->outputGroup = outputGroup;
    s->volume = 0;
    // Each car from its own place in the loops, so that two cars' loops are
    // never one sound; paused while silent, and heard on from there.
    if (clip) {
        s->play();
        s->advance(offset * clip->length());
        s->pause();
    }
    return s;
}

void VehicleNoises::onStart() {
    vehicle_ = object().getComponentInParent<VehicleController>();
    camera_ = findFirstObjectOfType<VehicleCamera>();
    // Where in its loops a car starts, from where it stands.
    const Vec3 at = object().worldPosition();
    const float phase = std::fabs(fmath::sin(at.x * 12.9898f + at.z * 78.233f));
    impact_ = object().createChild("Impact")->addComponent<AudioSource>();
    impact_->spatialBlend = 1;
    impact_->minDistance = minDistance;
    impact_->maxDistance = maxDistance;
    impact_->outputGroup = outputGroup;
    scrape_ = addLoop("Scrape", scrapeClip, phase);
    squeal_ = addLoop("Squeal", squealClip, std::fmod(phase * 3.1f, 1.0f));
    verge_ = addLoop("Verge", vergeClip, std::fmod(phase * 5.3f, 1.0f));
    grass_ = addLoop("Grass", grassClip, std::fmod(phase * 7.7f, 1.0f));
    wind_ = addLoop("Wind", windClip, std::fmod(phase * 11.3f, 1.0f));
}

void VehicleNoises::onAfterFrame() {
    if (!vehicle_) return;
    const VehicleController& car = *vehicle_;
    const float dt = time().deltaTime();
    const Vec3 velocity = car.velocity();
    const float speed = velocity.length();

    // This frame's contacts: the hardest gives the impact, the fastest slide the scrape.
    float hardest = 0, sliding = 0;
    Vec3 hitAt, slideAt;
    if (car.contactsFrame() == time().frameCount())
        for (const TrackContact& c : car.contacts()) {
            const float took = c.impulse / std::max(c.mass, 1.0f);
            if (took > hardest) hardest = took, hitAt = c.point;
            if (c.slidingSpeed > sliding) sliding = c.slidingSpeed, slideAt = c.point;
        }
    const Transform& carPlace = object().transform();

    impactHeld_ *= fmath::exp(-dt / 0.15f);
    levels_.impact = 0;
    if (hardest >= quietestImpactSpeed && impact_ && !impactClips.empty() &&
        fullImpactSpeed > quietestImpactSpeed) {
        // Loudness in decibels along the logarithm of the speed taken: every
        // doubling of the hit is as much louder, up to the full impact.
        const float x = clamp01(fmath::log(hardest / quietestImpactSpeed) /
                                fmath::log(fullImpactSpeed / quietestImpactSpeed));
        const float volume = impactVolume * fmath::pow(10.0f, (x - 1) * impactRangeDb / 20);
        if (volume > impactHeld_) {
            const int count = impactClips.size();
            const int pick = std::min(count - 1, static_cast<int>(x * static_cast<float>(count)));
            impact_->clip = impactClips[pick];
            impact_->volume = volume;
            // A lighter knock a little higher, a heavy one lower, never twice the same.
            impact_->pitch = 1.1f - 0.2f * x + 0.04f * fmath::sin(static_cast<float>(impacts_) * 2.7f);
            impact_->object().transform().setLocalPosition(carPlace.inverseTransformPoint(hitAt));
            impact_->play();
            impactHeld_ = volume;
            levels_.impact = volume;
            ++impacts_;
        }
    }

    // The loops follow quickly up and fall away a little slower, so that the
    // physics steps a frame holds (one or two) do not flutter them.
    const float scrape = scrapeVolume * clamp01(sliding / std::max(fullScrapeSpeed, 0.1f));
    levels_.scrape = follow(levels_.scrape, scrape, 40, 12, dt);
    if (sliding > 0 && scrape_)
        scrape_->object().transform().setLocalPosition(carPlace.inverseTransformPoint(slideAt));
    const float slip = clamp01((car.tyreSlip() - squealFrom) / std::max(squealFull - squealFrom, 0.01f));
    const float squeal = squealVolume * slip * clamp01((speed - 2) / 6);
    levels_.squeal = follow(levels_.squeal, squeal, 25, 10, dt);
    const float ground = clamp01(speed / std::max(fullGroundSpeed, 0.1f));
    levels_.verge =
        follow(levels_.verge, car.surface() == Surface::Verge ? vergeVolume * ground : 0.0f, 30, 15, dt);
    levels_.grass =
        follow(levels_.grass, car.surface() == Surface::Grass ? grassVolume * ground : 0.0f, 30, 15, dt);
    const float air = clamp01(speed / std::max(fullWindSpeed, 0.1f));
    levels_.wind = windVolume * air * std::sqrt(air);

    // From the driver's seat of this car, all of it comes through the cabin.
    const bool inside = camera_ && camera_->isFirstPerson() && camera_->target.get() == &car.object();
    const float cutoff = inside ? cabinCutoff : 22000.0f;
    auto set = [&](const Ref<AudioSource>& s, float& level, float pitch) {
        if (!s) return;
        if (level < 1e-4f) level = 0;
        if (level > 0 && s->isPaused()) s->unPause();
        else if (level == 0 && s->isPlaying()) s->pause();
        s->volume = level;
        s->pitch = pitch;
        s->lowPassCutoff = cutoff;
    };
    set(scrape_, levels_.scrape, 0.85f + 0.3f * clamp01(sliding / std::max(fullScrapeSpeed, 0.1f)));
    set(squeal_, levels_.squeal, 0.96f + 0.08f * slip);
    set(verge_, levels_.verge, 0.7f + 0.5f * ground);
    set(grass_, levels_.grass, 0.7f + 0.4f * ground);
    set(wind_, levels_.wind, 0.8f + 0.4f * air);
    if (impact_) impact_->lowPassCutoff = cutoff;

    if (duckedGroup) {
        const float wanted = duckDb * clamp01(car.engineLoad());
        const float seconds = wanted > ducked_ ? duckAttack : duckRelease;
        ducked_ += (wanted - ducked_) * (seconds > 0 ? std::min(1.0f, dt / seconds) : 1.0f);
        duckedGroup->duck = fmath::pow(10.0f, -ducked_ / 20);
    }
}

void VehicleNoises::onDisabled() {
    // The car gone (a restart, the menu), the group is heard as the player set it.
    if (duckedGroup) duckedGroup->duck = 1;
    ducked_ = 0;
}

void VehicleNoises::describe(Fields& f) const {
    Behaviour::describe(f);
    f.add("impacts", impacts_)
        .add("scrape", levels_.scrape)
        .add("squeal", levels_.squeal)
        .add("verge", levels_.verge)
        .add("grass", levels_.grass)
        .add("wind", levels_.wind);
}

}  // namespace rd
