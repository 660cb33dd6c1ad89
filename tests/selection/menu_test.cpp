#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "engine/engine.h"
#include "selection/GameStatsSc.h"
#include "selection/MenuMAnager.h"
#include "tests/support/fresh_launch.h"

namespace rd {
namespace {

std::vector<int> trueFlags(const GameStatsSc::Bank& bank) {
    std::vector<int> out;
    for (int k = 1; k <= 61; ++k)
        if (bank[k]) out.push_back(k);
    return out;
}

std::vector<int> activeModels(const MenuMAnager::Models& models) {
    std::vector<int> out;
    for (int k = 1; k <= 61; ++k)
        if (models[k] && models[k]->activeSelf()) out.push_back(k);
    return out;
}

using Ints = std::vector<int>;

// A menu scene: two banks of 61 models and the click source.
struct Menu {
    Engine e;
    Ref<MenuMAnager> menu;
    Ref<AudioSource> click;
    int playerStart = 1, opponentStart = 1;
    int unsetPlayerSlot = 0;

    void load() {
        e.addScene("m", [this](Engine& en) {
            auto player = en.createRoot("Player");
            auto opponent = en.createRoot("Opponent");
            auto holder = en.createRoot("Garage");
            click = holder->addComponent<AudioSource>();
            menu = holder->addComponent<MenuMAnager>();
            menu->clickSounds = click;
            for (int k = 1; k <= 61; ++k) {
                if (k != unsetPlayerSlot)
                    menu->araba[k] = player->createChild(std::string("P").append(std::to_string(k)));
                menu->aaraba[k] = opponent->createChild(std::string("O").append(std::to_string(k)));
            }
            menu->arabaSayisi = playerStart;
            menu->aarabaSayisi = opponentStart;
        });
        e.loadScene("m");
        e.frame(1.0f / 60);
    }
};

TEST(MenuMAnager, FirstFrameShowsCarOneOfEachBankAndWritesTheStore) {
    rdtest::freshLaunch();
    GameStatsSc::car[9] = true;  // an earlier choice
    GameStatsSc::car[1] = false;
    Menu m;
    m.load();
    EXPECT_EQ(trueFlags(GameStatsSc::car), Ints{1});
    EXPECT_EQ(trueFlags(GameStatsSc::ccar), Ints{1});
    EXPECT_EQ(activeModels(m.menu->araba), Ints{1});
    EXPECT_EQ(activeModels(m.menu->aaraba), Ints{1});
    EXPECT_EQ(m.e.errors().count, 0);
}

TEST(MenuMAnager, StartLeavesAnEarlierChoiceStandingUntilASyncWritesTheBank) {
    // A counter out of range keeps the sync off its bank, which exposes what start
    // alone did: flag 1 set beside the earlier choice, not instead of it.
    rdtest::freshLaunch();
    GameStatsSc::car[9] = true;
    GameStatsSc::ccar[1] = false;
    GameStatsSc::ccar[20] = true;
    Menu m;
    m.playerStart = 0;
    m.opponentStart = 62;
    m.load();
    EXPECT_EQ(trueFlags(GameStatsSc::car), (Ints{1, 9}));
    EXPECT_EQ(trueFlags(GameStatsSc::ccar), (Ints{1, 20}));
    EXPECT_EQ(activeModels(m.menu->araba), Ints{1});
    EXPECT_EQ(activeModels(m.menu->aaraba), Ints{1});
}

TEST(MenuMAnager, PressesStepAndWrapEachBankOnItsOwn) {
    struct Case {
        int playerPresses, opponentPresses, player, opponent;
    };
    const Case cases[] = {
        {1, 0, 2, 1},  {60, 0, 61, 1}, {61, 0, 1, 1},  {62, 0, 2, 1}, {0, 1, 1, 61}, {0, 2, 1, 60},
        {0, 60, 1, 2}, {0, 61, 1, 1},  {0, 62, 1, 61}, {3, 58, 4, 4},  // same index in both banks
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.playerPresses << " / " << c.opponentPresses << " presses");
        rdtest::freshLaunch();
        Menu m;
        m.load();
        for (int i = 0; i < c.playerPresses; ++i) m.menu->BirinciArabarakamArttir();
        for (int i = 0; i < c.opponentPresses; ++i) m.menu->ikinciArabaraRakamAzalt();
        EXPECT_EQ(m.click->playCount(), static_cast<unsigned>(c.playerPresses + c.opponentPresses));
        m.e.frame(1.0f / 60);
        EXPECT_EQ(trueFlags(GameStatsSc::car), Ints{c.player});
        EXPECT_EQ(trueFlags(GameStatsSc::ccar), Ints{c.opponent});
        EXPECT_EQ(activeModels(m.menu->araba), Ints{c.player});
        EXPECT_EQ(activeModels(m.menu->aaraba), Ints{c.opponent});
    }
}

TEST(MenuMAnager, ASyncNeverTouchesTheOtherBank) {
    // One bank's counter out of range: the other bank syncs every frame and must
    // leave this one's flags and models exactly as something else left them.
    for (bool playerSyncs : {true, false}) {
        SCOPED_TRACE(playerSyncs ? "player bank syncs" : "opponent bank syncs");
        rdtest::freshLaunch();
        Menu m;
        (playerSyncs ? m.opponentStart : m.playerStart) = 0;
        m.load();
        auto& quietFlags = playerSyncs ? GameStatsSc::ccar : GameStatsSc::car;
        auto& quietModels = playerSyncs ? m.menu->aaraba : m.menu->araba;
        quietFlags[30] = true;
        quietModels[30]->setActive(true);
        quietModels[1]->setActive(false);
        auto& syncing = playerSyncs ? m.menu->araba : m.menu->aaraba;
        syncing[45]->setActive(true);  // put back by the next sync
        m.e.frame(1.0f / 60);
        EXPECT_EQ(trueFlags(quietFlags), (Ints{1, 30}));
        EXPECT_EQ(activeModels(quietModels), Ints{30});
        EXPECT_EQ(activeModels(syncing), Ints{1});
    }
}

TEST(MenuMAnager, OutOfRangeCountersComeBackThroughThePresses) {
    struct Case {
        bool player;
        int start, afterPress;
    };
    const Case cases[] = {
        {true, 0, 1},   {true, -7, -6},  {true, 61, 1},   {true, 90, 1},   {true, INT_MAX, 1},
        {false, 1, 61}, {false, -7, 61}, {false, 70, 69}, {false, 62, 61}, {false, INT_MIN, 61},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << (c.player ? "player " : "opponent ") << c.start);
        rdtest::freshLaunch();
        Menu m;
        (c.player ? m.playerStart : m.opponentStart) = c.start;
        m.load();
        if (c.player) m.menu->BirinciArabarakamArttir();
        else m.menu->ikinciArabaraRakamAzalt();
        EXPECT_EQ(c.player ? m.menu->arabaSayisi : m.menu->aarabaSayisi, c.afterPress);
    }
}

TEST(MenuMAnager, AnUnsetModelStopsTheCallThatReachesItAndTheNextFrameTriesAgain) {
    rdtest::freshLaunch();
    Menu m;
    m.unsetPlayerSlot = 30;
    m.load();
    // Start stopped inside the player bank; the first sync stopped in the same place,
    // after writing every flag of the bank, and never reached the opponent bank.
    EXPECT_EQ(m.e.errors().count, 2);
    EXPECT_NE(m.e.errors().lines[0].find("MenuMAnager.start: NullReferenceError"), std::string::npos);
    EXPECT_EQ(trueFlags(GameStatsSc::car), Ints{1});
    EXPECT_FALSE(m.menu->araba[29]->activeSelf());
    EXPECT_TRUE(m.menu->araba[31]->activeSelf());
    EXPECT_EQ(activeModels(m.menu->aaraba).size(), 61u);  // as the scene saved them

    m.menu->BirinciArabarakamArttir();
    m.menu->ikinciArabaraRakamAzalt();
    m.e.frame(1.0f / 60);
    EXPECT_EQ(m.e.errors().count, 3);
    EXPECT_EQ(trueFlags(GameStatsSc::car), Ints{2});
    EXPECT_FALSE(m.menu->araba[1]->activeSelf());
    EXPECT_TRUE(m.menu->araba[2]->activeSelf());
    // The opponent bank is never reached: its counter says 61, its store and models do not.
    EXPECT_EQ(trueFlags(GameStatsSc::ccar), Ints{1});
    EXPECT_EQ(activeModels(m.menu->aaraba).size(), 61u);
}

}  // namespace
}  // namespace rd
