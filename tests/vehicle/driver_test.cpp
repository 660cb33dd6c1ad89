#include "platform/driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "platform/vehicle.h"
#include "scenes/carmodel.h"
#include "scenes/scenes.h"

namespace rd {
namespace {

constexpr float kDt = 1.0f / 60;

/// The race scene's track and the cars on it, the first one the default car
/// (car 1) on the right of the grid, driven by racing drivers.
struct Circuit {
    Engine e;
    Ref<RaceTrack> track;
    std::vector<Ref<VehicleController>> cars;
    std::vector<Ref<RacingDriver>> drivers;

    struct Spot {
        float x, z;
    };

    explicit Circuit(std::vector<Spot> spots = {{83, -138}},
                     std::vector<Difficulty> levels = {Difficulty::Normal}, bool reference = false) {
        e.addScene("circuit", [&](Engine& en) {
            addRaceTrack(en);
            track = en.find("Track")->getComponent<RaceTrack>();
            for (std::size_t i = 0; i < spots.size(); ++i) {
                const ObjectRef o = en.createRoot("Car" + std::to_string(i));
                o->transform().setLocalPosition({spots[i].x, 0, spots[i].z});
                const Ref<VehicleController> car = o->addComponent<VehicleController>();
                applyCarSpec(*car, 1);
                car->track = track;
                const Ref<RacingDriver> driver = o->addComponent<RacingDriver>();
                driver->difficulty = levels[std::min(i, levels.size() - 1)];
                driver->reference = reference;
                driver->seed = static_cast<std::uint32_t>(i + 1);
                car->setControlSource(driver);
                cars.push_back(car);
                drivers.push_back(driver);
            }
        });
        e.loadScene("circuit");
        e.frame(kDt);
    }

    /// Metres round the centre line each car has come, counted on from its start.
    struct Progress {
        int segment = -1;
        float distance = 0;
    };
    std::vector<Progress> progress = std::vector<Progress>(4);

    void track_(std::size_t i) {
        const std::vector<TrackSample>& line = track->centreLine();
        Progress& p = progress[i];
        const int at = track->locate(cars[i]->currentPose().position, p.segment).segment;
        if (p.segment >= 0) {
            const float length = line.back().along + (line.front().p - line.back().p).length();
            float moved =
                line[static_cast<std::size_t>(at)].along - line[static_cast<std::size_t>(p.segment)].along;
            if (moved < -length / 2) moved += length;
            if (moved > length / 2) moved -= length;
            p.distance += moved;
        }
        p.segment = at;
    }

    /// Runs frames until car `i` has come `laps` laps round; the game times it
    /// passed each lap, or fewer when `limit` seconds ran out first.
    std::vector<float> lapTimes(std::size_t i, int laps, float limit) {
        const float length = track->centreLine().back().along;
        std::vector<float> times;
        float t = 0, lastLap = 0;
        while (static_cast<int>(times.size()) < laps && t < limit) {
            e.frame(kDt);
            t += kDt;
            for (std::size_t k = 0; k < cars.size(); ++k) track_(k);
            if (progress[i].distance >= length * static_cast<float>(times.size() + 1) + 0.0f) {
                times.push_back(t - lastLap);
                lastLap = t;
            }
        }
        return times;
    }
};

/// The mean of the flying laps: every lap after the standing start.
float flyingLap(const std::vector<float>& times) {
    if (times.size() < 2) return 1e9f;
    float sum = 0;
    for (std::size_t k = 1; k < times.size(); ++k) sum += times[k];
    return sum / static_cast<float>(times.size() - 1);
}

TEST(RacingDriver, EachDifficultyLapsInItsBandOfTheReferenceLap) {
    Circuit reference({{83, -138}}, {Difficulty::Normal}, true);
    const float best = flyingLap(reference.lapTimes(0, 3, 150));
    ASSERT_LT(best, 40) << "the reference driver laps";
    EXPECT_EQ(reference.track->wallContacts(), 0);

    struct Band {
        Difficulty difficulty;
        float slowest, fastest;  // per cent slower than the reference lap
    };
    for (const Band band :
         {Band{Difficulty::Hard, 0, 2}, Band{Difficulty::Normal, 2, 5}, Band{Difficulty::Easy, 8, 12}}) {
        Circuit c({{83, -138}}, {band.difficulty});
        const float lap = flyingLap(c.lapTimes(0, 3, 150));
        const float slower = (lap / best - 1) * 100;
        EXPECT_GT(slower, band.slowest) << difficultyName(band.difficulty) << " " << lap << " s";
        EXPECT_LE(slower, band.fastest) << difficultyName(band.difficulty) << " " << lap << " s";
        EXPECT_EQ(c.track->wallContacts(), 0) << difficultyName(band.difficulty);
        EXPECT_EQ(c.drivers[0]->reversals(), 0) << difficultyName(band.difficulty);
        EXPECT_EQ(c.e.errors().count, 0);
    }

    // The line is what makes the lap: held to the centre line the same driver is far slower.
    Circuit centre({{83, -138}}, {Difficulty::Normal}, true);
    centre.drivers[0]->edgeMargin = kTrackHalfWidth;
    EXPECT_GT(flyingLap(centre.lapTimes(0, 3, 150)), best * 1.05f);
}

TEST(RacingDriver, CatchesASlowerCarWithoutRunningIntoItAndPassesIt) {
    // The slower car ahead on the first straight, on its racing line too, but
    // with a third of the engine; the faster one starts 40 m behind it.
    Circuit c({{84, -100}, {84, -140}}, {Difficulty::Normal, Difficulty::Normal});
    c.cars[0]->engineSettings.peakTorque /= 3;
    float aheadAtStart = 0, passedAt = -1;
    for (int frame = 0; frame < 60 * 60 && passedAt < 0; ++frame) {
        c.e.frame(kDt);
        c.track_(0);
        c.track_(1);
        const float lead = c.progress[0].distance + 40 - c.progress[1].distance;
        if (frame == 0) aheadAtStart = lead;
        if (lead < -10) passedAt = static_cast<float>(frame) * kDt;
    }
    EXPECT_GT(aheadAtStart, 30);
    EXPECT_GT(passedAt, 0) << "it got by";
    EXPECT_EQ(c.track->carContacts(), 0) << "without touching it";
    EXPECT_EQ(c.track->wallContacts(), 0);
}

TEST(RacingDriver, TwoSideBySideFromTheGridLeaveEachOtherRoom) {
    // The race's grid: two of the same car and driver, three metres either side of the centre line.
    for (const Difficulty level : {Difficulty::Easy, Difficulty::Normal, Difficulty::Hard}) {
        Circuit c({{77, -138}, {83, -138}}, {level, level});
        const std::vector<float> laps = c.lapTimes(0, 2, 120);
        EXPECT_EQ(laps.size(), 2u) << difficultyName(level);
        EXPECT_EQ(c.track->carContacts(), 0) << difficultyName(level);
        EXPECT_EQ(c.track->wallContacts(), 0) << difficultyName(level);
    }
}

TEST(RacingDriver, InABunchedFieldItDecidesAsIfItAskedEveryCar) {
    // Eighteen cars three abreast, rows 7 m apart, of every difficulty and
    // some with half the engine, so that cars close up, run side by side and
    // pass; driven twice, looking through the track's packed cars and asking
    // each car, which must agree to the bit.
    auto race = [](bool packed) {
        std::vector<Circuit::Spot> spots;
        std::vector<Difficulty> levels;
        for (int i = 0; i < 18; ++i) {
            spots.push_back(
                {80.0f + 4.0f * static_cast<float>(i % 3 - 1), -60.0f - 7.0f * static_cast<float>(i / 3)});
            levels.push_back(static_cast<Difficulty>(i % 3));
        }
        Circuit c(spots, levels);
        c.track->packCars = packed;
        for (std::size_t i = 0; i < c.cars.size(); i += 4) c.cars[i]->engineSettings.peakTorque /= 2;
        c.cars[5]->fixedStep = 0.007f;
        std::vector<float> seen;
        int passing = 0;
        for (int frame = 0; frame < 60 * 12; ++frame) {
            c.e.frame(kDt);
            for (std::size_t i = 0; i < c.cars.size(); ++i) {
                const VehiclePose pose = c.cars[i]->currentPose();
                seen.insert(seen.end(),
                            {pose.position.x, pose.position.z, pose.yaw, c.drivers[i]->passOffset()});
                if (std::fabs(c.drivers[i]->passOffset()) > 0.5f) ++passing;
            }
        }
        EXPECT_GT(passing, 600) << "cars pulled out to pass or to give room";
        return seen;
    };
    const std::vector<float> packed = race(true), asked = race(false);
    ASSERT_EQ(packed.size(), asked.size());
    for (std::size_t k = 0; k < packed.size(); ++k)
        ASSERT_EQ(packed[k], asked[k]) << "frame " << k / 72 << ", car " << k % 72 / 4;
}

TEST(RacingDriver, BacksOutOfAWallItFacesAndRacesOn) {
    // On the grass against the outer wall of the first straight, nose to it.
    Circuit c({{92.4f, -60}});
    c.cars[0]->placeAt({{92.4f, 0, -60}, std::numbers::pi_v<float> / 2});
    const std::vector<float> laps = c.lapTimes(0, 2, 120);
    EXPECT_GE(c.drivers[0]->reversals(), 1);
    EXPECT_EQ(laps.size(), 2u) << "it races on";
    EXPECT_EQ(c.drivers[0]->mode(), RacingDriver::Mode::Racing);

    // Put back on the track while it backs out (as a reset does), it races on from there at once.
    Circuit again({{92.4f, -60}});
    again.cars[0]->placeAt({{92.4f, 0, -60}, std::numbers::pi_v<float> / 2});
    for (int i = 0; i < 600 && again.drivers[0]->mode() != RacingDriver::Mode::Reversing; ++i)
        again.e.frame(kDt);
    ASSERT_EQ(again.drivers[0]->mode(), RacingDriver::Mode::Reversing);
    again.cars[0]->placeAt({{80, 0, 0}, 0});
    again.e.frame(kDt);
    EXPECT_EQ(again.drivers[0]->mode(), RacingDriver::Mode::Racing);
    for (int i = 0; i < 120; ++i) again.e.frame(kDt);
    EXPECT_GT(again.cars[0]->speedPerHour(), 40);
}

TEST(RacingDriver, HeldOnItsBrakesItRevsAndWaitsThenLaunches) {
    Circuit c;
    c.cars[0]->holdOnBrakes = true;
    for (int i = 0; i < 60 * 5; ++i) c.e.frame(kDt);
    EXPECT_EQ(c.drivers[0]->mode(), RacingDriver::Mode::Holding);
    EXPECT_EQ(c.drivers[0]->reversals(), 0) << "waiting is not being stuck";
    EXPECT_LT(c.cars[0]->speedPerHour(), 1);
    EXPECT_GT(c.cars[0]->engineRPM(), c.cars[0]->engineSettings.idleRPM + 1000) << "revving";
    c.cars[0]->holdOnBrakes = false;
    for (int i = 0; i < 60 * 3; ++i) c.e.frame(kDt);
    EXPECT_EQ(c.drivers[0]->mode(), RacingDriver::Mode::Racing);
    EXPECT_GT(c.cars[0]->speedPerHour(), 60);
}

TEST(RacingLine, KeepsInsideTheUsableWidthAndUsesAllOfIt) {
    std::vector<Vec3> stadium;
    for (int i = 0; i < 40; ++i) {
        const float a = 2 * std::numbers::pi_v<float> * static_cast<float>(i) / 40;
        // A long oval: two tight ends joined by gentle sides.
        stadium.push_back({120 * std::sin(a), 0, 40 * std::cos(a)});
    }
    const std::vector<TrackSample> centre = trackCentreLine(stadium);
    const float usable = 5;
    const RacingLine line = layRacingLine(centre, usable);
    ASSERT_GT(line.points.size(), 100u);
    float left = 0, right = 0;
    for (const RacingLine::Point& p : line.points) {
        left = std::min(left, p.offset);
        right = std::max(right, p.offset);
    }
    const RacingLine onCentre = layRacingLine(centre, 0);
    EXPECT_GE(left, -usable - 1e-4f);
    EXPECT_LE(right, usable + 1e-4f);
    EXPECT_LT(left, -0.8f * usable) << "it uses the inside";
    EXPECT_GT(right, 0.8f * usable) << "and the outside";
    // Less bent overall than the centre line it was laid across.
    auto bends = [](const RacingLine& l) {
        float sum = 0;
        for (std::size_t k = 0; k < l.points.size(); ++k) {
            const RacingLine::Point& p = l.points[k];
            const RacingLine::Point& next = l.points[(k + 1) % l.points.size()];
            sum += p.curvature * p.curvature * std::hypot(next.x - p.x, next.z - p.z);
        }
        return sum;
    };
    EXPECT_LT(bends(line), 0.8f * bends(onCentre));

    // Too few points for a closed line: no line.
    EXPECT_TRUE(
        layRacingLine(std::vector<TrackSample>(centre.begin(), centre.begin() + 2), usable).points.empty());
}

TEST(RacingLine, PlansNoSpeedTheGripOrTheBrakesCannotHold) {
    std::vector<Vec3> square = {{0, 0, 0}, {0, 0, 200}, {150, 0, 200}, {150, 0, 0}};
    RacingLine line = layRacingLine(trackCentreLine(square), 5);
    ChassisSettings ch;
    const float grip = 0.9f, brakes = 0.8f, top = 70;
    planSpeeds(line, ch, grip, brakes, top);
    const int n = static_cast<int>(line.points.size());
    float slowest = top;
    for (int k = 0; k < n; ++k) {
        const RacingLine::Point& p = line.points[static_cast<std::size_t>(k)];
        const RacingLine::Point& next = line.points[static_cast<std::size_t>((k + 1) % n)];
        slowest = std::min(slowest, p.speed);
        EXPECT_LE(p.speed, top);
        EXPECT_LE(p.speed * p.speed * std::fabs(p.curvature), grip * ch.grip * 9.81f * 1.001f)
            << "point " << k;
        // From here to the next point the brakes (with the air's help) must take off what the plan asks.
        const float run = std::hypot(next.x - p.x, next.z - p.z);
        const float most = (brakes * ch.brakeForce + 0.5f * 1.2f * ch.dragArea * p.speed * p.speed +
                            ch.rollingResistance * ch.mass * 9.81f) /
                           ch.mass;
        EXPECT_LE(p.speed * p.speed - next.speed * next.speed, 2 * most * run + 0.01f) << "point " << k;
    }
    EXPECT_LT(slowest, 30) << "it slows for the corners";
}

TEST(RacingDriver, WithoutATrackLeavesTheCarCoasting) {
    Engine e;
    Ref<VehicleController> car;
    e.addScene("t", [&](Engine& en) {
        const ObjectRef o = en.createRoot("Car");
        car = o->addComponent<VehicleController>();
        car->setControlSource(o->addComponent<RacingDriver>());
    });
    e.loadScene("t");
    for (int i = 0; i < 60; ++i) e.frame(kDt);
    EXPECT_EQ(car->speedPerHour(), 0);
    EXPECT_EQ(e.errors().count, 0);
}

}  // namespace
}  // namespace rd
