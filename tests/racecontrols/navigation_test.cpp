/*
 * Runs race restarts and menu trips, with and without an advert, and follows the static counter
 * reklamSayisi that decides which pair of buttons is offered. Each start of the race scene raises
 * the counter, and an advert break sets it back to 0 before it loads a scene. Scene changes finish
 * on the next frame, so the tests check the counter right after the call and the new scene one
 * frame later. The boot scene must run first for adverts to be loaded.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ads/service.h"
#include "engine/engine.h"
#include "platform/ads.h"
#include "platform/ui.h"
#include "racecontrols/AdBreakController.h"
#include "racecontrols/LevelManager.h"
#include "tests/support/fresh_launch.h"
#include "tests/support/scene_fixture.h"

namespace rd {
namespace {

// Build list: 0 "boot" (the ads set-up), 1 "m", 2 "race" with the four buttons.
struct Nav : rdtest::SceneFixture {
    // These references are overwritten each time the race scene is built, so after a reload they
    // point at the new objects. A copy taken earlier would still refer to the old scene.
    Ref<AdBreakController> breaks;
    Ref<LevelManager> plainRestart, plainMenu;
    Ref<Button> menuAds;
    // Read while the race scene is being built, so a change takes effect at the next load and not
    // in the running scene.
    bool linkAds = true;

    Nav() {
        rdtest::freshLaunch();
        engine.addScene("boot", [](Engine& en) {
            auto ads = en.createRoot("Ads");
            auto interstitial = ads->addComponent<InterstitialAd>();
            ads->addComponent<AdsInitializer>()->interstitial = interstitial;
        });
        engine.addScene("m", [](Engine& en) {
            auto race = en.createRoot("RaceButton")->addComponent<LevelManager>();
            race->gidilecekLevel = "race";
        });
        engine.addScene("race", [this](Engine& en) {
            auto holder = en.createRoot("Navigation");
            breaks = holder->addComponent<AdBreakController>();
            if (linkAds) breaks->adloader = holder->addComponent<InterstitialAd>();
            breaks->restartBtn = holder->createChild("RestartButton");
            breaks->menuBtn = holder->createChild("MenuButton");
            breaks->restartBtnAds = holder->createChild("RestartAdsButton");
            breaks->menuBtnAds = holder->createChild("MenuAdsButton");
            plainRestart = breaks->restartBtn->addComponent<LevelManager>();
            plainRestart->gidilecekLevel = "race";
            plainMenu = breaks->menuBtn->addComponent<LevelManager>();
            plainMenu->gidilecekLevel = "m";
            menuAds = breaks->menuBtnAds->addComponent<Button>();
            // The listener keeps its own copy of the reference, so it goes on calling the
            // controller of its own scene after breaks has been overwritten.
            menuAds->onClick.addListener([b = breaks] { b->menuWithAdsMethod(); });
        });
    }
    void go(const char* scene) { load(scene); }
    // Also checks that the four buttons agree: both advert buttons share one state and both plain
    // buttons have the opposite one.
    bool advertButtonsShown() {
        const bool ads = breaks->restartBtnAds->activeSelf();
        EXPECT_EQ(breaks->menuBtnAds->activeSelf(), ads);
        EXPECT_EQ(breaks->restartBtn->activeSelf(), !ads);
        EXPECT_EQ(breaks->menuBtn->activeSelf(), !ads);
        return ads;
    }
};

TEST(AdBreakController, EverySecondStartOffersTheAdvertButtons) {
    Nav n;
    n.go("boot");
    n.frames(60);  // initialised, advert loaded
    struct Step {
        const char* how;
        int counter;
        bool adverts;
    };
    // The adverts are offered at a count of exactly 2. Taking one resets to 0 and the next start
    // makes it 1; passing it up lets the count run on to 3, 4 and 5, with no further offer.
    const std::vector<Step> steps = {
        {"first start", 1, false},        {"plain restart", 2, true},         {"advert restart", 1, false},
        {"plain menu and back", 2, true}, {"advert menu and back", 1, false}, {"plain restart", 2, true},
        {"plain restart", 3, false},      {"plain menu and back", 4, false},  {"plain restart", 5, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.how);
        const std::string how = s.how;
        if (how == "first start") {
            n.go("race");
        } else if (how == "plain restart") {
            n.plainRestart->LevelGit();
            n.frames(1);
        } else if (how == "plain menu and back") {
            n.plainMenu->LevelGit();
            n.frames(1);
            EXPECT_EQ(n.engine.activeSceneName(), "m");
            n.go("race");
        } else if (how == "advert restart") {
            n.breaks->restartWithsAdsMethods();
            // The reset is visible before the frame that loads the scene; that load then raises
            // the counter to 1.
            EXPECT_EQ(AdBreakController::reklamSayisi, 0);
            n.frames(1);
        } else {
            n.breaks->menuWithAdsMethod();
            EXPECT_EQ(AdBreakController::reklamSayisi, 0);
            n.frames(1);
            EXPECT_EQ(n.engine.activeSceneName(), "m");
            // The menu scene has no AdBreakController, so the counter moves on the return to the
            // race, not in the menu.
            n.go("race");
        }
        EXPECT_EQ(n.engine.activeSceneName(), "race");
        EXPECT_EQ(AdBreakController::reklamSayisi, s.counter);
        EXPECT_EQ(n.advertButtonsShown(), s.adverts);
    }
    // One show for the advert restart and one for the advert menu; the plain trips request none.
    EXPECT_EQ(AdService::of(n.engine).showsRequested(), 2);
    EXPECT_EQ(n.engine.errors().count, 0);
}

TEST(AdBreakController, AnAdBreakShowsThenResetsThenReloadsByBuildIndex) {
    Nav n;
    n.go("boot");
    n.frames(60);
    n.go("race");
    // The second start brings the counter to 2, so the reset to 0 below is a visible change.
    n.go("race");
    AdService& ads = AdService::of(n.engine);
    n.breaks->restartWithsAdsMethods();
    EXPECT_EQ(ads.onScreen(), "Interstitial_Android");
    EXPECT_EQ(AdBreakController::reklamSayisi, 0);
    n.frames(1);
    EXPECT_EQ(n.engine.activeSceneBuildIndex(), 2);
    EXPECT_EQ(ads.onScreen(), "Interstitial_Android") << "the advert stays over the reloaded scene";

    // Without an interstitial the break stops at its first step: no reset, no load.
    n.linkAds = false;
    n.go("race");
    // The reload after the break counted 1 and this load counts 2.
    ASSERT_EQ(AdBreakController::reklamSayisi, 2);
    // The call goes through the button's click, and the failure inside the listener shows up as
    // one engine error instead of ending the test.
    n.menuAds->click();
    EXPECT_EQ(n.engine.errors().count, 1);
    EXPECT_EQ(AdBreakController::reklamSayisi, 2);
    n.frames(1);
    EXPECT_EQ(n.engine.activeSceneName(), "race");
    EXPECT_EQ(AdBreakController::reklamSayisi, 2) << "no scene start happened";
}

TEST(AdBreakController, WithNothingLoadedTheBreakStillNavigatesAndResets) {
    Nav n;  // the boot scene never ran: the service is not even initialised
    n.go("race");
    n.go("race");
    n.breaks->menuWithAdsMethod();
    n.frames(1);
    EXPECT_EQ(n.engine.activeSceneName(), "m");
    EXPECT_EQ(AdBreakController::reklamSayisi, 0);
    AdService& ads = AdService::of(n.engine);
    // The show is still requested and counted as a failure, but navigation does not wait for an
    // advert to appear.
    EXPECT_EQ(ads.showsRequested(), 1);
    EXPECT_EQ(ads.failures(), 1);
    EXPECT_EQ(ads.onScreen(), "");
    EXPECT_EQ(n.engine.errors().count, 0) << "advertising failures are the service's log only";
}

TEST(LevelManager, GoesToItsSceneAndLeavesTheCounterAlone) {
    Nav n;
    n.go("race");
    n.plainMenu->LevelGit();
    EXPECT_EQ(n.engine.activeSceneName(), "race") << "complete by the next frame";
    n.frames(1);
    EXPECT_EQ(n.engine.activeSceneName(), "m");
    // The 1 comes from the single race start; neither LevelGit nor the menu changed it.
    EXPECT_EQ(AdBreakController::reklamSayisi, 1);
}

}  // namespace
}  // namespace rd
