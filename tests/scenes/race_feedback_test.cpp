// What a player sees of a contact in the race: the picture shakes by how hard
// the hit was, and sparks fly where it happened and die away.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/engine.h"
#include "platform/vehicle.h"
#include "scenes/scenes.h"
#include "tests/support/fresh_launch.h"
#include "tests/support/race_start.h"
#include "tests/support/scene_fixture.h"

namespace rd {
namespace {

const std::string kCar = "PlayerCars/Car01";

struct Race : rdtest::SceneFixture {
    Race() {
        rdtest::freshLaunch();
        registerGameScenes(engine);
        load("race");
        rdtest::skipRaceStart(engine);
        engine.find("OpponentStart")->setActive(false);
        seconds(0.5);
    }
    /// Into the outer wall at 30 degrees at `speed` m/s.
    void hitTheWall(float speed) {
        const float wall = kTrackHalfWidth + kBarrierGap;
        at<VehicleController>(kCar)->placeAt({{80 + wall - 3, 0, -60}, 0.52f}, speed);
    }
};

TEST(RaceFeedback, AHarderHitShakesThePictureMoreAndTheShakeDiesAway) {
    float last = 0;
    for (const float speed : {8.0f, 16.0f, 32.0f}) {
        SCOPED_TRACE(speed);
        Race r;
        const Ref<CameraShake> shake = r.at<CameraShake>("MainCamera");
        ASSERT_TRUE(shake);
        EXPECT_EQ(shake->amplitude(), 0);
        r.hitTheWall(speed);
        float most = 0, moved = 0;
        for (int i = 0; i < 30; ++i) {
            r.frames(1);
            most = std::max(most, shake->amplitude());
            moved = std::max(moved, shake->offset().length());
        }
        EXPECT_GT(most, last * 1.3f);
        EXPECT_LE(most, shake->mostMetres);
        EXPECT_GT(moved, 0) << "the picture moves";
        last = most;
        // A car that pulls away along the wall no longer hits it: the shake is gone in a second.
        r.at<VehicleController>(kCar)->placeAt({{80, 0, -60}, 0}, 0);
        r.seconds(1.5);
        EXPECT_EQ(shake->amplitude(), 0);
        EXPECT_EQ(shake->offset().length(), 0);
    }
}

TEST(RaceFeedback, SparksFlyFromWhereTheCarMeetsTheWallAndDieAway) {
    Race r;
    const Ref<Sparks> sparks = r.at<Sparks>("Track");
    ASSERT_TRUE(sparks);
    r.hitTheWall(30);
    for (int i = 0; i < 60 && sparks->made() == 0; ++i) r.frames(1);
    r.frames(2);
    ASSERT_FALSE(sparks->sparks().empty());
    const float wall = 80 + kTrackHalfWidth + kBarrierGap;
    for (const Sparks::Spark& s : sparks->sparks()) {
        EXPECT_NEAR(s.position.x, wall, 1.5f) << "at the wall";
        EXPECT_GT(s.position.y, 0);
    }
    r.at<VehicleController>(kCar)->placeAt({{80, 0, -60}, 0}, 0);
    r.seconds(1.5);
    EXPECT_TRUE(sparks->sparks().empty());
    EXPECT_GT(sparks->made(), 10);
}

}  // namespace
}  // namespace rd
