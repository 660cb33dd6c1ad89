#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "engine/engine.h"
#include "platform/vehicle.h"
#include "scenes/scenes.h"
#include "tests/carsound/rig_fixture.h"
#include "tests/support/scene_fixture.h"

namespace rd::test {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// The race scene's stadium, measured without the track's own sums: straights
// along z at x = ±80 between z = ±150, joined by half circles of radius 80.
constexpr float kRadius = 80, kHalfStraight = 150;

/// Metres outside the centre line (positive away from the infield), from the stadium's shape alone.
float outward(Vec3 p) {
    if (std::fabs(p.z) <= kHalfStraight) return std::fabs(p.x) - kRadius;
    const float cz = p.z > 0 ? kHalfStraight : -kHalfStraight;
    return std::hypot(p.x, p.z - cz) - kRadius;
}

/// The corners of a car's footprint.
std::vector<Vec3> corners(const VehicleController& car) {
    const VehiclePose pose = car.currentPose();
    const Vec3 f{std::sin(pose.yaw), 0, std::cos(pose.yaw)}, r{f.z, 0, -f.x};
    const float l = car.chassis.length / 2, w = car.chassis.width / 2;
    return {pose.position + f * l + r * w, pose.position + f * l - r * w, pose.position - f * l + r * w,
            pose.position - f * l - r * w};
}

bool finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

/// The race scene's track with cars of the test's own on it, each with a driver the test sets.
struct Track : rdtest::SceneFixture {
    Ref<RaceTrack> track;
    std::vector<Ref<VehicleController>> cars;
    std::vector<Ref<ScriptedSource>> drivers;

    /// `count` cars side by side on the grid's straight, those from `active` on saved inactive.
    explicit Track(int count, bool onTrack = true, int active = 99) {
        engine.addScene("track", [this, count, onTrack, active](Engine& e) {
            addRaceTrack(e);
            track = e.find("Track")->getComponent<RaceTrack>();
            for (int i = 0; i < count; ++i) {
                const ObjectRef o = e.createRoot("Car" + std::to_string(i + 1));
                o->transform().setLocalPosition({77.0f + 6.0f * static_cast<float>(i), 0, -138});
                o->setActive(i < active);
                const Ref<VehicleController> car = o->addComponent<VehicleController>();
                const Ref<ScriptedSource> driver = o->addComponent<ScriptedSource>();
                car->setControlSource(driver);
                if (onTrack) car->track = track;
                cars.push_back(car);
                drivers.push_back(driver);
            }
        });
        load("track");
    }
    VehicleController& car(int i) { return *cars[static_cast<std::size_t>(i)]; }
    DriverInputs& in(int i) { return drivers[static_cast<std::size_t>(i)]->inputs; }
    /// Runs frames of `dt` for `s` seconds, calling `check` after each.
    template <class F>
    void run(double s, float dt, F&& check) {
        const double end = engine.time().time() + s - 1e-6;
        while (engine.time().time() < end) {
            engine.frame(dt);
            check();
        }
    }
};

// --- the barriers ------------------------------------------------------------

struct Approach {
    const char* where;
    Vec3 at;         // where the car starts
    float trackYaw;  // the direction of travel there
    float outwards;  // +1 heads for the outer wall, -1 for the inner
    float angle;     // degrees off the direction of travel, towards the wall
    float speed;     // m/s
    float dt;        // frame length
    bool throttle;   // keeps pushing into the wall
};

TEST(RaceTrack, NoApproachEverTakesACarPastTheWall) {
    const float wall = kTrackHalfWidth + kBarrierGap;
    const std::vector<Approach> cases = {
        {"straight, a graze", {80 + wall - 3, 0, -60}, 0, 1, 5, 40, 1.0f / 60, true},
        {"straight, 30 degrees", {80 + wall - 3, 0, -60}, 0, 1, 30, 40, 1.0f / 60, false},
        {"straight, square on", {80 + wall - 3, 0, -60}, 0, 1, 90, 40, 1.0f / 60, false},
        {"straight, square on at 300 km/h", {80 + wall - 3, 0, -60}, 0, 1, 90, 83, 1.0f / 60, true},
        {"straight, inner wall at 20 fps", {80 - wall + 3, 0, -60}, 0, -1, 45, 60, 1.0f / 20, true},
        {"straight, absurdly fast, half-second frames", {80 + wall - 3, 0, -60}, 0, 1, 60, 250, 0.5f, false},
        {"reversing into the wall", {80 + wall - 3, 0, -60}, 0, 1, 150, 10, 1.0f / 60, false},
        {"outer curve, 20 degrees",
         {0, 0, kHalfStraight + kRadius + wall - 3},
         -kPi / 2,
         1,
         20,
         60,
         1.0f / 60,
         true},
        {"inner curve, 40 degrees",
         {0, 0, kHalfStraight + kRadius - wall + 3},
         -kPi / 2,
         -1,
         40,
         60,
         1.0f / 30,
         true},
        {"inner curve, a long frame",
         {0, 0, -kHalfStraight - kRadius + wall - 3},
         kPi / 2,
         -1,
         70,
         90,
         0.25f,
         false},
    };
    for (const Approach& c : cases) {
        SCOPED_TRACE(c.where);
        Track t(1);
        // Positive yaw turns right; the outer wall is on the right of the direction of travel.
        const float yaw = c.trackYaw + c.outwards * c.angle * kPi / 180;
        t.car(0).placeAt({c.at, yaw}, c.speed);
        t.in(0).throttle = c.throttle ? 1.0f : 0.0f;
        float worst = -1e9f;
        t.run(3, c.dt, [&] {
            for (const Vec3& p : corners(t.car(0))) {
                ASSERT_TRUE(finite(p));
                worst = std::max(worst, outward(p) * c.outwards - wall);
            }
        });
        EXPECT_LT(worst, 0.02f) << "a corner beyond the wall's face, metres";
        EXPECT_GT(t.track->wallContacts(), 0) << "the car reached the wall";
    }
}

TEST(RaceTrack, AWallTakesTheSpeedIntoItTurnsTheCarAlongItAndScrapesSomeOfTheRest) {
    Track t(1);
    t.track->grassResistance = 0;  // the wall's part alone
    const float wall = kTrackHalfWidth + kBarrierGap;
    const float angle = 30 * kPi / 180, speed = 40;
    t.car(0).placeAt({{80 + wall - 3, 0, -60}, angle}, speed);
    float awayFastest = 0;
    t.run(1, 1.0f / 60, [&] { awayFastest = std::max(awayFastest, -t.car(0).velocity().x); });
    ASSERT_GT(t.track->wallContacts(), 0);
    const Vec3 v = t.car(0).velocity();
    EXPECT_LT(v.x, 0.1f) << "not into the wall any more";
    EXPECT_LT(awayFastest, t.track->maxBarrierBounce + 1) << "a small bounce at most";
    EXPECT_LT(std::fabs(t.car(0).currentPose().yaw), 0.15f) << "the hit turned the nose along the wall";
    EXPECT_LT(v.z, speed * std::cos(angle) - 1) << "the scrape took some of the speed along the wall";
    EXPECT_GT(v.z, speed * std::cos(angle) * 0.6f) << "but not most of it";
}

TEST(RaceTrack, ACarDrivenSquareIntoTheWallSteersAwayAlongIt) {
    // Nose square against the outer wall, full throttle and full lock either way.
    for (const float steer : {-1.0f, 1.0f}) {
        SCOPED_TRACE(steer);
        Track t(1);
        const float wall = kTrackHalfWidth + kBarrierGap;
        t.car(0).placeAt({{80 + wall - t.car(0).chassis.length / 2 - 0.05f, 0, -60}, kPi / 2}, 1);
        t.in(0).throttle = 1;
        t.in(0).steer = steer;
        t.run(4, 1.0f / 60, [] {});
        ASSERT_GT(t.track->wallContacts(), 0);
        // Left turns the nose up the track, right down it; either way the car gets going.
        const Vec3 at = t.car(0).currentPose().position;
        EXPECT_GT((at.z + 60) * -steer, 5) << "it came away along the wall";
        EXPECT_GT(t.car(0).velocity().length(), 5);
    }
}

TEST(RaceTrack, TheGrassBeyondTheVergesSlowsACarAndTheVergeDoesNot) {
    // Coasting for two seconds from 30 m/s along the straight, at each distance from the centre line.
    float resistance = 0;
    auto lost = [&](float across, Surface under) {
        Track t(1);
        resistance = t.track->grassResistance;
        t.car(0).placeAt({{80 + across, 0, -100}, 0}, 30);
        t.run(2, 1.0f / 60, [] {});
        EXPECT_EQ(t.car(0).surface(), under) << across;
        return 30 - t.car(0).velocity().length();
    };
    const float tarmac = lost(0, Surface::Tarmac),
                verge = lost(kTrackHalfWidth + kVergeWidth - 0.2f, Surface::Verge),
                grass = lost(-11, Surface::Grass);
    EXPECT_FLOAT_EQ(verge, tarmac);
    EXPECT_NEAR(grass - tarmac, resistance * 9.81f * 2, 0.2f) << "the grass's rolling resistance";
}

TEST(RaceTrack, AWallContactIsReportedWithItsImpulseWhereItHitAndWhichWayItPushed) {
    // Into the outer wall at 30 degrees, harder each time: the first hit's impulse grows with it.
    const float wall = kTrackHalfWidth + kBarrierGap;
    float last = 0;
    for (const float speed : {10.0f, 20.0f, 40.0f}) {
        SCOPED_TRACE(speed);
        Track t(1);
        t.car(0).placeAt({{80 + wall - 3, 0, -60}, 30 * kPi / 180}, speed);
        TrackContact first;
        int frames = 0, seen = 0;
        t.run(1, 1.0f / 60, [&] {
            const VehicleController& car = t.car(0);
            ASSERT_EQ(car.contactsFrame(), t.engine.time().frameCount());
            ASSERT_EQ(t.track->contacts().size(), car.contacts().size())
                << "one car: the track's are its own";
            for (const RaceTrack::CarContact& c : t.track->contacts()) EXPECT_EQ(c.car, &car);
            for (const TrackContact& c : car.contacts()) {
                EXPECT_EQ(c.with, TrackContact::With::Wall);
                EXPECT_NEAR(c.point.x, 80 + wall, 0.3f) << "on the wall's face";
                EXPECT_NEAR(c.normal.x, -1, 0.01f) << "pushed back in";
                if (seen++ == 0) first = c;
            }
            frames += car.contacts().empty() ? 0 : 1;
        });
        ASSERT_GT(seen, 0);
        // The speed into the wall stopped and a little bounced back.
        const float into = speed * 0.5f;
        EXPECT_GT(first.impulse / first.mass, into * 0.8f);
        EXPECT_LT(first.impulse / first.mass, into * 1.6f);
        EXPECT_GT(first.slidingSpeed, speed * 0.7f) << "along the wall";
        EXPECT_GT(first.impulse, last);
        last = first.impulse;
        // Each frame holds only its own: no frame is ever reported twice.
        EXPECT_LT(frames, 60);
    }
}

TEST(RaceTrack, TwoCarsThatMeetEachHearOfTheSameContactFromTheOtherSide) {
    Track t(2);
    t.car(0).placeAt({{80, 0, -20}, 0}, 30);
    t.car(1).placeAt({{80, 0, 20}, kPi}, 20);
    bool met = false;
    t.run(2, 1.0f / 60, [&] {
        if (met || t.car(0).contacts().empty()) return;
        met = true;
        ASSERT_FALSE(t.car(1).contacts().empty());
        const TrackContact &a = t.car(0).contacts().front(), &b = t.car(1).contacts().front();
        EXPECT_EQ(a.with, TrackContact::With::Car);
        EXPECT_EQ(b.with, TrackContact::With::Car);
        EXPECT_GT(a.impulse, 0);
        EXPECT_FLOAT_EQ(a.impulse, b.impulse);
        EXPECT_FLOAT_EQ(a.normal.z, -b.normal.z);
        EXPECT_LT(a.normal.z, -0.9f) << "the car coming up the straight is pushed back down it";
        const float za = t.car(0).currentPose().position.z, zb = t.car(1).currentPose().position.z;
        EXPECT_GT(a.point.z, za);
        EXPECT_LT(a.point.z, zb) << "between the two";
        EXPECT_EQ(t.track->contacts().size(), t.car(0).contacts().size() + t.car(1).contacts().size());
    });
    EXPECT_TRUE(met);
    // Apart again, a frame reports nothing.
    EXPECT_TRUE(t.car(0).contacts().empty());
    EXPECT_TRUE(t.track->contacts().empty());
}

// --- two cars ----------------------------------------------------------------

struct Meeting {
    const char* what;
    VehiclePose a, b;
    float speedA, speedB;
    float massA, massB;
    float steerA;
    float dt;
    bool mayPass;  // a glancing blow: they slide past each other
};

/// The least distance between points spread along two cars' centre lines,
/// each line ending half a width short of the bumpers (the footprints as
/// rounded boxes): the cars overlap where it is below their width.
float nearness(const VehicleController& a, const VehicleController& b) {
    auto axis = [](const VehicleController& car, int i) {
        const VehiclePose pose = car.currentPose();
        const float half = car.chassis.length / 2 - car.chassis.width / 2;
        const float s = -half + 2 * half * static_cast<float>(i) / 40;
        return pose.position + Vec3{std::sin(pose.yaw), 0, std::cos(pose.yaw)} * s;
    };
    float least = 1e9f;
    for (int i = 0; i <= 40; ++i)
        for (int j = 0; j <= 40; ++j) least = std::min(least, (axis(a, i) - axis(b, j)).length());
    return least;
}

TEST(RaceTrack, TwoCarsThatMeetPartWithTheirMomentumAndNeverPassThrough) {
    // clang-format off
    const std::vector<Meeting> cases = {
        {"head on", {{80, 0, -20}, 0}, {{80, 0, 20}, kPi}, 30, 20, 1300, 1600, 0, 1.0f / 60, false},
        {"head on at 300 km/h each, 20 fps", {{80, 0, -40}, 0}, {{80, 0, 40}, kPi}, 83, 83, 1300, 1300, 0, 1.0f / 20, false},
        {"rear end", {{80, 0, -30}, 0}, {{80, 0, -10}, 0}, 45, 15, 1200, 1500, 0, 1.0f / 60, false},
        {"side by side, one steering into the other", {{79, 0, -60}, 0}, {{81, 0, -60}, 0}, 30, 30, 1300, 1300, 1, 1.0f / 60, true},
        {"a glancing blow", {{79.4f, 0, -20}, 0}, {{80.6f, 0, 20}, kPi}, 30, 30, 1300, 1300, 0, 1.0f / 60, true},
    };
    // clang-format on
    for (const Meeting& c : cases) {
        SCOPED_TRACE(c.what);
        Track t(2);
        t.car(0).chassis.mass = c.massA;
        t.car(1).chassis.mass = c.massB;
        t.car(0).placeAt(c.a, c.speedA);
        t.car(1).placeAt(c.b, c.speedB);
        t.in(0).steer = c.steerA;
        const Vec3 along = c.b.position - c.a.position;
        auto momentum = [&] { return t.car(0).velocity() * c.massA + t.car(1).velocity() * c.massB; };
        auto scale = [&] {
            return t.car(0).velocity().length() * c.massA + t.car(1).velocity().length() * c.massB;
        };
        int touching = 0;
        Vec3 before = momentum();
        t.run(2, c.dt, [&] {
            const Vec3 pa = t.car(0).currentPose().position, pb = t.car(1).currentPose().position;
            ASSERT_TRUE(finite(pa) && finite(pb));
            ASSERT_TRUE(finite(t.car(0).velocity()) && finite(t.car(1).velocity()));
            if (!c.mayPass) {
                ASSERT_GT(dot(pb - pa, along), 0) << "one car passed through the other";
            }
            ASSERT_GT(nearness(t.car(0), t.car(1)), 1.8f - 0.03f) << "the footprints overlap";
            if (t.track->carContacts() > 0 && touching++ == 0) {
                const Vec3 after = momentum();
                EXPECT_LT((after - before).length(), 0.05f * scale()) << "momentum through the contact";
            }
            before = momentum();
        });
        EXPECT_GT(t.track->carContacts(), 0);
        // Whatever else happened, they are not closing on each other any more.
        const Vec3 n = normalized(t.car(1).currentPose().position - t.car(0).currentPose().position);
        EXPECT_GE(dot(t.car(1).velocity() - t.car(0).velocity(), n), -0.5f);
    }
}

TEST(RaceTrack, AnyTwoCarsOfAFieldMeetWhereverTheyStandInIt) {
    // Nine cars, so that the pairs fall in and across the groups the scan for contacts takes together.
    for (const std::pair<int, int>& pair :
         std::vector<std::pair<int, int>>{{0, 1}, {0, 8}, {3, 4}, {4, 7}, {8, 2}, {7, 8}}) {
        const int a = pair.first, b = pair.second;
        SCOPED_TRACE(testing::Message() << "cars " << a << " and " << b);
        Track t(9);
        for (int i = 0; i < 9; ++i) t.car(i).placeAt({{-80, 0, -100 + 25.0f * static_cast<float>(i)}, 0});
        t.car(a).placeAt({{80, 0, -20}, 0}, 30);
        t.car(b).placeAt({{80, 0, 20}, kPi}, 20);
        t.run(1.5, 1.0f / 60, [&] { ASSERT_GT(nearness(t.car(a), t.car(b)), 1.8f - 0.03f); });
        EXPECT_GT(t.track->carContacts(), 0);
        EXPECT_GT(t.car(b).currentPose().position.z - t.car(a).currentPose().position.z, 0)
            << "passed through";
    }
}

TEST(RaceTrack, ACarPushingAnotherMovesItSteadilyAndAWallBetweenThemWins) {
    {
        SCOPED_TRACE("on open tarmac: one car drives at a slant into the other");
        Track t(2);
        t.car(0).placeAt({{78.8f, 0, -60}, 0.05f}, 20);
        t.car(1).placeAt({{81.0f, 0, -60}, 0}, 20);
        t.in(0).throttle = t.in(1).throttle = 0.5f;
        std::vector<float> across;
        t.run(6, 1.0f / 60, [&] {
            across.push_back(t.car(1).currentPose().position.x - t.car(0).currentPose().position.x);
            ASSERT_GT(nearness(t.car(0), t.car(1)), 1.8f - 0.03f);
        });
        ASSERT_GT(t.track->carContacts(), 0);
        EXPECT_GT(t.car(1).currentPose().position.x, 81.5f) << "pushed aside";
        // Over the last second: side by side, and still.
        const std::vector<float> settled(across.end() - 60, across.end());
        const auto [lo, hi] = std::minmax_element(settled.begin(), settled.end());
        EXPECT_GT(*lo, 1.7f);
        EXPECT_LT(*hi - *lo, 0.02f) << "the gap between the cars jitters";
    }
    {
        SCOPED_TRACE("the other held against the outer wall");
        Track t(2);
        const float wall = kTrackHalfWidth + kBarrierGap;
        t.car(0).placeAt({{80 + wall - 3.5f, 0, -60}, 0.05f}, 20);
        t.car(1).placeAt({{80 + wall - 1.0f, 0, -60}, 0}, 20);
        t.in(0).throttle = t.in(1).throttle = 0.5f;
        t.run(6, 1.0f / 60, [&] {
            for (const Vec3& p : corners(t.car(1))) ASSERT_LT(outward(p) - wall, 0.02f);
            ASSERT_GT(nearness(t.car(0), t.car(1)), 1.8f - 0.05f);
        });
        EXPECT_GT(t.track->carContacts(), 0);
        EXPECT_GT(t.track->wallContacts(), 0);
    }
}

// --- stepping together -------------------------------------------------------

TEST(RaceTrack, ACarThatTouchesNothingDrivesExactlyAsOnAnOpenPlane) {
    // The second car comes alive a frame and a half-step later, in the other lane.
    auto drive = [](bool onTrack) {
        Track t(2, onTrack, 1);
        t.car(0).placeAt({{77, 0, -138}, 0}, 0);
        t.car(1).placeAt({{83, 0, -138}, 0}, 0);
        t.in(0).throttle = t.in(1).throttle = 1;
        std::vector<VehiclePose> path;
        int frame = 0;
        t.run(4, 1.0f / 60, [&] {
            // Started in the next frame: its steps fall between the first car's.
            if (++frame == 61) t.car(1).object().setActive(true);
            t.in(0).steer = frame % 120 < 60 ? 0.05f : -0.05f;
            path.push_back(t.car(0).currentPose());
        });
        EXPECT_EQ(t.track->wallContacts() + t.track->carContacts(), 0);
        return path;
    };
    const std::vector<VehiclePose> open = drive(false), raced = drive(true);
    ASSERT_EQ(open.size(), raced.size());
    for (std::size_t i = 0; i < open.size(); ++i) {
        ASSERT_EQ(open[i].position, raced[i].position) << "frame " << i;
        ASSERT_EQ(open[i].yaw, raced[i].yaw) << "frame " << i;
    }
}

TEST(RaceTrack, TheSameCrashTwiceEndsTheSame) {
    auto crash = [] {
        Track t(2);
        t.car(0).placeAt({{79, 0, -60}, 0.3f}, 35);
        t.car(1).placeAt({{83, 0, -52}, 0}, 20);
        t.in(0).throttle = t.in(1).throttle = 1;
        t.in(0).steer = 0.4f;
        t.run(4, 1.0f / 45, [] {});
        EXPECT_GT(t.track->carContacts(), 0);
        EXPECT_GT(t.track->wallContacts(), 0);
        return std::vector<VehiclePose>{t.car(0).currentPose(), t.car(1).currentPose()};
    };
    const auto first = crash(), second = crash();
    for (std::size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(first[i].position, second[i].position);
        EXPECT_EQ(first[i].yaw, second[i].yaw);
    }
}

/// Passes a scripted driver's inputs through, and at each read (inside the
/// track's steps) compares the track's packed copy of every car with the car.
class PackedProbe : public ControlSource {
    RD_COMPONENT(PackedProbe)
public:
    Ref<ScriptedSource> inner;
    Ref<RaceTrack> track;
    int reads = 0, mismatches = 0;
    std::vector<int> unsureSlots;  // of the last read

    DriverInputs read(const VehicleController& car) override {
        const RaceTrack::PackedCars* packed = track->packedCars();
        if (!packed) {
            ++mismatches;  // a read is always inside the steps
            return inner->read(car);
        }
        ++reads;
        unsureSlots.clear();
        for (int k = 0; k < packed->slots; ++k) {
            const auto i = static_cast<std::size_t>(k);
            if (k >= track->carCount()) {
                // Padding stands beyond any reach of anything.
                if (!(packed->x[i] > 1e20f) || packed->unsure[i] != 0) ++mismatches;
                continue;
            }
            if (packed->unsure[i] != 0) {
                unsureSlots.push_back(k);
                continue;
            }
            const VehicleController& other = *track->carAt(k);
            const Vec3 at = other.transform().localPosition(), v = other.velocity();
            if (packed->x[i] != at.x || packed->z[i] != at.z || packed->vx[i] != v.x ||
                packed->vz[i] != v.z || packed->length[i] != other.chassis.length ||
                packed->width[i] != other.chassis.width)
                ++mismatches;
        }
        return inner->read(car);
    }
};

TEST(RaceTrack, ThroughEveryStepAndContactThePackedCarsAreWhereTheCarsSayTheyAre) {
    // A pile-up of cars on steps of three lengths, so that their steps
    // interleave, pushed into each other and the wall in frames of two
    // lengths; and a car on the track that is not stepped.
    Track t(7);
    std::vector<Ref<PackedProbe>> probes;
    for (int i = 0; i < 7; ++i) {
        const Ref<PackedProbe> probe = t.car(i).object().addComponent<PackedProbe>();
        probe->inner = t.drivers[static_cast<std::size_t>(i)];
        probe->track = t.track;
        t.car(i).setControlSource(probe);
        probes.push_back(probe);
        t.car(i).fixedStep = std::array{0.01f, 0.007f, 0.013f}[static_cast<std::size_t>(i % 3)];
        t.car(i).placeAt(
            {{78.0f + 2.2f * static_cast<float>(i % 3), 0, -60.0f + 5.0f * static_cast<float>(i / 3)},
             0.25f * static_cast<float>(i % 2)},
            10.0f + 4.0f * static_cast<float>(i));
        t.in(i).throttle = 1;
        t.in(i).steer = i % 2 ? -0.6f : 0.6f;
    }
    // Two standing on each other: pushed apart with no speed between them.
    t.car(4).placeAt({{-80, 0, -60}, 0});
    t.car(5).placeAt({{-79.2f, 0, -59}, 0});
    t.in(4).throttle = t.in(5).throttle = 0;
    t.car(6).fixedStep = 0;
    t.car(6).placeAt({{-80, 0, 0}, 0});
    int frame = 0;
    t.run(4, 1.0f / 60, [&] {
        ASSERT_EQ(t.track->packedCars(), nullptr) << "between frames only the cars say where they are";
        if (++frame % 5 == 0) t.engine.frame(1.0f / 23);
        if (frame == 30) t.in(4).throttle = t.in(5).throttle = 1;
    });
    EXPECT_GT(t.track->carContacts(), 3);
    EXPECT_GT(t.track->wallContacts(), 3);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(testing::Message() << "car " << i);
        EXPECT_GT(probes[static_cast<std::size_t>(i)]->reads, 100);
        EXPECT_EQ(probes[static_cast<std::size_t>(i)]->mismatches, 0);
        EXPECT_EQ(probes[static_cast<std::size_t>(i)]->unsureSlots, std::vector<int>{6});
    }
    EXPECT_EQ(probes[6]->reads, 0);
}

TEST(RaceTrack, LocateFindsTheOffsetAcrossTheTrackFromAnyHint) {
    Track t(0);
    for (const Vec3 p : {Vec3{85, 0, -60}, Vec3{70, 0, 100}, Vec3{-90, 0, 0}, Vec3{0, 0, 236},
                         Vec3{50, 0, -150 - 60}, Vec3{81, 0, -150.5f}}) {
        SCOPED_TRACE(testing::Message() << p.x << "," << p.z);
        const TrackPlace far = t.track->locate(p);
        EXPECT_NEAR(far.offset, outward(p), 0.05f);
        const int n = static_cast<int>(t.track->centreLine().size());
        for (int hint : {far.segment, (far.segment + 3) % n, (far.segment + n - 2) % n})
            EXPECT_NEAR(t.track->locate(p, hint).offset, far.offset, 1e-4f);
    }
}

}  // namespace
}  // namespace rd::test
