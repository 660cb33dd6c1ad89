// The sound lab's per-frame cost and a pack change, on the real scene: 16 engine
// sounds, the panel and the throttle simulator.
#include <benchmark/benchmark.h>

#include "carsound/DemoController.h"
#include "engine/engine.h"
#include "scenes/scenes.h"
#include "sounddesign/library.h"

namespace {

void loadSoundLab(rd::Engine& e) {
    rd::registerGameScenes(e);
    rd::finishClips();  // made before anything is timed, not in the background beside it
    e.loadScene("soundlab");
    e.frame(1.0f / 60);
}

/// A frame of the sound lab with the throttle simulator's pedal held, no audio rendered.
void BM_SoundLabFrame(benchmark::State& state) {
    rd::Engine e;
    loadSoundLab(e);
    auto sim = e.find("Canvas/GasPedalButton")->getComponent<rd::CarSimulator>();
    sim->OnPointerDownRaceButton();
    for (auto _ : state) e.frame(1.0f / 60);
    state.counters["errors"] = static_cast<double>(e.errors().count);
}
BENCHMARK(BM_SoundLabFrame)->Unit(benchmark::kMicrosecond);

/// A pack change on the sound lab's panel and the frame that follows it, which
/// frees the voices the change destroyed.
void BM_ChangeCarSound(benchmark::State& state) {
    rd::Engine e;
    loadSoundLab(e);
    auto panel = e.find("Panel")->getComponent<rd::DemoController>();
    int pack = 0;
    for (auto _ : state) {
        panel->ChangeCarSound(2 * pack);
        e.frame(1.0f / 60);
        pack = (pack + 1) % 8;
    }
    state.counters["errors"] = static_cast<double>(e.errors().count);
}
BENCHMARK(BM_ChangeCarSound)->Unit(benchmark::kMicrosecond);

}  // namespace
