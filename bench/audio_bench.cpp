// Audio: start-up synthesis of the clip library and the memory it takes.
#include <benchmark/benchmark.h>

#include "platform/audio.h"
#include "sounddesign/library.h"

namespace {

void BM_SynthesizeAllClips(benchmark::State& state) {
    std::size_t bytes = 0, clips = 0;
    for (auto _ : state) {
        auto all = rd::synthesizeGameClips();
        bytes = 0;
        for (auto& c : all) bytes += c->samples().size() * sizeof(float);
        clips = all.size();
        benchmark::DoNotOptimize(all.data());
    }
    state.counters["clips"] = static_cast<double>(clips);
    state.counters["MiB"] = static_cast<double>(bytes) / (1024.0 * 1024.0);
}
BENCHMARK(BM_SynthesizeAllClips)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
