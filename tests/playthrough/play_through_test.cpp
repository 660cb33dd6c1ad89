// The choice travelling through the game's own scenes: menu, race, restarts and back.
#include <gtest/gtest.h>

#include <vector>

#include "engine/engine.h"
#include "platform/ui.h"
#include "racecontrols/AdBreakController.h"
#include "racecontrols/SoundtrackManager.h"
#include "scenes/carmodel.h"
#include "scenes/scenes.h"
#include "selection/GameStatsSc.h"
#include "tests/support/fresh_launch.h"
#include "tests/support/scene_fixture.h"

namespace rd {
namespace {

using Ints = std::vector<int>;

struct Game : rdtest::SceneFixture {
    // The banks of GameStatsSc are static and outlive any one engine, so the fresh launch comes
    // before the scenes are registered and loaded.
    Game() {
        rdtest::freshLaunch();
        registerGameScenes(engine);
    }
    void click(const char* path) {
        auto button = engine.find(path)->getComponent<Button>();
        // A failed ASSERT leaves only this helper; the calling test goes on, with the failure
        // recorded.
        ASSERT_TRUE(button) << path;
        EXPECT_TRUE(button->click()) << path;
    }
    // Indices of the children of `bank` that are switched on.
    Ints active(const char* bank) {
        // The list follows child order and goes by each child's own switch, so a car is reported
        // even while the bank above it is off. Each child that is on must carry a CarModel.
        Ints out;
        auto parent = engine.find(bank);
        for (int i = 0; i < parent->childCount(); ++i)
            if (parent->child(i)->activeSelf())
                out.push_back(parent->child(i)->getComponent<CarModel>()->index);
        return out;
    }
};

Ints flags(const GameStatsSc::Bank& bank) {
    Ints out;
    // Slots 1 to 61 stand for the cars. Listing all that are set, not just the first, shows a
    // former choice that was not cleared.
    for (int k = 1; k <= 61; ++k)
        if (bank[k]) out.push_back(k);
    return out;
}

TEST(PlayThrough, TheChoiceOutlivesRestartsAndTheMenuStartsAfresh) {
    Game g;
    g.engine.loadScene("race");  // straight in, without the menu: the defaults
    g.frames(1);
    EXPECT_EQ(g.active("PlayerCars"), Ints{1});
    EXPECT_EQ(g.active("OpponentStart/Opponents"), Ints{1});

    g.engine.loadScene("m");
    g.frames(1);
    for (int i = 0; i < 4; ++i) g.click("Canvas/NextCarButton");
    // Going back from 1 wraps round to the end: 1, 61, 60. The four steps forward above go from 1
    // to 5.
    for (int i = 0; i < 2; ++i) g.click("Canvas/PrevOpponentButton");
    g.frames(1);
    EXPECT_EQ(flags(GameStatsSc::car), Ints{5});
    EXPECT_EQ(flags(GameStatsSc::ccar), Ints{60});
    EXPECT_EQ(g.active("Showroom/Player"), Ints{5});
    EXPECT_EQ(g.active("Showroom/Opponent"), Ints{60});

    g.click("Canvas/RaceButton");
    // The scene is looked at only after a frame has run since the click.
    g.frames(1);
    EXPECT_EQ(g.engine.activeSceneName(), "race");
    for (int restart = 0; restart < 3; ++restart) {
        SCOPED_TRACE(restart);
        EXPECT_EQ(g.active("PlayerCars"), Ints{5});
        EXPECT_EQ(g.active("OpponentStart/Opponents"), Ints{60});
        // The chosen car's own switch is on, as just checked, but its bank is still off, which
        // keeps the opponent out of the race at the start.
        EXPECT_FALSE(g.engine.find("OpponentStart/Opponents")->activeSelf());
        g.frames(60);  // one second: the opponent comes alive
        // This needs both the bank and the car to be on.
        EXPECT_TRUE(g.engine.find("OpponentStart/Opponents/Car60")->activeInHierarchy());
        // Reloading by build index is the restart. The next pass then expects the bank off again
        // with the same two choices, and the last pass leaves a newly started race for the menu
        // click.
        g.engine.loadScene(g.engine.activeSceneBuildIndex());
        g.frames(1);
    }

    g.click("Canvas/Navigation/MenuButton");
    g.frames(1);
    EXPECT_EQ(g.engine.activeSceneName(), "m");
    // Loading the menu puts both banks back to car 1, so the choice survives restarts but not a
    // return to the menu.
    EXPECT_EQ(flags(GameStatsSc::car), Ints{1});
    EXPECT_EQ(flags(GameStatsSc::ccar), Ints{1});
    // The streamed message is evaluated only when the check fails, so front() is not called on an
    // empty list of errors.
    EXPECT_EQ(g.engine.errors().count, 0) << g.engine.errors().lines.front();
}

TEST(PlayThrough, ScenesWireTheirButtonsAndMusic) {
    Game g;
    g.engine.loadScene("boot");
    g.frames(1);
    g.click("Canvas/PlayButton");
    g.frames(1);
    ASSERT_EQ(g.engine.activeSceneName(), "m");
    // Build index 1: the music is playing at once, from playlist position 1.
    auto menuMusic = g.engine.find("Music")->getComponent<SoundtrackManager>();
    EXPECT_FALSE(menuMusic->isMuted);
    EXPECT_EQ(menuMusic->audioSource->clip->name(), "music/1");
    EXPECT_TRUE(menuMusic->audioSource->isPlaying());
    g.click("Canvas/MusicControls/NextTrackButton");
    // The next button moves one place on from position 1.
    EXPECT_EQ(menuMusic->audioSource->clip->name(), "music/2");

    g.click("Canvas/SoundLabButton");
    g.frames(1);
    EXPECT_EQ(g.engine.activeSceneName(), "soundlab");
    g.engine.loadScene("race");
    g.frames(1);
    // Elsewhere the music waits for the mute button.
    auto raceMusic = g.engine.find("Canvas/Music")->getComponent<SoundtrackManager>();
    EXPECT_TRUE(raceMusic->isMuted);
    // The volume control stays hidden while the music is muted and appears with the unmute below.
    EXPECT_FALSE(g.engine.find("Canvas/SoundDrawer/MusicVolume")->activeSelf());
    // The music's controls are in the Sound drawer, closed until opened.
    EXPECT_FALSE(g.engine.find("Canvas/SoundDrawer")->activeInHierarchy());
    g.click("Canvas/SoundButton");
    g.click("Canvas/SoundDrawer/MuteButton");
    // The race music starts muted, so one click on the mute button is what sets it playing.
    EXPECT_TRUE(raceMusic->audioSource->isPlaying());
    EXPECT_TRUE(g.engine.find("Canvas/SoundDrawer/MusicVolume")->activeSelf());
    g.click("Canvas/SoundButton");

    g.click("Canvas/Speed/SlowButton");
    EXPECT_FLOAT_EQ(g.engine.time().timeScale(), 0.3f);
    g.click("Canvas/Speed/FastButton");
    // Fast brings back the normal scale of 1, undoing the 0.3 of slow.
    EXPECT_FLOAT_EQ(g.engine.time().timeScale(), 1.0f);
    for (const char* control :
         {"GasButton", "BrakeButton", "LeftButton", "RightButton", "HandbrakeButton", "BoostButton"})
        EXPECT_TRUE(g.engine.find(std::string("Canvas/DrivingControls/") + control)) << control;
    EXPECT_EQ(g.engine.errors().count, 0) << g.engine.errors().lines.front();
}

}  // namespace
}  // namespace rd
