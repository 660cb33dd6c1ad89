/*
 * Checks the two sources that can steer a car: the player's keys and on-screen buttons, and a
 * driver that follows waypoints. The input tests call read() themselves, and as each call moves
 * the steering ramp on by one step, the number and order of calls matter. The track test runs
 * whole frames instead and lets the car ask its driver, measuring after each frame how far the car
 * has strayed from the line through the waypoints.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/engine.h"
#include "platform/vehicle.h"
#include "racecontrols/CustomButton.h"
#include "scenes/scenes.h"

namespace rd {
namespace {

TEST(PlayerInput, ReadsHeldKeysAndTheOnScreenButtons) {
    rd::Engine e;
    Ref<PlayerInput> input;
    Ref<VehicleController> car;
    Ref<CustomButton> gas, brake, left, right, handbrake, boost;
    e.addScene("t", [&](Engine& en) {
        const ObjectRef pad = en.createRoot("Pad");
        gas = pad->createChild("Gas")->addComponent<CustomButton>();
        brake = pad->createChild("Brake")->addComponent<CustomButton>();
        left = pad->createChild("Left")->addComponent<CustomButton>();
        right = pad->createChild("Right")->addComponent<CustomButton>();
        handbrake = pad->createChild("Handbrake")->addComponent<CustomButton>();
        boost = pad->createChild("Boost")->addComponent<CustomButton>();
        const ObjectRef o = en.createRoot("Car");
        car = o->addComponent<VehicleController>();
        // Not set as the car's control source, so the ramp is advanced by the test's own reads and
        // not by the car's.
        input = o->addComponent<PlayerInput>();
        input->gasButton = gas;
        input->brakeButton = brake;
        input->leftButton = left;
        input->rightButton = right;
        input->handbrakeButton = handbrake;
        input->boostButton = boost;
    });
    e.loadScene("t");
    e.frame(0.01f);

    struct Case {
        const char* name;
        Key key;
        Ref<CustomButton>* button;
        // In the order throttle, brake, steer, hand brake, boost. For steer only the sign counts,
        // since one read moves it just part of the way to 1 or -1.
        DriverInputs expected;
    } cases[] = {
        {"gas", Key::Up, &gas, {1, 0, 0, false, false}},
        {"brake", Key::Down, &brake, {0, 1, 0, false, false}},
        {"left", Key::Left, &left, {0, 0, -1, false, false}},
        {"right", Key::Right, &right, {0, 0, 1, false, false}},
        {"hand brake", Key::Space, &handbrake, {0, 0, 0, true, false}},
        {"boost", Key::Shift, &boost, {0, 0, 0, false, true}},
    };
    auto expectRead = [&](const DriverInputs& want) {
        const DriverInputs got = input->read(*car);
        EXPECT_EQ(got.throttle, want.throttle);
        EXPECT_EQ(got.brake, want.brake);
        // Steering ramps (below): a read moves it towards the side held.
        EXPECT_EQ(got.steer > 0, want.steer > 0);
        EXPECT_EQ(got.steer < 0, want.steer < 0);
        EXPECT_EQ(got.handBrake, want.handBrake);
        EXPECT_EQ(got.boost, want.boost);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectRead({});
        e.keyboard().hold(c.key);
        expectRead(c.expected);
        e.keyboard().release(c.key);
        // A single read has to bring the steering from its first step back to exactly 0, as
        // neither sign is accepted here. That works because it ramps out at least as far per read
        // as it ramped in; more reads with the key held could leave it off centre.
        expectRead({});
        CustomButton& b = **c.button;
        // Boost follows the pointer over the button; the others a pointer held down.
        if (c.key == Key::Shift) b.onPointerEnter();
        else b.onPointerDown();
        expectRead(c.expected);
        if (c.key == Key::Shift) b.onPointerExit();
        else b.onPointerUp();
        expectRead({});
    }
    e.keyboard().hold(Key::Left);
    e.keyboard().hold(Key::Right);
    expectRead({});  // both ways at once cancel out
}

TEST(PlayerInput, SteeringRampsInAndOutAndMoreSlowlyAtSpeed) {
    rd::Engine e;
    Ref<PlayerInput> input;
    Ref<VehicleController> car;
    Ref<CustomButton> right;
    e.addScene("t", [&](Engine& en) {
        const ObjectRef o = en.createRoot("Car");
        car = o->addComponent<VehicleController>();
        input = o->addComponent<PlayerInput>();
        right = en.createRoot("Right")->addComponent<CustomButton>();
        input->rightButton = right;
    });
    e.loadScene("t");
    e.frame(0.01f);
    e.keyboard().hold(Key::Right);
    // Reads (physics steps) until the steering reaches `to`, at most 500.
    auto readsTo = [&](float to) {
        for (int n = 1; n <= 500; ++n) {
            const float s = input->read(*car).steer;
            // An exact comparison, which relies on the ramp stopping on its target. This holds for
            // 0 as well: on the way from one lock to the other a read must give exactly 0, not
            // step over it.
            if (s == to) return n;
        }
        // Stands for not reached, and lies above the upper bounds set on the counts at rest.
        return 501;
    };
    const int inAtRest = readsTo(1);
    // Neither a jump nor a crawl: a quarter of a second or so at 0.01 s a step.
    EXPECT_GT(inAtRest, 10);
    EXPECT_LT(inAtRest, 40);
    e.keyboard().release(Key::Right);
    e.keyboard().hold(Key::Left);
    const int outAtRest = readsTo(0);
    EXPECT_GT(outAtRest, 5);
    EXPECT_LT(outAtRest, inAtRest) << "back to the centre faster than it turned in";
    EXPECT_GT(readsTo(-1), 10) << "through the centre to the other lock, ramping again";
    e.keyboard().release(Key::Left);
    EXPECT_LT(input->read(*car).steer, 0) << "let go, it ramps back rather than snapping";
    readsTo(0);
    EXPECT_EQ(input->read(*car).steer, 0);

    // A finger held on the button ramps the same way; at speed it turns in more slowly.
    right->onPointerDown();
    // Equal counts need equal starts, which is why the steering was first brought back to exactly
    // 0.
    EXPECT_EQ(readsTo(1), inAtRest);
    right->onPointerUp();
    readsTo(0);
    // Sets the speed to 40 m/s, or 144 km/h. No frame follows, so the car isn't slowed down while
    // the reads are counted.
    car->placeAt({}, 40);
    right->onPointerDown();
    EXPECT_GT(readsTo(1), 2 * inAtRest);
    EXPECT_EQ(e.errors().count, 0);
}

/// Distance from a point to the closed polyline through the waypoints, in the plane.
float offTrack(const SceneObject& waypoints, Vec3 p) {
    // Stays this large if there are no waypoints, so an empty track can't pass for a car on the
    // line.
    float best = 1e9f;
    const int n = waypoints.childCount();
    for (int i = 0; i < n; ++i) {
        const Vec3 a = waypoints.child(i)->worldPosition(), b = waypoints.child((i + 1) % n)->worldPosition();
        const float dx = b.x - a.x, dz = b.z - a.z;
        // The share of the way from a to b at which p is nearest, held to the segment's ends. For
        // a at (0, 0), b at (10, 0) and p at (14, 3) it is 1.4, cut to 1, and the distance is
        // hypot(4, 3) = 5. Neighbouring waypoints must lie apart, or the divisor is zero.
        const float t = std::clamp(((p.x - a.x) * dx + (p.z - a.z) * dz) / (dx * dx + dz * dz), 0.0f, 1.0f);
        best = std::min(best, std::hypot(p.x - (a.x + t * dx), p.z - (a.z + t * dz)));
    }
    return best;
}

TEST(TrackDriver, LapsTheClosedTrackWithoutLeavingIt) {
    rd::Engine e;
    Ref<TrackDriver> driver;
    Ref<VehicleController> car;
    e.addScene("t", [&](Engine& en) {
        addRaceTrack(en);
        const ObjectRef o = en.createRoot("Opponent");
        o->transform().setLocalPosition({83, 0, -145});
        car = o->addComponent<VehicleController>();
        driver = o->addComponent<TrackDriver>();
        // Found by path, so the track has to be added to the scene before this line runs.
        driver->waypoints = en.find("Track/Waypoints");
        car->setControlSource(driver);
    });
    e.loadScene("t");
    e.frame(1.0f / 60);
    const ObjectRef waypoints = e.find("Track/Waypoints");
    // Stops the test here if the track is missing its waypoints, before the distances are measured
    // against them.
    ASSERT_GE(waypoints->childCount(), 20);
    EXPECT_EQ(driver->currentWaypoint(), 1) << "the nearest waypoint lies behind: the one after it";

    float worst = 0, fastest = 0;
    // Eighty seconds of game time, so the two laps asked for below leave 40 s for each, standing
    // start included.
    for (int i = 0; i < 60 * 80; ++i) {
        e.frame(1.0f / 60);
        // Keeps the worst moment of the whole run, so a single excursion fails the test even if
        // the car finds its way back.
        worst = std::max(worst, offTrack(*waypoints, car->object().worldPosition()));
        fastest = std::max(fastest, car->speedPerHour());
    }
    EXPECT_GE(driver->laps(), 2);
    EXPECT_LT(worst, 8) << "metres off the centre line";
    EXPECT_GT(fastest, 150);
    EXPECT_EQ(e.errors().count, 0);
}

}  // namespace
}  // namespace rd
