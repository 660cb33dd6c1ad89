// The garage menu's every-frame sync and the race line-up.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/engine.h"
#include "scenes/scenes.h"
#include "selection/GameStatsSc.h"
#include "selection/ManagerGameSC.h"
#include "selection/MenuMAnager.h"
#include "sounddesign/library.h"

namespace rd {
namespace {

constexpr float kDt = 1.0f / 60;

// One frame of a scene holding only the menu behaviour, its 122 models and the
// click: the 122 flag writes and 122 activation requests, plus the frame's own work.
void BM_MenuFrame(benchmark::State& state) {
    Engine e;
    e.addScene("m", [](Engine& en) {
        auto holder = en.createRoot("Garage");
        auto menu = holder->addComponent<MenuMAnager>();
        menu->clickSounds = holder->addComponent<AudioSource>();
        auto player = en.createRoot("Player"), opponent = en.createRoot("Opponent");
        for (int k = 1; k <= 61; ++k) {
            menu->araba[k] = player->createChild("Car");
            menu->aaraba[k] = opponent->createChild("Car");
        }
        menu->arabaSayisi = 17;
        menu->aarabaSayisi = 44;
    });
    e.loadScene("m");
    e.frame(kDt);
    for (auto _ : state) e.frame(kDt);
}
BENCHMARK(BM_MenuFrame);

// A frame of the game's real menu scene (music player and buttons included).
void BM_MenuSceneFrame(benchmark::State& state) {
    Engine e;
    registerGameScenes(e);
    finishClips();  // made before anything is timed, not in the background beside it
    e.loadScene("m");
    e.frame(kDt);
    for (auto _ : state) e.frame(kDt);
}
BENCHMARK(BM_MenuSceneFrame);

// The line-up of one race-scene load: a ManagerGameSC's creation call over 122
// car objects, the chosen pair changing every time so that cars really switch.
void BM_RaceLineUp(benchmark::State& state) {
    constexpr int kBatch = 64;
    Engine e;
    ManagerGameSC::Cars players, rivals;
    e.addScene("race", [&](Engine& en) {
        auto p = en.createRoot("PlayerCars"), o = en.createRoot("Opponents");
        for (int k = 1; k <= 61; ++k) {
            players[k] = p->createChild("Car");
            rivals[k] = o->createChild("Car");
            players[k]->setActive(false);
            rivals[k]->setActive(false);
        }
    });
    e.loadScene("race");
    e.frame(kDt);
    std::vector<ObjectRef> holders;
    int pick = 0;
    for (auto _ : state) {
        state.PauseTiming();
        holders.clear();
        for (int i = 0; i < kBatch; ++i) {
            auto h = e.createRoot("GameManager");
            h->setActive(false);
            auto lineUp = h->addComponent<ManagerGameSC>();
            for (int k = 1; k <= 61; ++k) {
                lineUp->araba[k] = players[k];
                lineUp->aaraba[k] = rivals[k];
            }
            holders.push_back(h);
        }
        state.ResumeTiming();
        for (auto& h : holders) {
            pick = pick % 61 + 1;
            GameStatsSc::car.fill(false);
            GameStatsSc::ccar.fill(false);
            GameStatsSc::car[pick] = true;
            GameStatsSc::ccar[62 - pick] = true;
            h->setActive(true);
        }
        state.PauseTiming();
        for (auto& h : holders) destroy(*h);
        e.frame(kDt);
        state.ResumeTiming();
    }
    state.counters["lineUp"] = benchmark::Counter(
        kBatch, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RaceLineUp);

}  // namespace
}  // namespace rd
