/*
 * Checks the figures shown for each car of the race line-up against the way that car drives. The
 * race scene supplies the cars; the engine, gearbox and chassis settings of each are copied onto a
 * new car in a scene of its own, which is then driven flat out. Speed and time read there are
 * compared with measuredFigures for the same index. A second test covers how those figures are
 * stored and how an index out of range is treated.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>

#include "engine/engine.h"
#include "platform/vehicle.h"
#include "scenes/carfigures.h"
#include "scenes/carmodel.h"
#include "scenes/scenes.h"
#include "tests/support/fresh_launch.h"
#include "tests/support/scene_fixture.h"

namespace rd {
namespace {

class Floored : public ControlSource {
    RD_COMPONENT(Floored)
public:
    DriverInputs read(const VehicleController&) override {
        // The inputs not set here keep their DriverInputs defaults, and the vehicle's state is
        // ignored.
        DriverInputs in;
        in.throttle = 1;
        return in;
    }
};

struct Drive {
    float zeroTo100 = 0, top = 0;
};

/// Drives a car built like `like` from rest at full throttle, frame by frame
/// at 60 frames a second, reading the speed the way a player's display does.
Drive driveLike(const VehicleController& like) {
    rdtest::SceneFixture f;
    // Empty until the load below runs the scene builder, which fills it in through the captured
    // reference.
    Ref<VehicleController> car;
    f.engine.addScene("plane", [&](Engine& e) {
        const ObjectRef o = e.createRoot("Car");
        car = o->addComponent<VehicleController>();
        car->engineSettings = like.engineSettings;
        car->gearbox = like.gearbox;
        car->chassis = like.chassis;
        car->setControlSource(o->addComponent<Floored>());
    });
    f.load("plane");
    Drive d;
    // 60 * 90 is 5400 frames, or 90 seconds of driving.
    for (int i = 0; i < 60 * 90; ++i) {
        f.frames(1);
        const float kmh = car->speedPerHour();
        // Zero means not reached yet, so only the first frame at 100 or more is recorded. A car
        // that never gets there returns 0.
        if (d.zeroTo100 == 0 && kmh >= 100) d.zeroTo100 = static_cast<float>(f.engine.time().time());
        d.top = std::max(d.top, kmh);
    }
    return d;
}

TEST(CarTable, EveryRaceCarDrivesAsTheGarageSays) {
    rdtest::SceneFixture race;
    rdtest::freshLaunch();
    registerGameScenes(race.engine);
    race.load("race");
    // Each starts beyond the limits tested at the end, so the first car replaces it.
    float quickest = 99, slowest = 0, lowestTop = 999, highestTop = 0;
    std::set<std::string> names;
    for (int k = 1; k <= 61; ++k) {
        char path[32];
        std::snprintf(path, sizeof path, "PlayerCars/Car%02d", k);
        SCOPED_TRACE(path);
        const auto car = race.at<VehicleController>(path);
        ASSERT_TRUE(car);
        const CarFigures& shown = measuredFigures(k);
        const Drive d = driveLike(*car);
        // The margin is relative: a shown 5.0 s accepts 4.75 to 5.25 s.
        EXPECT_NEAR(d.zeroTo100, shown.zeroTo100, 0.05f * shown.zeroTo100);
        EXPECT_NEAR(d.top, shown.topSpeed, 0.05f * shown.topSpeed);
        EXPECT_EQ(shown.mass, car->chassis.mass);
        EXPECT_GT(shown.powerKw, 40);
        quickest = std::min(quickest, shown.zeroTo100);
        slowest = std::max(slowest, shown.zeroTo100);
        lowestTop = std::min(lowestTop, shown.topSpeed);
        highestTop = std::max(highestTop, shown.topSpeed);
        const std::string name(race.at<CarModel>(path)->name);
        EXPECT_FALSE(name.empty());
        // The insert reports false when an earlier car already has the name.
        EXPECT_TRUE(names.insert(name).second) << name << " twice";
        std::printf("%2d %-14s %-9s %5.2f s %4.0f km/h %4.0f kW %5.0f kg\n", k, name.c_str(),
                    std::string(bodyStyleName(carSpec(k).bodyStyle)).c_str(), shown.zeroTo100, shown.topSpeed,
                    shown.powerKw, shown.mass);
    }
    // The line-up runs from a quick sports car to a slow van.
    EXPECT_LT(quickest, 4.6f);
    EXPECT_GT(quickest, 3.5f);
    EXPECT_GT(slowest, 9.0f);
    EXPECT_LT(slowest, 10.8f);
    EXPECT_LT(lowestTop, 170);
    EXPECT_GT(lowestTop, 150);
    EXPECT_GT(highestTop, 265);
    EXPECT_LT(highestTop, 290);
}

TEST(CarTable, FiguresAreMeasuredOnceAndKept) {
    const CarFigures* first = &measuredFigures(7);
    // Copied before the next call, because reading it later through the pointer would compare the
    // stored object with itself.
    const float zeroTo100 = first->zeroTo100;
    EXPECT_EQ(&measuredFigures(7), first);
    EXPECT_EQ(measuredFigures(7).zeroTo100, zeroTo100);
    EXPECT_EQ(&measuredFigures(0), &measuredFigures(1)) << "out of range is clamped";
}

}  // namespace
}  // namespace rd
