// What answers a contact on the screen: the view's shake and the sparks, and
// the marker that tells the opponent's car apart.
#include <algorithm>
#include <cmath>

#include "engine/engine.h"
#include "platform/fmath.h"
#include "platform/time.h"
#include "platform/vehicle.h"

namespace rd {

void CameraShake::kick(float speed) {
    if (!(speed > 0)) return;
    amplitude_ = std::max(amplitude_, std::min(speed * metresPerSpeed, mostMetres));
}

void CameraShake::advance(float seconds, double now) {
    if (seconds > 0 && decaySeconds > 0) amplitude_ *= fmath::exp(-seconds / decaySeconds);
    if (amplitude_ < 1e-4f) amplitude_ = 0;
    if (amplitude_ == 0) {
        // Still (most of a race): no rattle to work out.
        offset_ = {};
        return;
    }
    // A few unrelated frequencies make a rattle that does not repeat to the eye;
    // from game time, so that slow motion shakes slowly too and nothing random is drawn.
    const double t = now;
    const float x = static_cast<float>(fmath::sin(t * 71.0) * 0.6 + fmath::sin(t * 113.0 + 1.3) * 0.4);
    const float y = static_cast<float>(fmath::sin(t * 89.0 + 0.7) * 0.6 + fmath::sin(t * 137.0 + 2.1) * 0.4);
    offset_ = {x * amplitude_, y * amplitude_ * 0.7f, 0};
}

void CameraShake::describe(Fields& f) const {
    Component::describe(f);
    f.add("amplitude", amplitude_);
}

void CarMarker::describe(Fields& f) const {
    Component::describe(f);
    f.add("label", label);
}

void Sparks::onStart() { track_ = object().getComponent<RaceTrack>(); }

float Sparks::hash() {
    // Its own little generator: sparks draw nothing from the game's random numbers.
    seed_ ^= seed_ << 13;
    seed_ ^= seed_ >> 17;
    seed_ ^= seed_ << 5;
    return static_cast<float>(seed_ & 0xffffff) / static_cast<float>(0x1000000);
}

void Sparks::emit(const TrackContact& c, float count) {
    carry_ += count;
    // Along the wall the way the car slides, and off it: the tangent on the ground.
    const Vec3 along{-c.normal.z, 0, c.normal.x};
    while (carry_ >= 1) {
        carry_ -= 1;
        if (static_cast<int>(sparks_.size()) >= mostSparks) continue;
        const float side = hash() * 2 - 1;
        const float speed = 2 + 8 * hash() + 0.3f * c.slidingSpeed * hash();
        Spark s;
        s.position = c.point + Vec3{0, 0.25f + 0.3f * hash(), 0};
        s.velocity = along * (side * speed) + c.normal * (1.5f * hash()) + Vec3{0, 1 + 3 * hash(), 0};
        s.lifetime = s.life = lifetime * (0.5f + hash());
        sparks_.push_back(s);
        ++made_;
    }
}

void Sparks::onAfterFrame() {
    const float dt = time().deltaTime();
    for (Spark& s : sparks_) {
        s.life -= dt;
        s.velocity.y -= 9.81f * dt;
        s.position = s.position + s.velocity * dt;
        if (s.position.y < 0.02f) {
            s.position.y = 0.02f;
            s.velocity = {s.velocity.x * 0.5f, -s.velocity.y * 0.3f, s.velocity.z * 0.5f};
        }
    }
    std::erase_if(sparks_, [](const Spark& s) { return !(s.life > 0); });
    if (!track_ || track_->contactsFrame() == seenFrame_) return;
    seenFrame_ = track_->contactsFrame();
    for (const RaceTrack::CarContact& cc : track_->contacts()) {
        const TrackContact& c = cc.contact;
        emit(c, sparksPerSpeed * c.impulse / std::max(c.mass, 1.0f) + sparksPerScrape * c.slidingSpeed);
    }
}

void Sparks::describe(Fields& f) const {
    Behaviour::describe(f);
    f.add("sparks", static_cast<int>(sparks_.size())).add("made", static_cast<int>(made_));
}

}  // namespace rd
