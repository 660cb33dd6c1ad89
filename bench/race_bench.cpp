// A frame of the race scene: both chosen cars driving, their bridges and
// crackles running, no audio rendered.
#include <benchmark/benchmark.h>

#include "engine/engine.h"
#include "scenes/scenes.h"

namespace {

void BM_RaceFrame(benchmark::State& state) {
    rd::Engine e;
    rd::registerGameScenes(e);
    e.loadScene("race");
    e.keyboard().hold(rd::Key::Up);
    // Past the opponent's delayed start: every bridge started, both cars under way.
    for (int i = 0; i < 150; ++i) e.frame(1.0f / 60);
    for (auto _ : state) e.frame(1.0f / 60);
    if (e.errors().count != 0) state.SkipWithError("the race reported errors");
}
BENCHMARK(BM_RaceFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
