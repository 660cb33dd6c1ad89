// The racing driver: its place on the line, its steering and pedals, the cars
// around it, and backing out of where it stuck.
#include "platform/driver.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>

#include "platform/fmath.h"
#include "platform/track.h"

// The look at the traffic tests four cars at a time with the compilers'
// portable vector types (SSE on x86, NEON on ARM): the same sums, lane for lane.
#if defined(__clang__) || (defined(__GNUC__) && __GNUC__ >= 12)
#define RD_VECTOR 1
#endif

namespace rd {

namespace {

constexpr float kGravity = 9.81f;
constexpr float kAirDensity = 1.2f;
/// Metres between the points of a line.
constexpr float kSpacing = 2.5f;
/// Beyond this from its last place the car was put somewhere else: found afresh.
constexpr float kLostDistance = 15;
/// Below this speed, m/s, a car asking for drive gets nowhere; after this long
/// getting nowhere it backs out, for this long.
constexpr float kStuckSpeed = 1.0f;
constexpr float kStuckTime = 1.5f;
constexpr float kReverseTime = 1.6f;
/// Metres left between two cars side by side, and kept behind a car followed, besides their sizes.
constexpr float kSideRoom = 1.0f;
constexpr float kFollowGap = 2.5f;
/// Metres from the tarmac's edge a pass may go to.
constexpr float kPassEdge = 0.3f;
/// Metres a second the aim moves across the track, out to pass or back to the line.
constexpr float kAimRate = 6.0f;
/// The throttle held on the grid while the car waits on its brakes.
constexpr float kGridRevs = 0.45f;
/// Other cars farther than this are not looked at, metres.
constexpr float kWatchRange = 80;

float decelerationAt(const ChassisSettings& ch, float brakeShare, float speed) {
    const float mass = std::max(ch.mass, 1.0f);
    return (brakeShare * ch.brakeForce + 0.5f * kAirDensity * ch.dragArea * speed * speed +
            ch.rollingResistance * mass * kGravity) /
           mass;
}

/// The most the car's drivetrain reaches, m/s: the limiter in top gear.
float gearedTopSpeed(const VehicleController& car) {
    const GearboxSettings& box = car.gearbox;
    float ratio = box.forwardRatios.empty() ? 0.0f : box.forwardRatios.back();
    ratio *= box.finalDrive;
    if (!(ratio > 0)) return 0;
    const float wheelRPM = car.engineSettings.maxRPM / ratio;
    return wheelRPM * 2 * std::numbers::pi_v<float> * car.chassis.wheelRadius / 60;
}

/// atan(t), within 0.005 rad for |t| <= 1 and the right side of it beyond: the
/// wheels' angle for an arc, which the steering lock clamps long before it matters.
float wheelAngleFor(float t) {
    const float a = std::fabs(t);
    const float angle =
        a <= 1 ? a / (1 + 0.28f * a * a) : std::numbers::pi_v<float> / 2 - a / (a * a + 0.28f);
    return std::copysign(angle, t);
}

}  // namespace

DriverBand driverBand(Difficulty difficulty) {
    switch (difficulty) {
        case Difficulty::Easy:
            return {0.75f, 0.65f, 1.0f, 0.35f};
        case Difficulty::Normal:
            return {0.88f, 0.85f, 0.5f, 0.2f};
        case Difficulty::Hard:
            return {0.98f, 0.97f, 0.2f, 0.1f};
    }
    return {};
}

DriverBand referenceBand() { return {1.0f, 1.0f, 0.0f, 0.08f}; }

const char* difficultyName(Difficulty difficulty) {
    switch (difficulty) {
        case Difficulty::Easy:
            return "easy";
        case Difficulty::Normal:
            return "normal";
        case Difficulty::Hard:
            return "hard";
    }
    return "normal";
}

void RacingDriver::prepare(const VehicleController& car, RaceTrack& track) {
    const DriverBand band = reference ? referenceBand() : driverBand(difficulty);
    const std::vector<TrackSample>& centre = track.centreLine();
    const ChassisSettings& ch = car.chassis;
    const float usable = track.halfWidth - ch.width / 2 - edgeMargin - band.lineWander;
    const bool relay = lineTrack_ != &track || lineSamples_ != centre.size() || usable != lineUsable_ ||
                       line_.points.empty();
    const float top = gearedTopSpeed(car);
    const bool replan = relay || plannedReference_ != reference || plannedDifficulty_ != difficulty ||
                        plannedGrip_ != ch.grip || plannedBrake_ != ch.brakeForce ||
                        plannedMass_ != ch.mass || plannedTop_ != top;
    if (!replan) return;
    if (relay) {
        line_ = layRacingLine(centre, usable, kSpacing);
        lineUsable_ = usable;
        lineTrack_ = &track;
        lineSamples_ = centre.size();
        place_ = -1;
    }
    band_ = band;
    planSpeeds(line_, ch, band.gripShare, band.brakeShare, top > 0 ? top : 1000.0f);
    plannedReference_ = reference;
    plannedDifficulty_ = difficulty;
    plannedGrip_ = ch.grip;
    plannedBrake_ = ch.brakeForce;
    plannedMass_ = ch.mass;
    plannedTop_ = top;
    plannedSeed_ = seed;
    // The wander: two slow waves along the line, of a phase the seed sets.
    wander_.assign(line_.points.size(), 0.0f);
    if (band.lineWander > 0) {
        const float phase = static_cast<float>(seed % 1024u) * 2.39996f;
        const float twoPi = 2 * std::numbers::pi_v<float>;
        // Whole waves round the lap, about 170 m and 60 m long: no seam at the line's close.
        const float laps = twoPi / std::max(line_.length, 1.0f);
        const float slow = laps * std::max(1.0f, std::round(line_.length / 170.0f)),
                    quick = laps * std::max(1.0f, std::round(line_.length / 60.0f));
        for (std::size_t k = 0; k < line_.points.size(); ++k) {
            const float along = line_.points[k].along;
            wander_[k] = band.lineWander * (0.6f * fmath::sin(slow * along + phase) +
                                            0.4f * fmath::sin(quick * along + 1.7f * phase));
        }
    }
}

int RacingDriver::findPlace(float x, float z) {
    const std::vector<RacingLine::Point>& points = line_.points;
    const int n = static_cast<int>(points.size());
    auto distance2 = [&](int i) {
        const RacingLine::Point& p = points[static_cast<std::size_t>(i)];
        return (p.x - x) * (p.x - x) + (p.z - z) * (p.z - z);
    };
    if (place_ < 0 || place_ >= n || distance2(place_) > kLostDistance * kLostDistance) {
        // Put somewhere else (a reset puts a stuck car back on the track): whatever it was backing out of is
        // behind it.
        if (place_ >= 0) {
            mode_ = Mode::Racing;
            stuckTime_ = 0;
        }
        int best = 0;
        float nearest = distance2(0);
        for (int i = 1; i < n; ++i) {
            const float d = distance2(i);
            if (d < nearest) nearest = d, best = i;
        }
        return place_ = best;
    }
    // Downhill from the last place: a step or two on, at racing speed.
    float nearest = distance2(place_);
    for (const int way : {1, n - 1}) {
        bool moved = false;
        for (;;) {
            const int i = (place_ + way) % n;
            const float d = distance2(i);
            if (!(d < nearest)) break;
            nearest = d, place_ = i, moved = true;
        }
        if (moved) break;
    }
    return place_;
}

DriverInputs RacingDriver::read(const VehicleController& car) {
    RaceTrack* track = car.track.get();
    if (!track) return {};
    prepare(car, *track);
    if (line_.points.size() < 8) return {};
    const float dt = car.fixedStep > 0 ? car.fixedStep : 0.01f;
    if (car.holdOnBrakes) {
        // On the grid, held for the start: revving, ready to launch, not stuck.
        mode_ = Mode::Holding;
        stuckTime_ = 0;
        throttle_ = kGridRevs;
        brake_ = 0;
        DriverInputs in;
        in.throttle = throttle_;
        return in;
    }
    if (mode_ == Mode::Holding) mode_ = Mode::Racing;
    if (mode_ == Mode::Reversing) {
        const Vec3 at = car.currentPose().position;
        findPlace(at.x, at.z);  // (which notices a reset, and ends the backing out)
        if (mode_ == Mode::Reversing) return reverse(car, dt);
    }
    return race(car, *track, dt);
}

DriverInputs RacingDriver::race(const VehicleController& car, RaceTrack& track, float dt) {
    const std::vector<RacingLine::Point>& points = line_.points;
    const int n = static_cast<int>(points.size());
    const float spacing = line_.length / static_cast<float>(n);
    const ChassisSettings& ch = car.chassis;
    const VehiclePose pose = car.currentPose();
    const float x = pose.position.x, z = pose.position.z;
    // The heading's sine and cosine as the car's own step took them.
    const Vec3 heading = car.headingOf(pose.yaw);
    const float fx = heading.x, fz = heading.z;
    const float speed = car.speed_;

    // Where on the line: the nearest point, how far past it, and how far off it.
    const int i = findPlace(x, z);
    const RacingLine::Point& p = points[static_cast<std::size_t>(i)];
    const RacingLine::Point& q = points[static_cast<std::size_t>((i + 1) % n)];
    const float runX = q.x - p.x, runZ = q.z - p.z, run = std::max(Vec3{runX, 0, runZ}.length(), 1e-3f);
    const float tx = runX / run, tz = runZ / run;
    const float past = (x - p.x) * tx + (z - p.z) * tz;

    // The line as this driver holds it: wandering a little about it, slowly.
    const float wander = wander_[static_cast<std::size_t>(i)];

    // Steering: for a point ahead on the line (pure pursuit), the arc through
    // it sets the wheels' angle; the look-ahead grows with speed.
    const float lookAhead = std::clamp(5.0f + 0.3f * std::fabs(speed), 6.0f, 28.0f);
    const float ahead = (past + lookAhead) / spacing;
    const int j = static_cast<int>(std::floor(ahead));
    const float f = ahead - static_cast<float>(j);
    const RacingLine::Point& a = points[static_cast<std::size_t>(((i + j) % n + n) % n)];
    const RacingLine::Point& b = points[static_cast<std::size_t>(((i + j + 1) % n + n) % n)];

    // The cars around: the room to leave them, the side to pass on, the speed
    // not to run into them. The aim there moves across at a driver's pace.
    const float edge = track.halfWidth - ch.width / 2 - kPassEdge;
    Traffic traffic;
    traffic.lowest = -edge;
    traffic.highest = edge;
    watchTraffic(car, track, x, z, speed, p.offset + wander, traffic);
    const float lineAhead = a.offset + (b.offset - a.offset) * f;
    float aimCentre = traffic.passing ? traffic.passCentre : lineAhead + wander;
    aimCentre = traffic.lowest > traffic.highest ? (traffic.lowest + traffic.highest) / 2
                                                 : std::clamp(aimCentre, traffic.lowest, traffic.highest);
    aimCentre = std::clamp(aimCentre, -edge, edge);
    const float shiftStep = kAimRate * dt;
    passOffset_ += std::clamp(aimCentre - lineAhead - passOffset_, -shiftStep, shiftStep);

    const float gx = a.x + (b.x - a.x) * f + (a.rightX + (b.rightX - a.rightX) * f) * passOffset_;
    const float gz = a.z + (b.z - a.z) * f + (a.rightZ + (b.rightZ - a.rightZ) * f) * passOffset_;
    const float dx = gx - x, dz = gz - z;
    const float forward = dx * fx + dz * fz, side = dx * fz - dz * fx;
    const float lock = ch.maxSteerAngle / (1.0f + std::fabs(speed) / std::max(ch.steerFalloffSpeed, 0.1f));
    float steer;
    if (forward > 0) {
        const float curvature = 2 * side / std::max(forward * forward + side * side, 1.0f);
        steer = wheelAngleFor(curvature * ch.wheelBase) / std::max(lock, 1e-3f);
    } else {
        steer = side >= 0 ? 1.0f : -1.0f;  // the line lies behind: round on full lock
    }

    // Speed: what the line plans here and a moment ahead (the feet are that
    // slow), less off the line, less behind a slower car.
    auto plannedAt = [&](float metres) {
        const float k = (past + metres) / spacing;
        const int m = static_cast<int>(std::floor(k));
        const float g = k - static_cast<float>(m);
        const float s0 = points[static_cast<std::size_t>(((i + m) % n + n) % n)].speed;
        const float s1 = points[static_cast<std::size_t>(((i + m + 1) % n + n) % n)].speed;
        return s0 + (s1 - s0) * g;
    };
    const float lag = band_.pedalTime + dt;
    float target = std::min(plannedAt(0), plannedAt(std::max(speed, 0.0f) * lag));
    if (std::fabs(passOffset_) > 0.5f) {
        // Off the line the corners ahead are tighter on their inside: their
        // speeds and the braking for them, with the aim's offset held.
        const float lateral = band_.gripShare * ch.grip * kGravity;
        const float braking = decelerationAt(ch, band_.brakeShare, std::max(speed, 0.0f));
        for (int k = 1; k <= 12; ++k) {
            const int m = ((i + 4 * k) % n + n) % n;
            const RacingLine::Point& c = points[static_cast<std::size_t>(m)];
            const float bend = std::fabs(c.curvature / std::max(1.0f - c.curvature * passOffset_, 0.2f));
            if (!(bend > 1e-6f)) continue;
            const float corner = std::sqrt(lateral / bend);
            const float metres = std::max(0.0f, static_cast<float>(4 * k) * spacing - past);
            target = std::min(target, std::sqrt(corner * corner + 2 * braking * metres));
        }
    }
    target = std::min(target, traffic.speedCap);

    float wantThrottle = 0, wantBrake = 0;
    const float error = target - speed;
    if (error > 0) wantThrottle = std::clamp(error / 2.0f, 0.0f, 1.0f);
    // Never the brake at a standstill: the box would take it for reverse.
    else if (error < -0.3f && speed > kStuckSpeed) wantBrake = std::clamp(-error / 2.0f, 0.0f, 1.0f);
    const float travel = dt / std::max(band_.pedalTime, dt);
    throttle_ += std::clamp(wantThrottle - throttle_, -travel, travel);
    brake_ += std::clamp(wantBrake - brake_, -travel, travel);

    // Getting nowhere under throttle: pinned against a wall or a car. Back out.
    if (wantThrottle > 0.5f && std::fabs(speed) < kStuckSpeed) stuckTime_ += dt;
    else stuckTime_ = std::max(0.0f, stuckTime_ - dt);
    if (stuckTime_ > kStuckTime) {
        mode_ = Mode::Reversing;
        ++reversals_;
        reverseTime_ = 0;
        stuckTime_ = 0;
        // Backing, the wheels turn the nose the other way: steered away from
        // where it wants to go, the tail swings out and the nose comes round.
        reverseSteer_ = side >= 0 ? -1.0f : 1.0f;
        throttle_ = brake_ = 0;
        return reverse(car, 0);
    }

    DriverInputs in;
    in.throttle = throttle_;
    in.brake = brake_;
    in.steer = std::clamp(steer, -1.0f, 1.0f);
    return in;
}

void RacingDriver::watchTraffic(const VehicleController& car, RaceTrack& track, float x, float z, float speed,
                                float plannedCentre, Traffic& traffic) {
    const std::vector<RacingLine::Point>& points = line_.points;
    const RacingLine::Point& p = points[static_cast<std::size_t>(place_)];
    const RacingLine::Point& q =
        points[static_cast<std::size_t>((place_ + 1) % static_cast<int>(points.size()))];
    const float run = std::max(Vec3{q.x - p.x, 0, q.z - p.z}.length(), 1e-3f);
    const float tx = (q.x - p.x) / run, tz = (q.z - p.z) / run;
    const float ownCentre = p.offset + (x - p.x) * p.rightX + (z - p.z) * p.rightZ;
    const ChassisSettings& ch = car.chassis;
    const RaceTrack::PackedCars* packed = track.packedCars();
    // Another car, as the track has it packed in `slot` (the same as the car
    // would say), or asked of the car itself (slot -1).
    auto consider = [&](const VehicleController* other, int slot) {
        if (!other || other == &car || !other->isActiveAndEnabled()) return;
        const auto i = static_cast<std::size_t>(slot);
        const bool ask = slot < 0;
        const Vec3 there = ask ? other->transform().localPosition() : Vec3{packed->x[i], 0, packed->z[i]};
        const float dx = there.x - x, dz = there.z - z;
        if (dx * dx + dz * dz > kWatchRange * kWatchRange) return;
        const float lengthwise = dx * tx + dz * tz;
        const float otherLength = ask ? other->chassis.length : packed->length[i];
        const float otherWidth = ask ? other->chassis.width : packed->width[i];
        const float lengths = (ch.length + otherLength) / 2;
        // Behind and not alongside: neither a car to make room for nor one in
        // the way, whatever its speed (most of a bunched field, for the cars in front).
        if (!(lengthwise > 0) && !(std::fabs(lengthwise) < lengths + 1.0f)) return;
        const float across = dx * p.rightX + dz * p.rightZ;
        const float otherCentre = ownCentre + across;
        const float widths = (ch.width + otherWidth) / 2;
        const Vec3 v = ask ? other->velocity() : Vec3{packed->vx[i], 0, packed->vz[i]};
        const float otherSpeed = v.x * tx + v.z * tz;

        if (std::fabs(lengthwise) < lengths + 1.0f) {
            // Side by side: whichever is ahead, the line does not squeeze the other.
            if (across > 0) traffic.highest = std::min(traffic.highest, otherCentre - widths - kSideRoom);
            else traffic.lowest = std::max(traffic.lowest, otherCentre + widths + kSideRoom);
            // Too close across with the other a nose ahead: this one lifts and tucks in behind.
            if (lengthwise > 0 && std::fabs(across) < widths + 0.4f)
                traffic.speedCap = std::min(traffic.speedCap, otherSpeed - 1.0f);
        }
        const float closing = speed - otherSpeed;
        const float range = lengths + 12 + std::max(closing, 0.0f) * 3;
        if (!(lengthwise > 0) || lengthwise > range) return;
        // In the way: where it is lies across where the line would take this car.
        if (!(std::fabs(otherCentre - plannedCentre) < widths + kSideRoom)) return;
        const float otherEdge = track.halfWidth - kPassEdge;
        const float roomLeft = (otherCentre - otherWidth / 2) + otherEdge;
        const float roomRight = otherEdge - (otherCentre + otherWidth / 2);
        const float needed = ch.width + 2 * kSideRoom;
        float sideToPass = passSide_;
        if (sideToPass < 0 && roomLeft < needed) sideToPass = 0;
        if (sideToPass > 0 && roomRight < needed) sideToPass = 0;
        if (sideToPass == 0 && std::max(roomLeft, roomRight) >= needed)
            sideToPass = roomRight > roomLeft ? 1.0f : -1.0f;
        if (sideToPass != 0) {
            traffic.passing = true;
            passSide_ = sideToPass;
            traffic.passCentre = otherCentre + sideToPass * (widths + kSideRoom);
        }
        // Until it is clear across, no faster than stopping short of it allows.
        if (std::fabs(across) < widths + 0.2f) {
            const float gap = std::max(0.0f, lengthwise - lengths - kFollowGap);
            const float braking = 0.6f * decelerationAt(ch, band_.brakeShare, 0);
            traffic.speedCap =
                std::min(traffic.speedCap, std::max(otherSpeed, 0.0f) + std::sqrt(2 * braking * gap));
        }
    };
#ifdef RD_VECTOR
    if (packed) {
        // While the track steps its cars it has them packed: four at a time,
        // the tests above that pass a car over, sum for sum, so that only the
        // cars they would keep (and those the track is unsure of) are looked
        // at, in the same order, and from the packed copies.
        constexpr int lanes = RaceTrack::PackedCars::kLanes;
        using f4 = float __attribute__((vector_size(16)));
        using i4 = std::int32_t __attribute__((vector_size(16)));
        auto all = [](float v) { return f4{v, v, v, v}; };
        auto load = [](const float* from) {
            f4 v;
            std::memcpy(&v, from, sizeof v);
            return v;
        };
        auto magnitude = [](f4 v) { return (f4)((i4)v & 0x7fffffff); };
        const f4 vx = all(x), vz = all(z), vtx = all(tx), vtz = all(tz), rx = all(p.rightX),
                 rz = all(p.rightZ);
        const f4 range2 = all(kWatchRange * kWatchRange), ownLength = all(ch.length),
                 ownWidth = all(ch.width);
        const f4 vspeed = all(speed), centre = all(ownCentre), planned = all(plannedCentre), zero = all(0);
        for (int k = 0; k < packed->slots; k += lanes) {
            const auto i = static_cast<std::size_t>(k);
            const f4 dx = load(packed->x + i) - vx, dz = load(packed->z + i) - vz;
            const i4 near = ~(dx * dx + dz * dz > range2);
            const f4 lengthwise = dx * vtx + dz * vtz;
            const f4 lengths = (ownLength + load(packed->length + i)) * 0.5f;
            const i4 alongside = magnitude(lengthwise) < lengths + 1.0f;
            const f4 otherSpeed = load(packed->vx + i) * vtx + load(packed->vz + i) * vtz;
            const f4 closing = vspeed - otherSpeed;
            const f4 gaining = (f4)((i4)closing & ~(closing < zero));  // std::max(closing, 0) lane by lane
            const f4 range = lengths + 12.0f + gaining * 3.0f;
            const f4 otherCentre = centre + (dx * rx + dz * rz);
            const f4 widths = (ownWidth + load(packed->width + i)) * 0.5f;
            const i4 inTheWay = (lengthwise > zero) & ~(lengthwise > range) &
                                (magnitude(otherCentre - planned) < widths + kSideRoom);
            std::int32_t unsure[lanes];
            std::memcpy(unsure, packed->unsure + i, sizeof unsure);
            const i4 keep = (near & (alongside | inTheWay)) | i4{unsure[0], unsure[1], unsure[2], unsure[3]};
            std::uint64_t halves[2];
            std::memcpy(halves, &keep, sizeof halves);
            if ((halves[0] | halves[1]) == 0) continue;
            for (int lane = 0; lane < lanes && k + lane < track.carCount(); ++lane)
                if (keep[lane]) consider(track.carAt(k + lane).get(), unsure[lane] ? -1 : k + lane);
        }
        if (!traffic.passing) passSide_ = 0;
        return;
    }
#endif
    for (int k = 0; k < track.carCount(); ++k) consider(track.carAt(k).get(), -1);
    if (!traffic.passing) passSide_ = 0;
}

DriverInputs RacingDriver::reverse(const VehicleController& car, float dt) {
    reverseTime_ += dt;
    DriverInputs in;
    if (reverseTime_ >= kReverseTime) {
        // Backed out: brake the backing (the throttle does, in reverse) and race again.
        mode_ = Mode::Racing;
        in.throttle = 1;
        return in;
    }
    (void)car;
    // Standing with the brake down the box takes reverse, and in reverse the brake pedal drives.
    in.brake = 1;
    in.steer = reverseSteer_;
    return in;
}

void RacingDriver::describe(Fields& f) const {
    Behaviour::describe(f);
    const char* modes[] = {"racing", "reversing", "holding"};
    f.add("difficulty", difficultyName(difficulty))
        .add("mode", modes[static_cast<int>(mode_)])
        .add("reversals", reversals_)
        .add("passOffset", passOffset_);
}

}  // namespace rd
