/*
 * Drives one car through whole engine frames and checks what its gearbox, engine, brakes, steering
 * and reported poses do. A test builds its own world, usually through Drive, sets pedals or
 * settings, advances frames and then reads the car back. Pedal values stay as set from frame to
 * frame, so a test changes them only where a driver would. Durations given to run are game time,
 * not wall time. The gear index is 0 for reverse, 1 for neutral and 2 for the first forward gear.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/engine.h"
#include "platform/vehicle.h"
#include "tests/carsound/rig_fixture.h"

namespace rd::test {
namespace {

/// One car on an empty plane, driven by the test.
struct Drive {
    // Declared first and so destroyed last: the two handles below are released while the engine
    // still exists.
    rd::Engine engine;
    Ref<VehicleController> car;
    Ref<ScriptedSource> driver;

    Drive() {
        // The builder keeps a pointer to this Drive and fills in its handles when the scene loads,
        // so a Drive must stay where it was constructed.
        engine.addScene("plane", [this](Engine& e) {
            const ObjectRef o = e.createRoot("Car");
            car = o->addComponent<VehicleController>();
            driver = o->addComponent<ScriptedSource>();
            car->setControlSource(driver);
        });
        engine.loadScene("plane");
        engine.frame(1.0f / 60);
    }
    // Refers into the driver component, so it must not be used once a test has destroyed the
    // driver.
    DriverInputs& in() { return driver->inputs; }
    template <class F>
    void run(double seconds, F&& eachFrame) {
        // The end is checked before each frame, so a run takes whole frames and may overshoot by
        // part of one: run(0.01) is one frame of 1/60 s. At half time scale the same run needs
        // twice the frames, and with the clock stopped it would not end.
        const double end = engine.time().time() + seconds;
        while (engine.time().time() < end) {
            engine.frame(1.0f / 60);
            eachFrame();
        }
    }
    void run(double seconds) {
        run(seconds, [] {});
    }
    float speed() const { return car->speedPerHour(); }
    Vec3 position() const { return car->object().worldPosition(); }
};

TEST(VehicleController, FullThrottleShiftsUpThroughTheGearsAndLiftOffDropsTheLoad) {
    Drive d;
    const float idle = d.car->engineSettings.idleRPM, max = d.car->engineSettings.maxRPM;
    // Reverse and neutral take indices 0 and 1, so five forward ratios put top gear at 6. Getting
    // there from neutral is five changes, the one into first included.
    const int top = static_cast<int>(d.car->gearbox.forwardRatios.size()) + 1;
    EXPECT_EQ(d.car->currentGearIndex(), 1) << "neutral at rest";
    d.in().throttle = 1;
    int gear = d.car->currentGearIndex();
    int shifts = 0;
    // An ASSERT in the callback leaves only the callback, not the test: after a failure the run
    // goes on and later frames may report again.
    d.run(40, [&] {
        ASSERT_GE(d.car->engineRPM(), idle);
        ASSERT_LE(d.car->engineRPM(), max);
        ASSERT_EQ(d.car->engineLoad(), 1) << "a shift does not cut the load";
        const int now = d.car->currentGearIndex();
        if (now != gear) {
            ASSERT_EQ(now, gear + 1) << "one gear at a time, upwards";
            ++shifts;
            gear = now;
        }
    });
    EXPECT_EQ(gear, top);
    EXPECT_EQ(shifts, top - 1);
    EXPECT_GT(d.speed(), 180);
    EXPECT_LT(d.speed(), 320);

    d.in().throttle = 0;
    d.run(0.05);
    EXPECT_EQ(d.car->engineLoad(), 0);
    // Read once the load is already zero, so the loss below is measured on the closed throttle
    // alone.
    const float before = d.speed();
    d.run(10, [&] { ASSERT_GE(d.car->engineRPM(), idle); });
    EXPECT_LT(d.speed(), before - 30) << "engine braking, drag and rolling resistance";

    // Braking changes down through the box until the car stands at idle.
    d.in().brake = 1;
    int lowest = gear;
    // Stops in the frame the car stands: a brake still held at rest would select reverse, and
    // lowest would end at 0 instead of 2. The count caps the wait at about 15 s.
    for (int i = 0; i < 60 * 15 && d.speed() > 0; ++i) {
        d.run(1.0 / 60);
        lowest = std::min(lowest, d.car->currentGearIndex());
    }
    EXPECT_EQ(d.speed(), 0);
    EXPECT_EQ(lowest, 2);
    // Released before the idle check, because a pedal held at rest would drive the car backwards
    // and raise the revs.
    d.in().brake = 0;
    d.run(1);
    EXPECT_NEAR(d.car->engineRPM(), idle, 1);
}

TEST(VehicleController, AnEngineThatHasNotRunReadsIdle) {
    rd::Engine e;
    Ref<VehicleController> car;
    e.addScene("t", [&](Engine& en) {
        const ObjectRef o = en.createRoot("Car");
        car = o->addComponent<VehicleController>();
        car->engineSettings.idleRPM = 950;
        // Switched off before its first frame, the car is not started, yet its engine speed must
        // already read as the 950 set here.
        o->setActive(false);
    });
    e.loadScene("t");
    e.frame(1.0f / 60);
    ASSERT_FALSE(car->hasStarted());
    EXPECT_EQ(car->engineRPM(), 950);
    car->object().setActive(true);
    e.frame(1.0f / 60);
    EXPECT_EQ(car->engineRPM(), 950);
}

TEST(VehicleController, PullingAwayIsNoShiftButAChangeOnTheMoveIs) {
    Drive d;
    d.in().throttle = 1;
    d.run(0.05);
    EXPECT_EQ(d.car->gearChangeTimer(), 0) << "from rest the first gear is in at once";
    EXPECT_EQ(d.car->currentGearIndex(), 2);
    EXPECT_GT(d.car->engineRPM(), d.car->engineSettings.idleRPM + 500)
        << "the engine answers the throttle at once";

    // 0.01 s is shorter than a frame, so each pass runs exactly one and the loop ends in the first
    // frame that shows a change under way.
    for (int i = 0; i < 600 && d.car->gearChangeTimer() == 0; ++i) d.run(0.01);
    ASSERT_GT(d.car->gearChangeTimer(), 0) << "no upshift within 6 s";
    EXPECT_LE(d.car->gearChangeTimer(), d.car->gearbox.shiftTime);
    EXPECT_EQ(d.car->currentGearIndex(), 2) << "the new gear is in once the change is over";
    // Has to outlast shiftTime yet end before the next upshift, or the index would not be 3.
    d.run(0.31);
    EXPECT_EQ(d.car->gearChangeTimer(), 0);
    EXPECT_EQ(d.car->currentGearIndex(), 3);
}

TEST(VehicleController, ReverseTopsOutNearFortyKmhBelowTheLimiter) {
    Drive d;
    d.in().brake = 1;
    d.run(15);
    EXPECT_EQ(d.car->currentGearIndex(), 0);
    EXPECT_GT(d.speed(), 30);
    EXPECT_LE(d.speed(), 41);
    // Staying under 98 % of the maximum shows that the rev limiter is not what sets the top speed
    // in reverse.
    EXPECT_LT(d.car->engineRPM(), 0.98f * d.car->engineSettings.maxRPM) << "not held on the limiter";
}

TEST(VehicleController, BrakeAtRestReversesAndThrottleComesBack) {
    Drive d;
    d.in().brake = 1;
    d.run(2);
    EXPECT_EQ(d.car->currentGearIndex(), 0);
    EXPECT_GT(d.car->engineLoad(), 0) << "in reverse the brake pedal drives";
    EXPECT_LT(d.position().z, -2);
    EXPECT_GT(d.speed(), 5) << "the speed per hour has no sign";

    // The throttle first brakes the reversing car, then drives it forward.
    d.in().brake = 0;
    d.in().throttle = 1;
    const float reversedTo = d.position().z;
    // Has to cover stopping the backward roll, which first takes z below reversedTo, and then
    // pulling away for 10 m.
    d.run(6);
    EXPECT_GE(d.car->currentGearIndex(), 2);
    EXPECT_GT(d.position().z, reversedTo + 10);
}

TEST(VehicleController, RevLimiterHoldsTheEngineAtItsMaximum) {
    Drive d;
    d.car->gearbox.upshiftAt = 2;  // never changes up
    d.in().throttle = 1;
    float highest = 0;
    d.run(20, [&] { highest = std::max(highest, d.car->engineRPM()); });
    EXPECT_FLOAT_EQ(highest, d.car->engineSettings.maxRPM);
    // Top of first gear: the wheels at the maximum RPM.
    const float wheelSpeed = d.car->engineSettings.maxRPM /
                             (d.car->gearbox.forwardRatios[0] * d.car->gearbox.finalDrive) * 2 * 3.14159265f /
                             60 * d.car->chassis.wheelRadius * 3.6f;
    // Engine RPM over the overall ratio gives wheel RPM, then rad/s, m/s and km/h. For example
    // 7000 RPM through 14:1 is 500 RPM or 52.4 rad/s, and on a 0.3 m wheel 15.7 m/s, about 57
    // km/h.
    EXPECT_NEAR(d.speed(), wheelSpeed, 3);
}

TEST(VehicleController, PhysicsFollowsGameTimeAndTheSpeedUnit) {
    Drive normal, slow, choppy;
    normal.in().throttle = slow.in().throttle = choppy.in().throttle = 1;
    slow.engine.time().setTimeScale(0.5f);
    normal.run(3);
    // 360 frames of 1/60 s at half scale make 3 s of game time, as normal has had; the 12 frames
    // of 0.25 s below make 3 s again.
    for (int i = 0; i < 360; ++i) slow.engine.frame(1.0f / 60);
    EXPECT_NEAR(slow.speed(), normal.speed(), 1e-3);
    EXPECT_NEAR(slow.position().z, normal.position().z, 1e-3);
    // Long frames (a runner at 4 frames a second) integrate all of their game time.
    for (int i = 0; i < 12; ++i) choppy.engine.frame(0.25f);
    EXPECT_NEAR(choppy.speed(), normal.speed(), 1e-3);
    EXPECT_NEAR(choppy.position().z, normal.position().z, 1e-3);

    const float kmh = normal.speed();
    normal.engine.service<VehicleSettings>().speedUnit = VehicleSettings::SpeedUnit::MilesPerHour;
    // No frame has run since kmh was read, so only the unit differs: 90 km/h is 25 m/s, or 55.9
    // mph.
    EXPECT_NEAR(normal.speed(), kmh / 3.6f * 2.236936f, 1e-3);
}

TEST(VehicleController, SteersAlongAnArc) {
    Drive d;
    d.in().throttle = 1;
    d.run(2);
    d.in().throttle = 0.3f;
    d.in().steer = 1;
    d.run(2);
    EXPECT_GT(d.car->object().worldYaw(), 0.5f) << "steering right turns clockwise from above";
    EXPECT_GT(d.position().x, 1);
    d.in().steer = -1;
    // Twice as long as the right turn, since the car must first undo that yaw before it can pass
    // zero to the left.
    d.run(4);
    EXPECT_LT(d.car->object().worldYaw(), 0);
}

TEST(VehicleController, WithoutADriverTheCarRolls) {
    Drive d;
    d.in().throttle = 1;
    d.run(3);
    // The car is left with a control source that no longer exists. It has to carry on as if no
    // pedal were pressed, with no error counted.
    destroy(*d.driver);
    const float before = d.speed();
    d.run(1);
    EXPECT_EQ(d.car->engineLoad(), 0);
    EXPECT_LT(d.speed(), before);
    EXPECT_GT(d.speed(), 0);
    EXPECT_EQ(d.engine.errors().count, 0);
}

TEST(VehicleController, TheDrawnPoseMovesEvenlyBetweenUnevenPhysicsSteps) {
    Drive d;
    d.in().throttle = 1;
    d.run(3);
    d.in().throttle = 0;  // coasting: nearly a constant speed
    Vec3 lastRaw = d.position(), lastDrawn = d.car->interpolatedPose().position;
    float prevRaw = 0, prevDrawn = 0, rawJump = 0,
          drawnJump = 0;  // the largest change from one frame to the next
    for (int i = 0; i < 60; ++i) {
        d.engine.frame(1.0f / 60);
        const float f = d.car->interpolationFraction();
        ASSERT_GE(f, 0);
        ASSERT_LT(f, 1);
        const VehiclePose drawn = d.car->interpolatedPose(), before = d.car->previousPose(),
                          after = d.car->currentPose();
        // On the segment between the last two steps.
        EXPECT_NEAR((drawn.position - before.position).length() + (after.position - drawn.position).length(),
                    (after.position - before.position).length(), 1e-3);
        const float raw = (d.position() - lastRaw).length(), moved = (drawn.position - lastDrawn).length();
        // The first frame has no earlier movement to compare with, and dividing by the initial
        // zero would spoil both maxima.
        if (i > 0) {
            // Two steps after one give |2/1 - 1| = 1, and one after two gives 0.5, so either
            // change of pace clears the 0.4 asked for below.
            rawJump = std::max(rawJump, std::fabs(raw / prevRaw - 1));
            drawnJump = std::max(drawnJump, std::fabs(moved / prevDrawn - 1));
        }
        prevRaw = raw;
        prevDrawn = moved;
        lastRaw = d.position();
        lastDrawn = drawn.position;
    }
    EXPECT_GT(rawJump, 0.4f) << "the physics moves 1 or 2 steps a frame";
    EXPECT_LT(drawnJump, 0.01f) << "the drawn car does not judder";
}

TEST(VehicleController, HeldOnTheBrakesTheThrottleRevsTheEngineAndLettingGoLaunches) {
    Drive d;
    d.car->holdOnBrakes = true;
    const Vec3 start = d.position();
    const float idle = d.car->engineSettings.idleRPM, max = d.car->engineSettings.maxRPM;
    d.in().throttle = 1;
    float highest = 0;
    d.run(2, [&] { highest = std::max(highest, d.car->engineRPM()); });
    EXPECT_EQ(d.speed(), 0);
    EXPECT_EQ(d.position().z, start.z) << "the brakes hold the car";
    EXPECT_EQ(d.car->engineLoad(), 1) << "the engine sound hears the throttle";
    EXPECT_GT(highest, 0.95f * max) << "declutched, the engine revs to its limiter";
    EXPECT_EQ(d.car->currentGearIndex(), 1) << "the box waits in neutral";
    d.in().throttle = 0;
    d.run(1.5);
    EXPECT_LT(d.car->engineRPM(), idle + 200) << "off the throttle it falls back to idle";

    // A brake pedal at the line does not put the box in reverse.
    d.in().brake = 1;
    d.run(0.5);
    EXPECT_EQ(d.car->currentGearIndex(), 1);
    d.in().brake = 0;

    d.in().throttle = 1;
    // Brings the revs up again while the car is still held, so that letting go is a launch and not
    // a start from idle.
    d.run(0.5);
    d.car->holdOnBrakes = false;
    d.run(2);
    EXPECT_GE(d.car->currentGearIndex(), 2);
    EXPECT_GT(d.speed(), 30) << "let go, the car pulls away at once";
    EXPECT_GT(d.position().z, start.z + 5);
}

}  // namespace
}  // namespace rd::test
