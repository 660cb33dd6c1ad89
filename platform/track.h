#pragma once
// The race track as the cars meet it: a closed centre line, the tarmac either
// side of it and a barrier wall beyond the verges. The same centre line is what
// a front end draws, so the walls a car stops at are the walls on the screen.
#include <cstdint>
#include <vector>

#include "platform/components.h"

namespace rd {

class VehicleController;

/// Half the width of the tarmac, metres.
inline constexpr float kTrackHalfWidth = 8.0f;
/// From the tarmac's edge to the face of the barrier wall, metres: kerb or verge, then grass.
inline constexpr float kBarrierGap = 6.5f;
/// The kerb (in the curves) or sand verge beyond the tarmac's edge, metres: it drives like the tarmac.
inline constexpr float kVergeWidth = 1.4f;
/// Samples of the smoothed centre line from one waypoint to the next.
inline constexpr int kTrackSubdivisions = 6;

/// One point of a track's smoothed centre line, on the ground (y 0).
struct TrackSample {
    Vec3 p;
    /// Unit vector across the track, to the right of the direction of travel.
    Vec3 right;
    /// Metres along the centre line from the first sample.
    float along = 0;
};

/// The closed centre line through `points` (the last joined back to the first),
/// smoothed as a Catmull-Rom spline: `subdivisions` samples from each point to
/// the next, the first sample at the first point. Fewer than two points give none.
std::vector<TrackSample> trackCentreLine(const std::vector<Vec3>& points,
                                         int subdivisions = kTrackSubdivisions);

/// What a car met in one physics step on the track, for whatever answers a
/// contact (a sound, a shake of the camera, sparks). Reading contacts changes
/// nothing of how the cars move.
struct TrackContact {
    enum class With { Wall, Car };
    With with = With::Wall;
    /// The impulse that stopped the speed into the contact, N·s: 0 for a touch
    /// that closed no speed (a car resting against a wall, two cars pushed apart).
    float impulse = 0;
    /// Where the car was touched, in the world, on the ground.
    Vec3 point;
    /// Unit vector on the ground, the way the contact pushed the car.
    Vec3 normal;
    /// How fast the car slid along what it touched at the point, m/s.
    float slidingSpeed = 0;
    /// The car's mass, kg: the impulse over it is the speed the contact took, m/s.
    float mass = 1;
};

/// What is under a car's wheels.
enum class Surface {
    Tarmac,
    /// The kerb or sand verge beyond the tarmac's edge: it drives like the tarmac and rattles.
    Verge,
    /// Between the verge and the wall: heavy rolling.
    Grass
};

/// Where a point lies across the track.
struct TrackPlace {
    /// Metres from the centre line, positive to the right of the direction of travel.
    float offset = 0;
    /// Unit vector across the track there, to the right.
    Vec3 right{1, 0, 0};
    /// The centre line's segment (sample i to i + 1) the point is nearest.
    int segment = 0;
};

/// Sits on the track object. Its barriers keep the cars that race on it
/// (`VehicleController::track`) inside the walls, and the cars on it meet each
/// other: the track steps all of them together, each on its own fixed step and
/// in the order of their physics time, so that two cars that touch do so at one
/// instant, and every contact is resolved in the physics step it happens in.
///
/// A car's footprint is a box of its chassis length and width. On the grass
/// beyond the verges it rolls heavily (`grassResistance`). At a wall the
/// car is pushed back inside, the speed into the wall turns into a small bounce,
/// the contact scrapes off some of the speed along it, and the push at the
/// corner that hit turns the car (the chassis' yaw inertia and spin damping), so
/// that a car coming in at an angle swings round along the wall. Two cars meet as
/// rounded boxes (capsules along their length): pushed apart by their masses and
/// exchanging momentum along the line between them, a little of it lost.
///
/// The cars' parents are placed at the world's origin: a car's local frame is
/// the world's, in which the waypoints lie.
class RaceTrack : public Behaviour {
    RD_COMPONENT(RaceTrack)
public:
    /// The centre line's points: the children of this object, in order.
    ObjectRef waypoints;
    float halfWidth = kTrackHalfWidth;
    float barrierGap = kBarrierGap;
    float vergeWidth = kVergeWidth;
    /// Rolling resistance a car meets on the grass between the verge and the wall, on top of its own.
    float grassResistance = 0.2f;
    /// The share of the speed into a wall that comes back as a bounce, and the
    /// most it ever bounces back, m/s.
    float barrierBounce = 0.3f;
    float maxBarrierBounce = 3.0f;
    /// Friction of a car scraping along a wall: speed lost along it per unit of speed stopped into it.
    float barrierFriction = 0.6f;
    /// The share of the closing speed of two cars that comes back as a bounce.
    float carBounce = 0.25f;
    /// Friction between two cars sliding past each other.
    float carFriction = 0.15f;
    /// Drivers look round their cars through the packed copies while the track
    /// steps them (`packedCars`). Off, they ask every car itself: slower in a
    /// big field, and deciding exactly alike, which is what it is there to show.
    bool packCars = true;

    /// Metres from the centre line to the face of either wall.
    float barrierOffset() const { return halfWidth + barrierGap; }
    /// The smoothed centre line, made from the waypoints the first time it is asked for.
    const std::vector<TrackSample>& centreLine();
    /// Where `p` lies across the track. `hint` is a segment to look from (the
    /// answer for a point nearby a moment ago): the search walks from it to the
    /// nearest segment, so a moving point costs a step or two. Out of range, the
    /// whole line is searched.
    TrackPlace locate(Vec3 p, int hint = -1);

    /// A car joins the track (its controller does this when enabled) and leaves it.
    void join(VehicleController& car);
    void leave(VehicleController& car);
    /// Steps every car on the track through the game time of this frame, once
    /// per frame whichever of its cars asks first.
    void stepCars();
    /// Physics steps so far in which a wall stopped a car, and in which two cars touched.
    int wallContacts() const { return wallContacts_; }
    int carContacts() const { return carContacts_; }
    /// Every contact of the frame the track last stepped its cars in, in the
    /// order they happened, each with the car it happened to (two for two cars
    /// that touched, one each). `VehicleController::contacts()` has a car's own.
    struct CarContact {
        const VehicleController* car = nullptr;
        TrackContact contact;
    };
    const std::vector<CarContact>& contacts() const { return contacts_; }
    /// The frame (`Time::frameCount`) those contacts are of.
    long contactsFrame() const { return steppedFrame_; }
    /// The cars on the track, in the order they joined; a destroyed one tests unset.
    int carCount() const { return static_cast<int>(cars_.size()); }
    const Ref<VehicleController>& carAt(int i) const { return cars_[static_cast<std::size_t>(i)].car; }
    /// The cars on the track as the track steps them, packed for a driver's
    /// look round its car: slot k is `carAt(k)`, where it is on the ground and
    /// its velocity, kept equal to what the car itself says through every
    /// physics step and contact of the frame, and its chassis' length and
    /// width. A car the track is not stepping this frame is `unsure` (all bits
    /// set): ask the car. The slots are padded to whole groups of `kLanes`
    /// with cars that stand beyond any reach.
    struct PackedCars {
        static constexpr int kLanes = 4;
        const float *x, *z, *vx, *vz, *length, *width;
        const std::int32_t* unsure;
        int slots;
    };
    /// The packed cars while the track steps them (and `packCars`); null at
    /// any other time, when only the cars themselves say where they are.
    const PackedCars* packedCars() const { return stepping_ && packCars ? &packed_ : nullptr; }
    void describe(Fields& f) const override;

private:
    struct Entry {
        Ref<VehicleController> car;
        int segment = -1;  // the centre line's segment nearest the car, from its last step
        // While the cars step: the car, where it is, its heading and velocity,
        // and how far from where it is it can touch another.
        VehicleController* raw = nullptr;
        int slot = 0;  // in cars_ and the packed copies
        float x = 0, z = 0, fx = 0, fz = 1, vx = 0, vz = 0, reach = 0;
        // How far the car can move sideways before a corner could reach a wall, from its last look.
        float clearance = 0;
    };
    /// One physics step of a car in this frame: the game time its car has left after it, and the car.
    struct Step {
        double left;
        int car;  // in live_
    };
    /// The entry's copy of its car's placement and velocity, after a step or a
    /// wall; of its velocity alone, after a contact that kept the heading.
    void refresh(Entry& e);
    void refreshVelocity(Entry& e);
    /// The car back inside the walls; true when a wall stopped it.
    bool keepInside(Entry& e);
    /// Two cars apart when they touch, `aheadOfB` seconds of physics time
    /// between them; true when they touched.
    bool meet(Entry& a, Entry& b, double aheadOfB);
    /// The entry's place, velocity and reach into the packed copies that the
    /// scan for contacts and the drivers read.
    void mirror(const Entry& e);
    /// The first slot from `from` on whose car may touch one at (x, z)
    /// reaching `reach`, or cars_.size() when none may.
    int nextNear(int from, float x, float z, float reach) const;

    /// The squared ground distance from `p` to segment i, and in `t` where along
    /// it (0 at its start, 1 at its end) the nearest point lies.
    float distanceSquared(Vec3 p, int i, float& t) const;
    /// The same for segments i - 1 .. i + 2 at once.
    void distancesAround(Vec3 p, int i, float (&d)[4], float (&t)[4]) const;
    /// Where `p` lies across the track, `t` along `segment` from its nearest point.
    TrackPlace place(Vec3 p, int segment, float t) const;

    std::vector<TrackSample> line_;
    // The centre line's segments as locating a point reads them: their starts
    // and their runs to the next sample, segment i at [i + 1] (the first and
    // last repeated either side, so that any segment's neighbours lie in a row).
    std::vector<float> segAX_, segAZ_, segDX_, segDZ_, segLength2_;
    /// Notes a contact of `car`, for its controller and the track's list.
    void report(VehicleController& car, const TrackContact& contact);

    std::vector<Entry> cars_;
    std::vector<CarContact> contacts_;
    // The cars stepped in this frame, and those a step's car touched: kept to reuse their storage.
    std::vector<Entry*> live_;
    std::vector<Entry*> touched_;
    std::vector<Step> steps_;
    // The cars by slot (cars_), packed for the scan for contacts and the
    // drivers (packedCars), padded to whole vectors with cars too far away to
    // touch anything.
    std::vector<float> slotX_, slotZ_, slotVX_, slotVZ_, slotReach_, slotLength_, slotWidth_;
    std::vector<std::int32_t> slotUnsure_;
    PackedCars packed_{};
    bool stepping_ = false;
    float longestStep_ = 0;
    long steppedFrame_ = -1;
    int wallContacts_ = 0;
    int carContacts_ = 0;
};

}  // namespace rd
