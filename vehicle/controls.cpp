// What steers a car: the player's keys and buttons, or a driver that follows the track.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "platform/fmath.h"
#include "platform/tilt.h"
#include "platform/vehicle.h"

namespace rd {

namespace {
bool pressed(const Ref<HeldControl>& control) { return control && control->isHeld(); }

float wrapAngle(float a) {
    constexpr float pi = std::numbers::pi_v<float>;
    // Within one turn already, the remainder is the value itself, exactly: no division.
    const float shifted = a + pi;
    if (shifted >= 0 && shifted < 2 * pi) return shifted - pi;
    a = std::fmod(shifted, 2 * pi);
    if (a < 0) a += 2 * pi;
    return a - pi;
}

float headingTowards(Vec3 from, Vec3 to) { return fmath::atan2(to.x - from.x, to.z - from.z); }

/// The same bits: a zero's sign counts, for what an angle is measured from.
bool same(Vec3 a, Vec3 b) { return std::memcmp(&a, &b, sizeof a) == 0; }
}  // namespace

DriverInputs PlayerInput::read(const VehicleController& car) {
    const Keyboard& k = keyboard();
    DriverInputs in;
    const Gamepad& pad = gamepad();
    in.throttle = k.isHeld(Key::Up) || pressed(gasButton) ? 1.0f : pad.axis(PadAxis::Throttle);
    in.brake = k.isHeld(Key::Down) || pressed(brakeButton) ? 1.0f : pad.axis(PadAxis::Brake);
    const bool right = k.isHeld(Key::Right) || pressed(rightButton);
    const bool left = k.isHeld(Key::Left) || pressed(leftButton);
    // Asked once a physics step: the ramp moves by one step's worth.
    const float wanted = (right ? 1.0f : 0.0f) - (left ? 1.0f : 0.0f);
    const float dt = std::max(car.fixedStep, 0.0f);
    const bool returning = wanted == 0 || wanted * steer_ < 0;
    const float speed = car.velocity().length();
    const float rate =
        returning ? steerReturnRate : steerRate / (1 + speed / std::max(steerRateHalfSpeed, 0.1f));
    const float target = returning ? 0.0f : wanted;
    const float move = std::max(rate, 0.0f) * dt;
    steer_ = steer_ < target ? std::min(target, steer_ + move) : std::max(target, steer_ - move);
    // The stick and the tilt steer in proportion, as far as they are pushed:
    // each is a ramp of its own, and whichever steers furthest wins.
    const float stick = pad.axis(PadAxis::Steer);
    in.steer = std::fabs(stick) > std::fabs(steer_) ? stick : steer_;
    if (tiltToggle && tiltToggle->isOn()) {
        const float tilted = tilt().steer();
        if (std::fabs(tilted) > std::fabs(in.steer)) in.steer = tilted;
    }
    in.handBrake = k.isHeld(Key::Space) || pressed(handbrakeButton);
    in.boost = k.isHeld(Key::Shift) || (boostButton && boostButton->isPointerOver());
    last_ = in;
    return in;
}

void PlayerInput::describe(Fields& f) const {
    Behaviour::describe(f);
    f.add("throttle", last_.throttle)
        .add("brake", last_.brake)
        .add("steer", last_.steer)
        .add("handBrake", last_.handBrake)
        .add("boost", last_.boost);
}

void TrackDriver::onStart() {
    // Aim first at the waypoint nearest the grid, unless it lies behind.
    if (!waypoints || waypoints->childCount() == 0) return;
    const Vec3 at = object().worldPosition();
    const int count = waypoints->childCount();
    float best = 0;
    for (int i = 0; i < count; ++i) {
        const float d = (waypoints->child(i)->worldPosition() - at).length();
        if (i == 0 || d < best) {
            best = d;
            current_ = i;
        }
    }
    // Behind the car already: go for the one after it.
    const Vec3 to = waypoints->child(current_)->worldPosition() - at;
    if (dot(to, object().transform().forward()) < 0) current_ = (current_ + 1) % count;
}

DriverInputs TrackDriver::read(const VehicleController& car) {
    const SceneObject& points = *waypoints;
    const int count = points.childCount();
    if (count == 0) return {};
    current_ = std::clamp(current_, 0, count - 1);
    const Vec3 at = car.object().worldPosition();
    Vec3 target = points.childAt(current_).worldPosition();
    if ((target - at).length() < reachRadius) {
        current_ = (current_ + 1) % count;
        if (current_ == 0) ++laps_;
        target = points.childAt(current_).worldPosition();
    }
    const Vec3 after = points.childAt((current_ + 1) % count).worldPosition();
    // The road's heading past the waypoint ahead changes only when the waypoints do.
    if (!same(target, legFrom_) || !same(after, legTo_)) {
        legFrom_ = target;
        legTo_ = after;
        legHeading_ = headingTowards(target, after);
    }

    const float towards = headingTowards(at, target);
    const float error = wrapAngle(towards - car.object().worldYaw());
    // How far the road bends at the waypoint ahead sets the speed to carry into it.
    const float bend = std::fabs(wrapAngle(legHeading_ - towards));
    const float sharpness = std::clamp(std::max(bend, std::fabs(error)) / 0.25f, 0.0f, 1.0f);
    const float wanted = straightSpeed - (straightSpeed - cornerSpeed) * sharpness;
    const float speed = std::fabs(car.speed_);

    DriverInputs in;
    in.steer = std::clamp(error * steerGain, -1.0f, 1.0f);
    in.throttle = std::clamp((wanted - speed) / 3.0f, 0.0f, 1.0f);
    in.brake = speed > wanted + 3.0f ? std::clamp((speed - wanted) / 10.0f, 0.0f, 1.0f) : 0.0f;
    return in;
}

void TrackDriver::describe(Fields& f) const {
    Behaviour::describe(f);
    f.add("waypoint", current_).add("laps", laps_);
}

}  // namespace rd
