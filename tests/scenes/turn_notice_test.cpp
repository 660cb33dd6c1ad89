// The turn-your-phone notice over a race: turned upright, the race pauses
// under it and no key or tap resumes it there; turned back, it goes on, unless
// the player had paused it before turning, or the app went to the background.
#include <gtest/gtest.h>

#include "engine/engine.h"
#include "platform/vehicle.h"
#include "racecontrols/TurnNotice.h"
#include "scenes/scenes.h"
#include "tests/support/fresh_launch.h"
#include "tests/support/race_start.h"
#include "tests/support/scene_fixture.h"

namespace rd {
namespace {

struct Race : rdtest::SceneFixture {
    Race() {
        rdtest::freshLaunch();
        registerGameScenes(engine);
        load("race");
        EXPECT_TRUE(rdtest::runToGo(*this));
        engine.keyboard().hold(Key::Up);
        seconds(1);
    }
    void turn(bool upright) {
        upright ? engine.screen().setSize(608, 1080) : engine.screen().setSize(1920, 1080);
        frames(2);
    }
    bool noticeShows() { return engine.find("TurnNotice/Screen")->activeInHierarchy(); }
    float carZ() { return engine.find("PlayerCars/Car01")->transform().position().z; }
};

TEST(TurnNotice, AnUprightScreenPausesTheRaceUnderItAndTurningBackResumesIt) {
    Race r;
    EXPECT_FALSE(r.noticeShows());
    r.turn(true);
    EXPECT_TRUE(r.noticeShows());
    ASSERT_TRUE(r.engine.time().paused());
    const double at = r.engine.time().time();
    const float z = r.carZ();
    // Neither Back nor P, nor a tap where the pause panel's Resume is, goes on under the notice.
    r.engine.keyboard().press(Key::Escape);
    r.frames(2);
    r.engine.keyboard().press(Key::P);
    r.frames(2);
    const Vec2 resume =
        r.at<WidgetRect>("Canvas/Panels/PausePanel/ResumeButton")
            ->canvas()
            ->toScreen(r.at<WidgetRect>("Canvas/Panels/PausePanel/ResumeButton")->rect().centre());
    r.engine.queuePointer({1, PointerPhase::Down, resume, false});
    r.engine.queuePointer({1, PointerPhase::Up, resume, false});
    r.seconds(1);
    EXPECT_TRUE(r.engine.time().paused());
    EXPECT_EQ(r.engine.time().time(), at);
    EXPECT_EQ(r.carZ(), z);

    r.turn(false);
    EXPECT_FALSE(r.noticeShows());
    EXPECT_FALSE(r.engine.time().paused());
    r.seconds(1);
    EXPECT_NE(r.carZ(), z) << "the race goes on";
}

TEST(TurnNotice, APauseOfThePlayersOrOfTheBackgroundOutlastsTheTurn) {
    for (const bool background : {false, true}) {
        SCOPED_TRACE(background ? "background while upright" : "paused before turning");
        Race r;
        if (!background) {
            r.engine.keyboard().press(Key::Escape);
            r.frames(2);
            ASSERT_TRUE(r.engine.time().paused());
        }
        r.turn(true);
        if (background) {
            r.engine.time().setInBackground(true);
            r.frames(2);
            r.engine.time().setInBackground(false);
            r.frames(2);
        }
        r.turn(false);
        EXPECT_FALSE(r.noticeShows());
        EXPECT_TRUE(r.engine.time().paused()) << "the player resumes";
        EXPECT_TRUE(r.engine.find("Canvas/Panels/PausePanel")->activeInHierarchy());
    }
}

}  // namespace
}  // namespace rd
