/*
 * Checks how the line-up turns the selection flags of two banks of 61 cars into active cars, and
 * when it does so. Each test fills the static store first, then sets up a Race and loads it,
 * because the line-up reads the flags as the scene loads. Results are read back as lists of active
 * indexes, and a failed line-up through the engine's error log.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/engine.h"
#include "selection/GameStatsSc.h"
#include "selection/ManagerGameSC.h"

namespace rd {
namespace {

using Ints = std::vector<int>;

// The store is static and outlives each test, so both banks are cleared before the given flags are
// set.
void setStore(const Ints& player, const Ints& opponent) {
    GameStatsSc::car.fill(false);
    GameStatsSc::ccar.fill(false);
    for (int k : player) GameStatsSc::car[k] = true;
    for (int k : opponent) GameStatsSc::ccar[k] = true;
}

Ints activeCars(const ManagerGameSC::Cars& cars) {
    Ints out;
    for (int k = 1; k <= 61; ++k)
        if (cars[k] && cars[k]->activeSelf()) out.push_back(k);
    return out;
}

// Records at its start whether a car was already switched on.
class StartProbe : public Behaviour {
    RD_COMPONENT(StartProbe)
public:
    ObjectRef watched;
    bool sawActive = false;

protected:
    void onStart() override { sawActive = watched->activeInHierarchy(); }
};

// A race scene: the probe first, then both banks saved with `savedActive`
// switched on, then the line-up.
struct Race {
    Engine e;
    Ref<ManagerGameSC> lineUp;
    Ref<StartProbe> probe;
    Ints savedActive;
    // 0 leaves no slot unset, since the cars count from 1.
    int unsetPlayerSlot = 0;

    void load() {
        e.addScene("race", [this](Engine& en) {
            probe = en.createRoot("Probe")->addComponent<StartProbe>();
            auto player = en.createRoot("PlayerCars");
            auto opponent = en.createRoot("Opponents");
            auto holder = en.createRoot("GameManager");
            lineUp = holder->addComponent<ManagerGameSC>();
            for (int k = 1; k <= 61; ++k) {
                const bool saved = std::find(savedActive.begin(), savedActive.end(), k) != savedActive.end();
                auto p = player->createChild("P" + std::to_string(k));
                auto o = opponent->createChild("O" + std::to_string(k));
                p->setActive(saved);
                o->setActive(saved);
                // The car object exists either way; only the line-up's reference to it stays
                // empty.
                if (k != unsetPlayerSlot) lineUp->araba[k] = p;
                lineUp->aaraba[k] = o;
            }
            probe->watched = player->child(6);  // car 7
        });
        e.loadScene("race");
        e.frame(1.0f / 60);
    }
};

TEST(ManagerGameSC, SwitchesOnTheChosenCarOfEachBank) {
    struct Case {
        const char* what;
        Ints playerFlags, opponentFlags, savedActive, player, opponent;
    };
    const Case cases[] = {
        {"store defaults", {1}, {1}, {}, {1}, {1}},
        {"k and m", {7}, {40}, {1, 7, 40, 61}, {7}, {40}},
        {"the same index in both banks", {12}, {12}, {}, {12}, {12}},
        {"two flags: the higher index wins", {3, 40}, {61, 2}, {}, {40}, {61}},
        {"no flag: the bank keeps the scene's state", {}, {5}, {2, 5, 9}, {2, 5, 9}, {5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setStore(c.playerFlags, c.opponentFlags);
        Race r;
        r.savedActive = c.savedActive;
        r.load();
        EXPECT_EQ(activeCars(r.lineUp->araba), c.player);
        EXPECT_EQ(activeCars(r.lineUp->aaraba), c.opponent);
        EXPECT_EQ(r.e.errors().count, 0);
        // The store is only read.
        Ints flags;
        // Gathers in rising order, so a case must list its player flags that way to match, as {3,
        // 40} does.
        for (int k = 1; k <= 61; ++k)
            if (GameStatsSc::car[k]) flags.push_back(k);
        EXPECT_EQ(flags, c.playerFlags);
    }
}

TEST(ManagerGameSC, ChosenCarsAreLiveBeforeAnyStartCall) {
    setStore({7}, {1});
    Race r;
    r.load();
    // Car 7 was saved switched off, so the probe sees it on only if the line-up acted before the
    // probe's start.
    EXPECT_TRUE(r.probe->sawActive);
}

TEST(ManagerGameSC, AnUnsetSlotStopsTheLineUpWhereItIs) {
    setStore({20}, {4});
    Race r;
    // Saved cars lie on both sides of the empty slot 10, so the result shows how far the loop got:
    // 1 and 2 go off, 20 and 50 are not reached.
    r.savedActive = {1, 2, 20, 50};
    r.unsetPlayerSlot = 10;
    r.load();
    ASSERT_EQ(r.e.errors().count, 1);
    EXPECT_NE(r.e.errors().lines[0].find("ManagerGameSC.creation: NullReferenceError"), std::string::npos);
    // Cars 1..9 were already put in line; the rest, and the opponent bank, stay as saved.
    EXPECT_EQ(activeCars(r.lineUp->araba), (Ints{20, 50}));
    // Car 4 was chosen for this bank but is not on, because the player bank is handled first and
    // the error ended the call there.
    EXPECT_EQ(activeCars(r.lineUp->aaraba), (Ints{1, 2, 20, 50}));
}

}  // namespace
}  // namespace rd
