// A race frame: both chosen cars driving, their bridges and crackles running,
// no audio rendered. The other 120 cars of the line-up are built and switched off.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/engine.h"
#include "racecontrols/CustomButton.h"
#include "scenes/scenes.h"

namespace {

void buildRace(rd::Engine& e) {
    rd::addRaceTrack(e);
    const rd::ObjectRef controls = e.createRoot("Canvas")->createChild("DrivingControls");
    for (const char* name : {"GasButton", "BrakeButton", "LeftButton", "RightButton", "HandbrakeButton", "BoostButton"})
        controls->createChild(name)->addComponent<rd::CustomButton>();
    const rd::ObjectRef players = e.createRoot("PlayerCars");
    const rd::ObjectRef opponents = e.createRoot("OpponentStart")->createChild("Opponents");
    for (int k = 1; k <= 61; ++k) {
        std::string name = std::to_string(k);
        name.insert(0, k < 10 ? "Car0" : "Car");
        const rd::ObjectRef p = players->createChild(name);
        rd::addCarRig(e, *p, k, true);
        p->setActive(k == 1);
        const rd::ObjectRef o = opponents->createChild(name);
        rd::addCarRig(e, *o, k, false);
        o->setActive(k == 1);
    }
}

void BM_RaceFrame(benchmark::State& state) {
    rd::Engine e;
    e.addScene("race", buildRace);
    e.loadScene("race");
    e.keyboard().hold(rd::Key::Up);
    // Past the start-up: bridges started, both cars under way.
    for (int i = 0; i < 120; ++i) e.frame(1.0f / 60);
    for (auto _ : state) e.frame(1.0f / 60);
    if (e.errors().count != 0) state.SkipWithError("the race reported errors");
}
BENCHMARK(BM_RaceFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
