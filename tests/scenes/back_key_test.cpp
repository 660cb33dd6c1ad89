// What Esc (Back) does in each of the game's scenes, and the advert on screen
// as widgets of the ad layer: the front end only reports the key and the touch.
#include <gtest/gtest.h>

#include <string>

#include "ads/service.h"
#include "engine/engine.h"
#include "platform/drawing.h"
#include "platform/ui.h"
#include "scenes/scenes.h"
#include "tests/support/fresh_launch.h"
#include "tests/support/scene_fixture.h"

namespace rd {
namespace {

struct Game : rdtest::SceneFixture {
    Game() {
        rdtest::freshLaunch();
        registerGameScenes(engine);
    }
    void press(Key k) {
        engine.keyboard().press(k);
        frames(3);
    }
    void tapAt(const std::string& path) {
        const auto r = at<WidgetRect>(path);
        ASSERT_TRUE(r) << path;
        const Vec2 c = r->canvas()->toScreen(r->rect().centre());
        engine.queuePointer({5, PointerPhase::Down, c, false});
        engine.queuePointer({5, PointerPhase::Up, c, false});
        frames(1);
    }
};

TEST(BackKey, EscGoesBackOneScreenInEveryScene) {
    // In the race Back pauses: the pause panel's buttons go on from there.
    struct Case {
        const char* scene;
        const char* after;
        bool quits, pauses;
    };
    const Case cases[] = {{"boot", "boot", true, false},
                          {"m", "boot", false, false},
                          {"race", "race", false, true},
                          {"soundlab", "m", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        Game g;
        g.load(c.scene);
        g.frames(2);
        g.press(Key::Escape);
        EXPECT_EQ(g.engine.activeSceneName(), c.after);
        EXPECT_EQ(g.engine.quitRequested(), c.quits);
        EXPECT_EQ(g.engine.time().paused(), c.pauses);
    }
}

TEST(BackKey, EscInTheRacePausesItsMenuButtonGoesThroughTheAdBreakAndTheAdvertsSkipIsAWidget) {
    Game g;
    g.load("boot");
    g.seconds(1);  // the ad network initialises and loads
    g.load("race");
    g.load("race");  // the second start offers the ad-break pair
    g.frames(2);
    ASSERT_TRUE(g.engine.find("Canvas/Navigation/MenuAdsButton")->activeSelf());
    g.press(Key::Escape);
    ASSERT_TRUE(g.engine.time().paused());
    ASSERT_TRUE(g.engine.find("Canvas/Panels/PausePanel")->activeInHierarchy());
    // The pause panel carries the race's own menu button, its ad break and all.
    g.tapAt("Canvas/Navigation/MenuAdsButton");
    g.frames(1);
    EXPECT_EQ(g.engine.activeSceneName(), "m");
    EXPECT_FALSE(g.engine.time().paused()) << "the pause was the race's";
    AdService& ads = AdService::of(g.engine);
    ASSERT_EQ(ads.onScreen(), "Interstitial_Android");
    EXPECT_TRUE(g.engine.find("AdLayer/Advert")->activeInHierarchy());

    // The advert takes every touch: the race button under it is not pressed.
    g.tapAt("Canvas/RaceButton");
    EXPECT_EQ(g.engine.activeSceneName(), "m");
    EXPECT_EQ(ads.onScreen(), "Interstitial_Android");
    g.tapAt("AdLayer/Advert/SkipButton");
    EXPECT_EQ(ads.onScreen(), "");
    g.frames(1);
    EXPECT_FALSE(g.engine.find("AdLayer/Advert")->activeInHierarchy());
    g.tapAt("Canvas/RaceButton");
    g.frames(1);
    EXPECT_EQ(g.engine.activeSceneName(), "race");
}

TEST(AdLayer, AnAdvertOverAPausedClockCoversItAndSkipsAllTheSame) {
    Game g;
    g.load("boot");
    g.seconds(1);  // the ad network initialises and loads
    g.engine.time().setPaused(true);
    g.frames(1);
    AdService& ads = AdService::of(g.engine);
    ads.show("Interstitial_Android", [] {});
    g.frames(1);
    ASSERT_EQ(ads.onScreen(), "Interstitial_Android");
    EXPECT_TRUE(g.engine.find("AdLayer/Advert")->activeInHierarchy()) << "its widgets take the touches";
    const AdvertView* view = g.engine.drawables().adverts.first();
    ASSERT_TRUE(view);
    EXPECT_EQ(view->placement, "Interstitial_Android") << "what is drawn follows while paused";
    EXPECT_DOUBLE_EQ(view->shownAt, ads.onScreenSince());
    EXPECT_EQ(view->seconds, 3.0);
    g.tapAt("AdLayer/Advert/SkipButton");
    EXPECT_EQ(ads.onScreen(), "");
    g.frames(1);
    EXPECT_EQ(view->placement, "");
    EXPECT_FALSE(g.engine.find("AdLayer/Advert")->activeInHierarchy());
}

TEST(BackKey, MMutesTheMusicWhereTheSceneHasAMuteButton) {
    Game g;
    g.load("m");
    g.frames(2);
    const auto image = g.at<Image>("Canvas/MusicControls/MuteButton");
    ASSERT_TRUE(image);
    const Color before = image->color;
    g.press(Key::M);
    EXPECT_NE(image->color.r, before.r);
}

}  // namespace
}  // namespace rd
