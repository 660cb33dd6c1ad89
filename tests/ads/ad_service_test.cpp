/*
 * Tests the advert service together with the scene components that start it and show adverts. A
 * test loads a scene, moves the engine's clock and reads the service's counters, log and placement
 * state. A simulated network answers after set delays, and its fail flags are set before the call
 * they should spoil. The service is reached through the engine and not through a scene, so
 * adverts, reloads and retries carry on across scene loads.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ads/service.h"
#include "engine/engine.h"
#include "platform/ads.h"
#include "tests/support/scene_fixture.h"

namespace rd {
namespace {

// "boot" holds the initialiser and its interstitial; "other" one more interstitial.
struct Ads : rdtest::SceneFixture {
    Ref<InterstitialAd> bootAd, otherAd;
    Ref<AdsInitializer> init;
    // Read when the scene is built and not when it is registered, so a test can clear it after
    // constructing the fixture and before boot().
    bool link = true;
    DevicePlatform platform = DevicePlatform::Android;

    Ads() {
        engine.addScene("boot", [this](Engine& en) {
            auto o = en.createRoot("Ads");
            bootAd = o->addComponent<InterstitialAd>();
            init = o->addComponent<AdsInitializer>();
            init->androidGameId = "a-1";
            init->iosGameId = "i-1";
            if (link) init->interstitial = bootAd;
        });
        engine.addScene(
            "other", [this](Engine& en) { otherAd = en.createRoot("Ads")->addComponent<InterstitialAd>(); });
        engine.addScene("plain", [](Engine& en) { en.createRoot("Title"); });
    }
    AdService& service() { return AdService::of(engine); }
    // Dereferences without a check, so it may be used only while the simulated provider is in
    // place; the test that plugs in its own provider does not call it.
    SimulatedAdProvider& network() { return *service().simulated(); }
    void boot() {
        // The platform must be set before the scene starts, because the game id and the placement
        // name are chosen by it.
        service().platform = platform;
        load("boot");
    }
};

// The load takes 0.5 s, so the advert is missing at 0.45 s and there at 0.55 s. Counted on the
// scaled clock, 0.55 s would come to only 0.165 s and the advert would still be missing.
TEST(Ads, InitialisationLoadsTheFirstAdvertOnTheUnscaledClock) {
    Ads a;
    a.engine.time().setTimeScale(0.3f);  // slow motion must not slow the network
    a.boot();
    EXPECT_TRUE(a.service().initialised());
    EXPECT_TRUE(a.service().testMode());
    EXPECT_FALSE(a.service().ready("Interstitial_Android"));
    a.seconds(0.45);
    EXPECT_FALSE(a.service().ready("Interstitial_Android"));
    a.seconds(0.1);
    EXPECT_TRUE(a.service().ready("Interstitial_Android"));
    EXPECT_EQ(a.service().loadsCompleted(), 1);
    EXPECT_EQ(a.service().failures(), 0);
}

TEST(Ads, TheAdvertOutlivesTheSceneAndTheNextOneLoadsWhenItEnds) {
    Ads a;
    a.boot();
    a.seconds(1);
    a.bootAd->ShowAd();
    a.engine.loadScene("other");
    a.seconds(1);
    EXPECT_EQ(a.service().onScreen(), "Interstitial_Android");
    a.otherAd->ShowAd();  // dropped: one is on screen already
    EXPECT_EQ(a.service().showsDropped(), 1);
    // The advert has now run for 3.1 s and is over. Its reload needs another 0.5 s, so the
    // placement is not ready yet, but it is after 0.6 s more.
    a.seconds(2.1);
    EXPECT_EQ(a.service().onScreen(), "");
    EXPECT_EQ(a.service().showsCompleted(), 1);
    EXPECT_FALSE(a.service().ready("Interstitial_Android"));
    a.seconds(0.6);
    EXPECT_TRUE(a.service().ready("Interstitial_Android")) << "loaded after the first one ended";

    a.otherAd->ShowAd();
    a.seconds(0.5);
    a.service().skip();
    EXPECT_EQ(a.service().onScreen(), "");
    EXPECT_EQ(a.service().showsCompleted(), 2);
    a.seconds(0.6);
    EXPECT_TRUE(a.service().ready("Interstitial_Android")) << "a skipped advert loads the next too";
    // The dropped call counts as a request too: one from bootAd and two from otherAd make 3. A
    // skipped advert counts as completed.
    EXPECT_EQ(a.service().showsRequested(), 3);
    EXPECT_EQ(a.service().failures(), 0);
    EXPECT_EQ(a.engine.errors().count, 0);
}

TEST(Ads, AnAdvertEndsAndTheNextLoadsInASceneWithoutAdvertBehaviours) {
    Ads a;
    a.boot();
    a.seconds(1);
    a.bootAd->ShowAd();
    a.engine.loadScene("plain");
    // No component in this scene touches the service, so the engine's frames alone must end the
    // show and start the reload. That makes two loads: one after initialisation and one after the
    // show.
    a.seconds(3.1);
    // Read without asking the service for its news first.
    EXPECT_EQ(a.service().onScreen(), "");
    EXPECT_EQ(a.service().showsCompleted(), 1);
    a.seconds(0.6);
    EXPECT_EQ(a.service().loadsCompleted(), 2);
    EXPECT_EQ(a.service().readyPlacements(), std::vector<std::string>{"Interstitial_Android"});
}

TEST(Ads, FailuresAreLoggedAndTheLoadIsRetriedUntilTheNetworkRecovers) {
    struct Case {
        const char* what;
        bool failInit, failLoad, failShow;
        const char* logged;
        long loadsAfterRecovery;  // completed loads once the network works again
    };
    const Case cases[] = {
        // A failed initialisation is only logged: nothing can load without one.
        {"initialisation", true, false, false, "initialisation failed: simulated initialisation failure", 0},
        {"loading", false, true, false, "load of Interstitial_Android failed: simulated load failure", 1},
        // The failed show used up the first advert; the retry brings the next.
        {"showing", false, false, true, "show of Interstitial_Android failed: simulated show failure", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Ads a;
        a.network().failInit = c.failInit;
        a.network().failLoad = c.failLoad;
        a.network().failShow = c.failShow;
        a.boot();
        a.seconds(1);
        a.bootAd->ShowAd();
        a.seconds(5);
        AdService& s = a.service();
        ASSERT_FALSE(s.log().empty());
        // Only the oldest entry is compared, since others may follow it: when loading fails at 0.5
        // s, the show at 1 s finds no advert and fails as well.
        EXPECT_EQ(s.log().front(), c.logged);
        EXPECT_EQ(s.showsCompleted(), 0);
        EXPECT_EQ(s.onScreen(), "");
        EXPECT_EQ(a.engine.errors().count, 0);

        // failInit is left as it is, so that case stays at 0 loads. After a failed show the count
        // is 2: the load before it and the one that replaces the used advert.
        a.network().failLoad = false;
        a.network().failShow = false;
        a.seconds(70);  // longer than the longest back-off
        EXPECT_EQ(s.loadsCompleted(), c.loadsAfterRecovery);
        EXPECT_EQ(s.ready("Interstitial_Android"), c.loadsAfterRecovery > 0);
    }
}

TEST(Ads, RetriesBackOffDoublingUpToTheCeilingAndStartOverAfterASuccess) {
    Ads a;
    a.network().failLoad = true;
    a.service().retryMaxSeconds = 8;
    a.boot();
    // The failures come 0.5 s after each request; the gaps between requests grow.
    std::vector<double> failedAt;
    for (int i = 0; i < 40 * 60; ++i) {
        const long before = a.service().failures();
        a.engine.frame(1.0f / 60);
        if (a.service().failures() > before) failedAt.push_back(a.engine.time().unscaledTime());
    }
    ASSERT_GE(failedAt.size(), 6u);
    // Each gap is the back-off of 1, 2, 4, 8 and 8 s plus the 0.5 s a load takes to fail. Failures
    // fall near 0.5, 2, 4.5, 9, 17.5, 26 and 34.5 s, so 40 s yields the six that five gaps need.
    // The tolerance of 0.05 s is three frames.
    const double expectedGaps[] = {1.5, 2.5, 4.5, 8.5, 8.5};
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_NEAR(failedAt[i + 1] - failedAt[i], expectedGaps[i], 0.05) << i;

    a.network().failLoad = false;
    // The longest wait is 8 s plus 0.5 s for the load, so 9 s is enough wherever in the cycle the
    // network recovers.
    a.seconds(9);
    EXPECT_TRUE(a.service().ready("Interstitial_Android"));
    // Used up by a failed show: the next load waits only the first back-off again.
    a.network().failShow = true;
    a.bootAd->ShowAd();
    a.engine.frame(1.0f / 60);
    EXPECT_NEAR(a.service().retryAt("Interstitial_Android") - a.engine.time().unscaledTime(), 1.0, 0.05);
    EXPECT_EQ(a.engine.errors().count, 0);
}

TEST(Ads, TheServiceLoadsThePlacementEvenWhenTheInitialiserIsGone) {
    Ads a;
    a.network().initSeconds = 2;  // a slow network: the title screen is left first
    a.boot();
    a.engine.loadScene("plain");
    a.seconds(1);
    EXPECT_FALSE(a.service().initialised());
    a.seconds(1.6);
    EXPECT_TRUE(a.service().initialised());
    EXPECT_TRUE(a.service().ready("Interstitial_Android"));
    EXPECT_EQ(a.service().loadsCompleted(), 1);
    // A show with nothing to show makes sure a load is on its way as well.
    a.engine.loadScene("other");
    a.engine.frame(1.0f / 60);
    a.otherAd->ShowAd();
    // The skip ends the advert and starts its reload at once, so the next call, made with no frame
    // in between, finds nothing to show while the placement is already loading.
    a.service().skip();
    a.otherAd->ShowAd();
    EXPECT_EQ(a.service().log().back(), "show of Interstitial_Android failed: no advert loaded");
    EXPECT_TRUE(a.service().loading("Interstitial_Android")) << "the completed advert's own reload";
    EXPECT_EQ(a.engine.errors().count, 0);
}

TEST(Ads, ThePlacementFollowsThePlatformUnlessTheSceneOverrides) {
    for (DevicePlatform p : {DevicePlatform::Android, DevicePlatform::IOS, DevicePlatform::Desktop}) {
        Ads a;
        a.platform = p;
        a.boot();
        EXPECT_EQ(a.bootAd->placement(),
                  p == DevicePlatform::IOS ? "Interstitial_iOS" : "Interstitial_Android");
    }
    Ads a;
    a.engine.addScene("custom", [](Engine& en) {
        en.createRoot("Ads")->addComponent<InterstitialAd>()->androidPlacement = "Race_Break";
    });
    a.engine.loadScene("custom");
    a.engine.frame(1.0f / 60);
    EXPECT_EQ(a.engine.find("Ads")->getComponent<InterstitialAd>()->placement(), "Race_Break");
}

// Another network plugged in through the provider seam: records what it is asked.
class RecordingProvider : public AdProvider {
public:
    std::string* log;
    explicit RecordingProvider(std::string* l) : log(l) {}
    void initialize(const std::string& gameId, bool testMode, double, Done done) override {
        *log += "init " + gameId + (testMode ? " test" : " live") + "; ";
        pending_.push_back([done] { done(""); });
    }
    void load(const std::string& placement, double, Done done) override {
        *log += "load " + placement + "; ";
        pending_.push_back([done] { done(""); });
    }
    void show(const std::string& placement, double, ShowDone done) override {
        *log += "show " + placement + "; ";
        pending_.push_back([done] { done(ShowEnd::Watched, ""); });
    }
    void skip(double) override {}
    void update(double) override {
        // The queue is moved out before it is run because an answer may lead to a new request:
        // once initialised, the service calls load, which pushes to pending_. Walking pending_
        // itself could then invalidate the loop's iterators. The new request waits for the next
        // update.
        auto due = std::move(pending_);
        pending_.clear();
        for (auto& f : due) f();
    }

private:
    std::vector<std::function<void()>> pending_;
};

TEST(Ads, TheInitialiserPassesThePlatformsGameIdAndTestModeToTheNetwork) {
    struct Case {
        DevicePlatform platform;
        bool testMode;
        const char* asked;
    };
    const Case cases[] = {
        {DevicePlatform::Android, true, "init a-1 test; load Interstitial_Android; "},
        {DevicePlatform::IOS, false, "init i-1 live; load Interstitial_iOS; "},
    };
    for (const Case& c : cases) {
        // Declared before the fixture so that it is destroyed after it: the provider held by the
        // service keeps a raw pointer to it.
        std::string asked;
        Ads a;
        a.service().setProvider(std::make_unique<RecordingProvider>(&asked));
        a.service().platform = c.platform;
        a.engine.addScene("live", [&](Engine& en) {
            auto o = en.createRoot("Ads");
            auto ad = o->addComponent<InterstitialAd>();
            auto init = o->addComponent<AdsInitializer>();
            init->androidGameId = "a-1";
            init->iosGameId = "i-1";
            init->testMode = c.testMode;
            init->interstitial = ad;
        });
        a.engine.loadScene("live");
        // Two frames are needed: the answer to initialize brings the load request, whose own
        // answer waits for a later update.
        a.engine.frame(1.0f / 60);
        a.engine.frame(1.0f / 60);
        EXPECT_EQ(asked, c.asked);
        EXPECT_TRUE(a.service().ready(c.platform == DevicePlatform::IOS ? "Interstitial_iOS"
                                                                        : "Interstitial_Android"));
    }
}

TEST(Ads, AnInitialiserWithoutItsInterstitialIsAConfigurationFault) {
    Ads a;
    a.link = false;
    a.boot();
    ASSERT_EQ(a.engine.errors().count, 1);
    // The fault arises in the component's callback and is recorded as one engine error; the
    // service still counts as initialised.
    EXPECT_NE(a.engine.errors().lines[0].find("AdsInitializer.initialised: NullReferenceError"),
              std::string::npos);
    EXPECT_TRUE(a.service().initialised());
}

}  // namespace
}  // namespace rd
