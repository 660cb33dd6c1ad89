// The drivetrain and the bicycle model.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "engine/engine.h"
#include "platform/fmath.h"
#include "platform/vehicle.h"

namespace rd {

namespace {
constexpr float kGravity = 9.81f;
constexpr float kAirDensity = 1.2f;
// Below this the car counts as standing, m/s: the box may change direction.
constexpr float kStandstill = 0.5f;

float rpmPerWheelSpeed(float wheelRadius) { return 60.0f / (2.0f * std::numbers::pi_v<float> * wheelRadius); }
}  // namespace

float VehicleController::speedPerHour() const {
    // The package's settings are the engine's for good: looked up once.
    if (!settings_) settings_ = &engine().service<VehicleSettings>();
    return std::fabs(speed_) * settings_->perHourFactor();
}

const char* VehicleController::speedUnit() const {
    if (!settings_) settings_ = &engine().service<VehicleSettings>();
    return settings_->speedUnit == VehicleSettings::SpeedUnit::MilesPerHour ? "mph" : "km/h";
}

float VehicleController::gearRatio(int gear) const {
    if (gear == -1) return gearbox.reverseRatio;
    if (gear <= 0 || gear > static_cast<int>(gearbox.forwardRatios.size())) return 0;
    return gearbox.forwardRatios[static_cast<std::size_t>(gear - 1)];
}

void VehicleController::onEnabled() {
    if (track) track->join(*this);
}

void VehicleController::onStart() {
    rpm_ = engineSettings.idleRPM;
    previous_ = currentPose();
}

void VehicleController::onDisabled() {
    if (track) track->leave(*this);
}

void VehicleController::onFrame() {
    if (!(fixedStep > 0)) return;
    if (track) {
        track->stepCars();
        return;
    }
    // All of the frame's game time is integrated, however long the frame: a
    // dropped backlog would leave the car behind the waits and timers that count
    // the same game time. Bounding a hitch is for whoever measures frame time.
    accumulator_ += time().deltaTime();
    // The slack keeps 1/60 s frames from drifting a step late through rounding.
    while (accumulator_ + 1e-6 >= fixedStep) {
        previous_ = currentPose();
        step(fixedStep);
        accumulator_ -= fixedStep;
    }
}

void VehicleController::chooseGear(const DriverInputs& in) {
    if (shiftTimer_ > 0) return;
    const bool standing = std::fabs(speed_) < kStandstill;
    const int top = static_cast<int>(gearbox.forwardRatios.size());
    const float maxRPM = engineSettings.maxRPM;
    int want = gear_;
    if (gear_ == -1) {
        if (standing && in.throttle > 0 && in.brake == 0) want = 1;
    } else if (gear_ == 0) {
        if (in.throttle > 0) want = 1;
        else if (standing && in.brake > 0) want = -1;
    } else if (standing && in.brake > 0 && in.throttle == 0) {
        want = -1;
    } else if (gear_ < top && rpm_ > gearbox.upshiftAt * maxRPM &&
               std::fabs(speed_) * rpmPerWheelSpeed(chassis.wheelRadius) * gearRatio(gear_) *
                       gearbox.finalDrive >
                   gearbox.upshiftAt * maxRPM) {
        // Up when the wheels turn the engine that fast, not when it revs
        // against a slipping converter (a launch from the line at full revs).
        want = gear_ + 1;
    } else if (gear_ > 1 && rpm_ < gearbox.downshiftAt * maxRPM) {
        want = gear_ - 1;
    }
    if (want == gear_ || (want > 0 && top == 0)) return;
    pendingGear_ = want;
    // Pulling away from neutral, or a change made with the car quite still, is no
    // change on the move: the converter takes up the drive at once, so the engine
    // answers the throttle from the first moment instead of idling through a shift.
    const bool atRest = gear_ == 0 || speed_ == 0;
    shiftTimer_ = atRest ? 0.0f : gearbox.shiftTime;
    if (!(shiftTimer_ > 0)) {
        shiftTimer_ = 0;
        gear_ = want;
    }
}

void VehicleController::step(float dt) {
    DriverInputs in;
    if (source_ && source_->isActiveAndEnabled()) in = source_->read(*this);
    in.throttle = std::clamp(in.throttle, 0.0f, 1.0f);
    in.brake = std::clamp(in.brake, 0.0f, 1.0f);
    in.steer = std::clamp(in.steer, -1.0f, 1.0f);

    // Held on the brakes the box waits: the car pulls away in first once let go.
    if (!holdOnBrakes) chooseGear(in);
    if (shiftTimer_ > 0) {
        shiftTimer_ -= dt;
        if (shiftTimer_ <= 0) {
            shiftTimer_ = 0;
            gear_ = pendingGear_;
        }
    }

    // In reverse the brake pedal drives and the throttle brakes.
    const bool reverse = gear_ == -1 && !holdOnBrakes;
    float drive = reverse ? in.brake : in.throttle;
    // Reverse is a low gear for manoeuvring: its drive fades out towards the
    // reverse top speed, well before the engine would reach its limiter.
    if (reverse && gearbox.reverseTopSpeed > 0)
        drive *= std::clamp((gearbox.reverseTopSpeed - std::fabs(speed_)) / (0.15f * gearbox.reverseTopSpeed),
                            0.0f, 1.0f);
    const float brake = holdOnBrakes ? 1.0f : reverse ? in.throttle : in.brake;
    load_ = drive;

    const EngineSettings& es = engineSettings;
    const ChassisSettings& ch = chassis;
    const float idle = es.idleRPM;
    const float maxRPM = std::max(es.maxRPM, idle);
    const float wheelRPM = std::fabs(speed_) * rpmPerWheelSpeed(ch.wheelRadius);
    const bool engaged = shiftTimer_ <= 0 && gear_ != 0 && !holdOnBrakes;
    const float follow = std::min(1.0f, dt * es.responsiveness);

    // Engine speed: locked to the wheels once they turn it faster than the
    // torque converter lets it slip; otherwise it runs up towards the slip speed.
    bool locked = false;
    float coupled = 0;
    if (engaged) {
        coupled = wheelRPM * gearRatio(gear_) * gearbox.finalDrive;
        const float slip = idle + drive * (std::max(gearbox.stallRPM, idle) - idle);
        if (coupled >= slip) {
            rpm_ = coupled;
            locked = true;
        } else {
            rpm_ += (slip - rpm_) * follow;
        }
    } else if (shiftTimer_ > 0 && pendingGear_ != 0 && !holdOnBrakes) {
        // Declutched for the change: the engine falls or rises to the new gear's speed.
        const float next = wheelRPM * gearRatio(pendingGear_) * gearbox.finalDrive;
        rpm_ += (std::max(next, idle) - rpm_) * follow;
    } else {
        rpm_ += (idle + drive * (maxRPM - idle) - rpm_) * follow;
    }
    rpm_ = std::clamp(rpm_, idle, maxRPM);

    // The rev limiter cuts the fuel for a moment each time it is reached.
    if (limiterTimer_ > 0) limiterTimer_ -= dt;
    if (rpm_ >= maxRPM && drive > 0) limiterTimer_ = es.revLimiterCut;
    const float fuel = limiterTimer_ > 0 ? 0.0f : drive;

    float torque =
        fuel * es.peakTorque * es.torqueCurve.evaluate(rpm_ / maxRPM) * (in.boost ? ch.boostFactor : 1.0f);
    if (drive == 0 && locked && maxRPM > idle)
        torque -= es.engineBrakingTorque * (rpm_ - idle) / (maxRPM - idle);

    float force = 0;
    const float grips = ch.grip * ch.mass * kGravity;
    float driveAsked = 0;
    if (engaged) {
        // A slipping converter multiplies torque, up to twice at stall.
        const float multiply =
            locked || rpm_ <= 0 ? 1.0f : 1.0f + std::clamp(1.0f - coupled / rpm_, 0.0f, 1.0f);
        const float direction = reverse ? -1.0f : 1.0f;
        force = direction * torque * multiply * gearRatio(gear_) * gearbox.finalDrive * gearbox.efficiency /
                ch.wheelRadius;
        const float traction = grips;
        driveAsked = std::fabs(force);
        force = std::clamp(force, -traction, traction);
    }

    const float mass = std::max(ch.mass, 1.0f);
    speed_ += force / mass * dt;
    const float resist = (ch.rollingResistance + groundResistance_) * mass * kGravity +
                         0.5f * kAirDensity * ch.dragArea * speed_ * speed_ + brake * ch.brakeForce +
                         (in.handBrake ? ch.handBrakeForce : 0.0f);
    const float slow = resist / mass * dt;
    if (std::fabs(speed_) <= slow) speed_ = 0;
    else speed_ -= std::copysign(slow, speed_);

    // Kinematic bicycle: the yaw rate follows the front wheels, capped by grip.
    const float lock = ch.maxSteerAngle / (1.0f + std::fabs(speed_) / std::max(ch.steerFalloffSpeed, 0.1f));
    const float wanted = in.steer * lock;
    const float turn = ch.steerRate * dt;
    steerAngle_ += std::clamp(wanted - steerAngle_, -turn, turn);
    float yawRate = speed_ / std::max(ch.wheelBase, 0.1f) * fmath::tan(steerAngle_);
    const float lateral = std::fabs(yawRate * speed_);
    const float maxLateral = ch.grip * kGravity;
    if (lateral > maxLateral) yawRate *= maxLateral / lateral;
    // How hard the tyres work (read for sound and sight only): braking counts
    // on a moving car, the hand brake on the rear pair alone.
    if (grips > 0) {
        const bool moving = std::fabs(speed_) > 1;
        const float braking =
            moving ? (brake * ch.brakeForce + (in.handBrake ? 2 * ch.handBrakeForce : 0.0f)) / grips : 0.0f;
        slip_ = std::max(
            {maxLateral > 0 ? lateral / maxLateral : 0.0f, driveAsked / grips, braking, slide_.length() / 4});
    } else {
        slip_ = 0;
    }

    Transform& t = transform();
    Orientation heading = t.localOrientation();
    heading.yaw += yawRate * dt;
    if (spin_ != 0) {
        // A spin from a contact turns the body, not where it is going: the
        // tyres then slide until they have it going their way, and stop the spin.
        const Vec3 going = headingOf(heading.yaw) * speed_ + slide_;
        heading.yaw += spin_ * dt;
        const Vec3 forward = headingOf(heading.yaw);
        speed_ = dot(going, forward);
        slide_ = going - forward * speed_;
        spin_ *= std::max(0.0f, 1.0f - ch.spinDamping * dt);
        if (std::fabs(spin_) < 1e-3f) spin_ = 0;
    }
    Vec3 at = t.localPosition();
    const Vec3 ahead = headingOf(heading.yaw);
    at.x += ahead.x * speed_ * dt;
    at.z += ahead.z * speed_ * dt;
    if (slide_.x != 0 || slide_.z != 0) {
        // A slide from a contact: the tyres, sideways, stop it at the grip's deceleration.
        at = at + slide_ * dt;
        const float left = slide_.length() - ch.grip * kGravity * dt;
        slide_ = left > 0 ? normalized(slide_) * left : Vec3{};
    }
    t.setLocal(at, heading);
    wheelRoll_ =
        std::fmod(wheelRoll_ + speed_ * dt / std::max(ch.wheelRadius, 0.05f), 2 * std::numbers::pi_v<float>);
    if (wheelRoll_ < 0) wheelRoll_ += 2 * std::numbers::pi_v<float>;
}

Vec3 VehicleController::headingOf(float yaw) const {
    if (std::bit_cast<std::uint32_t>(yaw) != std::bit_cast<std::uint32_t>(trigYaw_)) {
        trigYaw_ = yaw;
        sinYaw_ = fmath::sin(yaw);
        cosYaw_ = fmath::cos(yaw);
    }
    return {sinYaw_, 0, cosYaw_};
}

Vec3 VehicleController::velocity() const {
    const float yaw = transform().localYaw();
    return headingOf(yaw) * speed_ + slide_;
}

void VehicleController::setVelocity(Vec3 v) {
    const float yaw = transform().localYaw();
    setVelocity(v, headingOf(yaw));
}

void VehicleController::setVelocity(Vec3 v, Vec3 forward) {
    speed_ = dot(v, forward);
    slide_ = v - forward * speed_;
    slide_.y = 0;
}

void VehicleController::placeAt(VehiclePose pose, float speed) {
    Orientation heading = transform().localOrientation();
    heading.yaw = pose.yaw;
    transform().setLocal(pose.position, heading);
    previous_ = currentPose();
    speed_ = speed;
    slide_ = {};
    spin_ = 0;
}

float VehicleController::yawMoment() const {
    const ChassisSettings& ch = chassis;
    return std::max(std::max(ch.mass, 1.0f) * (ch.length * ch.length + ch.width * ch.width) / 12 *
                        std::max(ch.yawInertia, 0.1f),
                    1.0f);
}

VehiclePose VehicleController::currentPose() const {
    const Transform& t = transform();
    return {t.localPosition(), t.localYaw()};
}

float VehicleController::interpolationFraction() const {
    if (!(fixedStep > 0)) return 1;
    return std::clamp(static_cast<float>(accumulator_ / fixedStep), 0.0f, 1.0f);
}

VehiclePose VehicleController::interpolatedPose() const {
    const VehiclePose now = currentPose();
    const float f = interpolationFraction();
    VehiclePose drawn{lerp(previous_.position, now.position, f),
                      previous_.yaw + (now.yaw - previous_.yaw) * f};
    if (const ObjectRef parent = object().parent()) {
        drawn.position = parent->transform().transformPoint(drawn.position);
        drawn.yaw += parent->worldYaw();
    }
    return drawn;
}

void VehicleController::describe(Fields& f) const {
    Behaviour::describe(f);
    f.add("rpm", engineRPM())
        .add("maxRpm", maxEngineRPM())
        .add("load", engineLoad())
        .add("gear", currentGearIndex())
        .add("shifting", gearChangeTimer() > 0)
        .add("speed", speedPerHour());
}

}  // namespace rd
