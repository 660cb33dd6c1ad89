// The race track: its centre line, its barriers and the cars that meet on it.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/fmath.h"
#include "platform/time.h"
#include "platform/vehicle.h"

// The scan for contacts tests four cars at a time with the compilers' portable
// vector types (SSE on x86, NEON on ARM): the same sums, lane for lane.
#if defined(__clang__) || (defined(__GNUC__) && __GNUC__ >= 12)
#define RD_VECTOR 1
#endif

namespace rd {

namespace {

/// Lanes of the scan for contacts; the packed copies are padded to a multiple of it.
constexpr int kLanes = 4;
/// Where the padding lanes stand: beyond any reach, whatever a car's place.
constexpr float kNowhere = 1e30f;
/// Metres a quick bound keeps clear of a contact, far beyond the rounding of places on the track.
constexpr float kCapsuleSlack = 0.01f;

/// The nearest points `c1` on p1-q1 and `c2` on p2-q2 of two segments (the
/// usual clamped solution; parallel segments take the first one's start).
void closestPoints(Vec3 p1, Vec3 q1, Vec3 p2, Vec3 q2, Vec3& c1, Vec3& c2) {
    const Vec3 d1 = q1 - p1, d2 = q2 - p2, r = p1 - p2;
    const float a = dot(d1, d1), e = dot(d2, d2), f = dot(d2, r);
    constexpr float tiny = 1e-8f;
    float s = 0, t = 0;
    if (a <= tiny && e <= tiny) {
    } else if (a <= tiny) {
        t = std::clamp(f / e, 0.0f, 1.0f);
    } else {
        const float c = dot(d1, r);
        if (e <= tiny) {
            s = std::clamp(-c / a, 0.0f, 1.0f);
        } else {
            const float b = dot(d1, d2), denominator = a * e - b * b;
            s = denominator > 0 ? std::clamp((b * f - c * e) / denominator, 0.0f, 1.0f) : 0.0f;
            t = (b * s + f) / e;
            if (t < 0) {
                t = 0;
                s = std::clamp(-c / a, 0.0f, 1.0f);
            } else if (t > 1) {
                t = 1;
                s = std::clamp((b - c) / a, 0.0f, 1.0f);
            }
        }
    }
    c1 = p1 + d1 * s;
    c2 = p2 + d2 * t;
}

}  // namespace

std::vector<TrackSample> trackCentreLine(const std::vector<Vec3>& points, int subdivisions) {
    std::vector<TrackSample> out;
    const int n = static_cast<int>(points.size());
    if (n < 2 || subdivisions < 1) return out;
    auto at = [&](int i) { return points[static_cast<std::size_t>(((i % n) + n) % n)]; };
    for (int i = 0; i < n; ++i) {
        const Vec3 p0 = at(i - 1), p1 = at(i), p2 = at(i + 1), p3 = at(i + 2);
        for (int s = 0; s < subdivisions; ++s) {
            const float t = static_cast<float>(s) / static_cast<float>(subdivisions), t2 = t * t, t3 = t2 * t;
            const Vec3 p = (p1 * 2.0f + (p2 - p0) * t + (p0 * 2.0f - p1 * 5.0f + p2 * 4.0f - p3) * t2 +
                            (p1 * 3.0f - p0 - p2 * 3.0f + p3) * t3) *
                           0.5f;
            out.push_back({{p.x, 0, p.z}, {}, 0});
        }
    }
    float along = 0;
    const int m = static_cast<int>(out.size());
    for (int i = 0; i < m; ++i) {
        TrackSample& s = out[static_cast<std::size_t>(i)];
        const Vec3 next = out[static_cast<std::size_t>((i + 1) % m)].p,
                   prev = out[static_cast<std::size_t>((i + m - 1) % m)].p;
        const Vec3 f = normalized(next - prev);
        s.right = {f.z, 0, -f.x};
        if (i > 0) along += (s.p - out[static_cast<std::size_t>(i - 1)].p).length();
        s.along = along;
    }
    return out;
}

const std::vector<TrackSample>& RaceTrack::centreLine() {
    if (line_.empty() && waypoints) {
        std::vector<Vec3> points;
        for (int i = 0; i < waypoints->childCount(); ++i)
            points.push_back(waypoints->child(i)->worldPosition());
        line_ = trackCentreLine(points);
        // Segment i at [i + 1]: [0] repeats the last one and the two past the
        // end the first two, so that the segments round any one lie in a row.
        const int n = static_cast<int>(line_.size());
        for (std::vector<float>* v : {&segAX_, &segAZ_, &segDX_, &segDZ_, &segLength2_}) v->clear();
        for (int k = 0; k < n + 3; ++k) {
            const int i = ((k - 1) % n + n) % n;
            const Vec3 a = line_[static_cast<std::size_t>(i)].p,
                       b = line_[static_cast<std::size_t>((i + 1) % n)].p;
            const float dx = b.x - a.x, dz = b.z - a.z;
            segAX_.push_back(a.x);
            segAZ_.push_back(a.z);
            segDX_.push_back(dx);
            segDZ_.push_back(dz);
            segLength2_.push_back(dx * dx + dz * dz);
        }
    }
    return line_;
}

float RaceTrack::distanceSquared(Vec3 p, int i, float& t) const {
    const auto k = static_cast<std::size_t>(i + 1);
    const float ax = segAX_[k], az = segAZ_[k], dx = segDX_[k], dz = segDZ_[k], length2 = segLength2_[k];
    // Clamped to the ends without dividing when the point lies beyond either:
    // the segments either side of the nearest one, each time a car is located.
    const float along = (p.x - ax) * dx + (p.z - az) * dz;
    t = !(length2 > 0) || along < 0 ? 0.0f : along >= length2 ? 1.0f : along / length2;
    const float ex = p.x - (ax + dx * t), ez = p.z - (az + dz * t);
    return ex * ex + ez * ez;
}

#ifdef RD_VECTOR
void RaceTrack::distancesAround(Vec3 p, int i, float (&d)[4], float (&t)[4]) const {
    using f4 = float __attribute__((vector_size(16)));
    using i4 = std::int32_t __attribute__((vector_size(16)));
    // Segments i - 1 .. i + 2 lie at [i] .. [i + 3].
    const auto k = static_cast<std::size_t>(i);
    f4 ax, az, dx, dz, length2;
    std::memcpy(&ax, &segAX_[k], sizeof ax);
    std::memcpy(&az, &segAZ_[k], sizeof az);
    std::memcpy(&dx, &segDX_[k], sizeof dx);
    std::memcpy(&dz, &segDZ_[k], sizeof dz);
    std::memcpy(&length2, &segLength2_[k], sizeof length2);
    const f4 px = {p.x, p.x, p.x, p.x}, pz = {p.z, p.z, p.z, p.z};
    const f4 zero = {0, 0, 0, 0}, one = {1, 1, 1, 1};
    const f4 along = (px - ax) * dx + (pz - az) * dz;
    // The scalar choice lane by lane: 0 before the start (or on a segment of no
    // length), 1 past the end, else the quotient.
    const i4 before = ~(length2 > zero) | (along < zero), past = along >= length2;
    const f4 inside = along / length2;
    const i4 tBits = (before & (i4)zero) | (~before & ((past & (i4)one) | (~past & (i4)inside)));
    const f4 tt = (f4)tBits;
    const f4 ex = px - (ax + dx * tt), ez = pz - (az + dz * tt);
    const f4 dd = ex * ex + ez * ez;
    std::memcpy(d, &dd, sizeof d);
    std::memcpy(t, &tt, sizeof t);
}
#endif

TrackPlace RaceTrack::locate(Vec3 p, int hint) {
    const std::vector<TrackSample>& line = centreLine();
    const int n = static_cast<int>(line.size());
    if (n < 2) return {};
    // The segment after or before i, round the closed line (no division: this is every physics step).
    auto wrap = [n](int i) { return i < 0 ? i + n : i >= n ? i - n : i; };
    auto distance = [&](int i, float& t) { return distanceSquared(p, i, t); };
    int best = 0;
    float t = 0, bestT = 0;
    float nearest = 0;
    if (hint < 0 || hint >= n) {
        for (int i = 0; i < n; ++i) {
            const float d = distance(i, t);
            if (i == 0 || d < nearest) nearest = d, best = i, bestT = t;
        }
    } else {
        // Downhill from the hint: a point that moved a little is a segment or
        // two on. Forward while that is nearer, else back while that is; a walk
        // never turns round, the segment it came from being farther.
        best = hint;
#ifdef RD_VECTOR
        // The hint's segment and those round it at once: most walks end there.
        float around[4], ts[4];
        distancesAround(p, hint, around, ts);
        nearest = around[1], bestT = ts[1];
        if (around[2] < nearest) {
            best = wrap(hint + 1), nearest = around[2], bestT = ts[2];
            if (!(around[3] < nearest)) return place(p, best, bestT);
            best = wrap(hint + 2), nearest = around[3], bestT = ts[3];
            for (;;) {
                const int i = wrap(best + 1);
                const float di = distance(i, t);
                if (!(di < nearest)) break;
                nearest = di, best = i, bestT = t;
            }
            return place(p, best, bestT);
        }
        if (!(around[0] < nearest)) return place(p, best, bestT);
        best = wrap(hint - 1), nearest = around[0], bestT = ts[0];
        for (;;) {
            const int i = wrap(best - 1);
            const float di = distance(i, t);
            if (!(di < nearest)) break;
            nearest = di, best = i, bestT = t;
        }
        return place(p, best, bestT);
#endif
        nearest = distance(best, bestT);
        for (const int way : {1, -1}) {
            bool moved = false;
            for (;;) {
                const int i = wrap(best + way);
                const float d = distance(i, t);
                if (!(d < nearest)) break;
                nearest = d, best = i, bestT = t;
                moved = true;
            }
            if (moved) break;
        }
    }
    return place(p, best, bestT);
}

TrackPlace RaceTrack::place(Vec3 p, int segment, float t) const {
    const auto k = static_cast<std::size_t>(segment + 1);
    const float cx = segAX_[k] + segDX_[k] * t, cz = segAZ_[k] + segDZ_[k] * t;
    const std::size_t n = line_.size(), i = static_cast<std::size_t>(segment);
    const Vec3 right = normalized(lerp(line_[i].right, line_[i + 1 == n ? 0 : i + 1].right, t));
    return {(p.x - cx) * right.x + (p.z - cz) * right.z, right, segment};
}

void RaceTrack::join(VehicleController& car) {
    for (const Entry& e : cars_)
        if (e.car.get() == &car) return;
    cars_.push_back({Ref<VehicleController>(car), -1});
}

void RaceTrack::leave(VehicleController& car) {
    std::erase_if(cars_, [&](const Entry& e) { return !e.car || e.car.get() == &car; });
}

void RaceTrack::stepCars() {
    const Time& clock = time();
    if (clock.frameCount() == steppedFrame_) return;
    steppedFrame_ = clock.frameCount();
    const float delta = clock.deltaTime();
    std::erase_if(cars_, [](const Entry& e) { return !e.car; });
    contacts_.clear();
    for (Entry& e : cars_) {
        e.car->contacts_.clear();
        e.car->contactsFrame_ = steppedFrame_;
    }
    live_.clear();
    steps_.clear();
    longestStep_ = 0;
    for (Entry& e : cars_) {
        VehicleController& c = *e.car;
        if (!c.hasStarted() || !c.isActiveAndEnabled() || !(c.fixedStep > 0)) continue;
        // All of the frame's game time, as a car on its own integrates it, in
        // the steps it would take: the slack keeps 1/60 s frames from
        // drifting a step late through rounding.
        c.accumulator_ += delta;
        for (double left = c.accumulator_; left + 1e-6 >= c.fixedStep; left -= c.fixedStep)
            steps_.push_back({left - c.fixedStep, static_cast<int>(live_.size())});
        e.raw = &c;
        live_.push_back(&e);
        longestStep_ = std::max(longestStep_, c.fixedStep);
    }
    // By slot: a car not stepped stands nowhere for the scan for contacts and
    // is left to ask for the drivers; so does the padding, which is sure.
    const std::size_t slots = (cars_.size() + kLanes - 1) / kLanes * kLanes;
    for (std::vector<float>* v : {&slotX_, &slotZ_, &slotVX_, &slotVZ_}) v->assign(slots, kNowhere);
    slotReach_.assign(slots, 0.0f);
    slotLength_.assign(slots, 0.0f);
    slotWidth_.assign(slots, 0.0f);
    slotUnsure_.assign(slots, 0);
    for (std::size_t k = 0; k < cars_.size(); ++k) {
        cars_[k].slot = static_cast<int>(k);
        slotUnsure_[k] = -1;
    }
    for (Entry* e : live_) {
        const auto k = static_cast<std::size_t>(e->slot);
        slotUnsure_[k] = 0;
        slotLength_[k] = e->raw->chassis.length;
        slotWidth_[k] = e->raw->chassis.width;
        refresh(*e);
    }
    packed_ = {slotX_.data(),      slotZ_.data(),     slotVX_.data(),     slotVZ_.data(),
               slotLength_.data(), slotWidth_.data(), slotUnsure_.data(), static_cast<int>(slots)};
    // The step that ends first goes first (the one with the most time left
    // after it), so that no car is ever more than a step ahead of another, at
    // any frame rate; cars level in time go in the order they joined the track.
    // (A car's own steps never tie, so the order is total and sorts in place,
    // without the buffer a stable sort takes every frame.)
    std::sort(steps_.begin(), steps_.end(), [](const Step& a, const Step& b) {
        return a.left > b.left || (a.left == b.left && a.car < b.car);
    });
    // The packed cars hold while the steps run, however the frame's stepping ends.
    struct Stepping {
        bool& on;
        explicit Stepping(bool& flag) : on(flag) { on = true; }
        ~Stepping() { on = false; }
        Stepping(const Stepping&) = delete;
        Stepping& operator=(const Stepping&) = delete;
    } stepping(stepping_);
    for (const Step& s : steps_) {
        Entry& e = *live_[static_cast<std::size_t>(s.car)];
        VehicleController& c = *e.raw;
        c.previous_ = c.currentPose();
        c.step(c.fixedStep);
        c.accumulator_ -= c.fixedStep;
        keepInside(e);
        refresh(e);
        touched_.clear();
        // Where the car is, held apart from the entries the loop reads (only a contact moves it).
        float x = e.x, z = e.z, reach = e.reach;
        const int count = static_cast<int>(cars_.size());
        for (int k = nextNear(0, x, z, reach); k < count; k = nextNear(k + 1, x, z, reach)) {
            Entry* other = &cars_[static_cast<std::size_t>(k)];
            // (A car not stepped stands nowhere: only a car whose place is not a number finds it.)
            if (other == &e || slotUnsure_[static_cast<std::size_t>(k)] != 0) continue;
            // How far this car's physics time is ahead of the other's, seconds.
            if (meet(e, *other, other->raw->accumulator_ - c.accumulator_)) touched_.push_back(other);
            x = e.x, z = e.z, reach = e.reach;
        }
        if (touched_.empty()) continue;
        // Pushed apart, either may have been pushed into a wall: the walls win.
        // A car pushed by less than it had to spare cannot have been.
        if (e.clearance <= 0 && keepInside(e)) refresh(e);
        for (Entry* other : touched_)
            if (other->clearance <= 0 && keepInside(*other)) refresh(*other);
    }
}

void RaceTrack::refresh(Entry& e) {
    const VehicleController& c = *e.raw;
    const Transform& t = c.transform();
    const Vec3 at = t.localPosition();
    const float yaw = t.localYaw();
    e.x = at.x;
    e.z = at.z;
    const Vec3 forward = c.headingOf(yaw);
    e.fx = forward.x;
    e.fz = forward.z;
    refreshVelocity(e);
}

void RaceTrack::refreshVelocity(Entry& e) {
    const VehicleController& c = *e.raw;
    e.vx = e.fx * c.speed_ + c.slide_.x;
    e.vz = e.fz * c.speed_ + c.slide_.z;
    // Its capsule reaches half its length from the centre (half its width when
    // that is more); the other car of a pair may be up to a step away in time.
    e.reach = 0.5f * std::max(c.chassis.length, c.chassis.width) +
              (std::fabs(c.speed_) + std::fabs(c.slide_.x) + std::fabs(c.slide_.z)) * longestStep_;
    mirror(e);
}

void RaceTrack::mirror(const Entry& e) {
    const auto k = static_cast<std::size_t>(e.slot);
    slotX_[k] = e.x;
    slotZ_[k] = e.z;
    slotVX_[k] = e.vx;
    slotVZ_[k] = e.vz;
    slotReach_[k] = e.reach;
}

int RaceTrack::nextNear(int from, float x, float z, float reach) const {
    const int count = static_cast<int>(cars_.size());
    // Out of reach exactly when the scalar test says so, not-a-number included.
    auto mayTouch = [&](int k) {
        const auto i = static_cast<std::size_t>(k);
        const float dx = slotX_[i] - x, dz = slotZ_[i] - z, both = reach + slotReach_[i];
        return !(dx * dx + dz * dz >= both * both);
    };
    int k = from;
#ifdef RD_VECTOR
    using f4 = float __attribute__((vector_size(16)));
    using i4 = std::int32_t __attribute__((vector_size(16)));
    for (; k < count && k % kLanes != 0; ++k)
        if (mayTouch(k)) return k;
    const f4 vx = {x, x, x, x}, vz = {z, z, z, z}, vr = {reach, reach, reach, reach};
    for (; k < count; k += kLanes) {
        f4 ox, oz, orr;
        std::memcpy(&ox, &slotX_[static_cast<std::size_t>(k)], sizeof ox);
        std::memcpy(&oz, &slotZ_[static_cast<std::size_t>(k)], sizeof oz);
        std::memcpy(&orr, &slotReach_[static_cast<std::size_t>(k)], sizeof orr);
        const f4 dx = ox - vx, dz = oz - vz, both = vr + orr;
        const i4 out = dx * dx + dz * dz >= both * both;
        std::uint64_t halves[2];
        std::memcpy(halves, &out, sizeof halves);
        // Every lane out of reach: all bits set.
        if ((halves[0] & halves[1]) == ~std::uint64_t{0}) continue;
        for (int lane = 0; lane < kLanes && k + lane < count; ++lane)
            if (!out[lane]) return k + lane;
    }
    return count;
#else
    for (; k < count; ++k)
        if (mayTouch(k)) return k;
    return count;
#endif
}

bool RaceTrack::keepInside(Entry& e) {
    VehicleController& car = *e.raw;
    if (centreLine().size() < 2) return false;
    Transform& t = car.transform();
    const float carHalfLength = car.chassis.length / 2, carHalfWidth = car.chassis.width / 2;
    const float limit = barrierOffset();
    Vec3 at = t.localPosition();
    const TrackPlace middle = locate(at, e.segment);
    e.segment = middle.segment;
    const float across = std::fabs(middle.offset);
    car.groundResistance_ = across > halfWidth + vergeWidth ? grassResistance : 0.0f;
    car.surface_ = across > halfWidth + vergeWidth ? Surface::Grass
                   : across > halfWidth            ? Surface::Verge
                                                   : Surface::Tarmac;
    // Well inside, no corner can be beyond a wall.
    e.clearance = limit - (std::fabs(middle.offset) + carHalfLength + carHalfWidth);
    if (e.clearance >= 0) return false;
    const float yaw = t.localYaw();
    const Vec3 forward = car.headingOf(yaw), right{forward.z, 0, -forward.x};
    // Each corner of the footprint against the wall nearest it; a corner
    // beyond the face pushes the car back by as much. The wall meets the car
    // where its corners went in, weighted by how far: the middle of the nose
    // when it hits square on, a corner when it hits at an angle.
    float deepest = 0, depths = 0;
    Vec3 normal, contact;
    for (int k = 0; k < 4; ++k) {
        const Vec3 offset = forward * (k < 2 ? carHalfLength : -carHalfLength) +
                            right * (k % 2 ? carHalfWidth : -carHalfWidth);
        const TrackPlace place = locate(at + offset, e.segment);
        const float over = std::fabs(place.offset) - limit;
        if (!(over > 0)) continue;
        const Vec3 inward = place.right * (place.offset > 0 ? -1.0f : 1.0f);
        at = at + inward * over;
        contact = contact + offset * over;
        depths += over;
        if (over > deepest) deepest = over, normal = inward;
    }
    if (!(deepest > 0)) return false;
    ++wallContacts_;
    t.setLocalPosition(at);
    contact = contact * (1 / depths);

    // An impulse at the contact stops the speed into the wall there, bounces
    // a little of it back, and turns the car about its centre; the wall's
    // friction takes speed along it in proportion to what it stopped.
    const float mass = std::max(car.chassis.mass, 1.0f), moment = car.yawMoment();
    const Vec3 v = car.velocity();
    // A point at offset r of a car turning at w moves at w * (r.z, -r.x) besides the car's velocity.
    const Vec3 atContact = v + Vec3{contact.z, 0, -contact.x} * car.spin_;
    const float into = dot(atContact, normal);  // below 0 towards the wall
    const Vec3 touched = at + contact;
    if (!(into < 0)) {
        report(car, {TrackContact::With::Wall,
                     0,
                     {touched.x, 0, touched.z},
                     normal,
                     (atContact - normal * into).length(),
                     mass});
        return true;
    }
    const float bounce = std::min(barrierBounce, maxBarrierBounce / -into);
    const float lever = contact.z * normal.x - contact.x * normal.z;
    const float push = -(1 + bounce) * into / (1 / mass + lever * lever / moment);
    Vec3 after = v + normal * (push / mass);
    Vec3 along = atContact - normal * into;
    const float alongSpeed = along.length();
    if (alongSpeed > 1e-4f)
        after = after - along * (std::min(barrierFriction * push / mass, alongSpeed) / alongSpeed);
    // Driven nose first into the wall, the steered front wheels walk the nose
    // along it as the rear follows: a car stopped square against it can still
    // steer away instead of pushing on the spot. (The driven wheels spin
    // against the wall, so the front rolls sideways much farther than the car
    // moves into it: six times, here, against the wall's push back on the
    // corner that leads.)
    if (dot(contact, forward) > 0 && car.speed_ > 0)
        car.spin_ += 6 * -into * fmath::tan(car.steerAngle_) / std::max(car.chassis.wheelBase, 0.1f);
    car.setVelocity(after);
    car.spin_ += lever * push / moment;
    report(car, {TrackContact::With::Wall, push, {touched.x, 0, touched.z}, normal, alongSpeed, mass});
    return true;
}

bool RaceTrack::meet(Entry& ea, Entry& eb, double aheadOfB) {
    VehicleController& a = *ea.raw;
    VehicleController& b = *eb.raw;
    const Vec3 pa{ea.x, 0, ea.z};
    // The other car where it will be at this car's physics time.
    const Vec3 vb{eb.vx, 0, eb.vz};
    const Vec3 pb = Vec3{eb.x, 0, eb.z} + vb * static_cast<float>(aheadOfB);

    // No nearer than half their lengths together, they cannot touch.
    const float apart =
        0.5f * (std::max(a.chassis.length, a.chassis.width) + std::max(b.chassis.length, b.chassis.width));
    const Vec3 between = pb - pa;
    if (between.x * between.x + between.z * between.z >= apart * apart) return false;
    // Each footprint as a capsule: a segment along the car, rounded by half its width.
    const float ra = a.chassis.width / 2, rb = b.chassis.width / 2;
    const float halfB = std::max(0.0f, b.chassis.length / 2 - rb);
    // Side by side, farther apart across a's line than b's segment reaches
    // (with a centimetre to spare for rounding): no point of b's segment comes
    // within reach of a's, so the nearest points would not touch either.
    const float across = std::fabs(between.x * ea.fz - between.z * ea.fx);
    if (across - halfB >= ra + rb + kCapsuleSlack) return false;
    const Vec3 fa = Vec3{ea.fx, 0, ea.fz} * std::max(0.0f, a.chassis.length / 2 - ra);
    const Vec3 fb = Vec3{eb.fx, 0, eb.fz} * halfB;
    Vec3 ca, cb;
    closestPoints(pa - fa, pa + fa, pb - fb, pb + fb, ca, cb);
    const Vec3 d = cb - ca;
    const float distance = d.length();
    const float overlap = ra + rb - distance;
    if (!(overlap > 0)) return false;
    ++carContacts_;
    // From a to b; two cars on the same spot part sideways.
    Vec3 n = distance > 1e-4f ? d * (1 / distance) : pb - pa;
    if (distance <= 1e-4f) n = n.length() > 1e-4f ? normalized(n) : Vec3{ea.fz, 0, -ea.fx};

    const float ma = std::max(a.chassis.mass, 1.0f), mb = std::max(b.chassis.mass, 1.0f);
    // Apart by their masses: the pair's centre of mass stays where it was.
    const Vec3 moveA = n * (-overlap * mb / (ma + mb)), moveB = n * (overlap * ma / (ma + mb));
    a.transform().setLocalPosition(a.transform().localPosition() + moveA);
    b.transform().setLocalPosition(b.transform().localPosition() + moveB);
    ea.x += moveA.x, ea.z += moveA.z, eb.x += moveB.x, eb.z += moveB.z;
    ea.clearance -= moveA.length(), eb.clearance -= moveB.length();
    mirror(ea);
    mirror(eb);

    const Vec3 va{ea.vx, 0, ea.vz};
    const Vec3 relative = vb - va;
    const float closing = dot(relative, n);  // below 0 while they close
    // Where they touch: between the capsules' nearest points, after the push apart.
    const Vec3 touched = (ca + cb) * 0.5f + (moveA + moveB) * 0.5f;
    float normalImpulse = 0, slid = (relative - n * closing).length();
    if (closing < 0) {
        const float inverseMass = 1 / ma + 1 / mb;
        const float j = -(1 + carBounce) * closing / inverseMass;
        Vec3 impulse = n * j;  // on b; a takes the opposite
        normalImpulse = j;
        const Vec3 sliding = relative - n * closing;
        const float slidingSpeed = sliding.length();
        if (slidingSpeed > 1e-4f) {
            const float friction = std::min(carFriction * j, slidingSpeed / inverseMass);
            impulse = impulse - sliding * (friction / slidingSpeed);
        }
        a.setVelocity(va - impulse * (1 / ma), {ea.fx, 0, ea.fz});
        b.setVelocity(vb + impulse * (1 / mb), {eb.fx, 0, eb.fz});
        refreshVelocity(ea);
        refreshVelocity(eb);
    }
    const Vec3 at{touched.x, 0, touched.z};
    report(a, {TrackContact::With::Car, normalImpulse, at, n * -1.0f, slid, ma});
    report(b, {TrackContact::With::Car, normalImpulse, at, n, slid, mb});
    return true;
}

void RaceTrack::report(VehicleController& car, const TrackContact& contact) {
    car.contacts_.push_back(contact);
    contacts_.push_back({&car, contact});
}

void RaceTrack::describe(Fields& f) const {
    Behaviour::describe(f);
    f.add("cars", static_cast<int>(cars_.size()))
        .add("wallContacts", wallContacts_)
        .add("carContacts", carContacts_);
}

}  // namespace rd
