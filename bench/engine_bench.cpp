// The engine's own costs: the per-frame pass, a scene load, a routine wait.
#include <benchmark/benchmark.h>

#include "engine/engine.h"

namespace {

class Trivial : public rd::Behaviour {
    RD_COMPONENT(Trivial)
public:
    long frames = 0;

protected:
    void onFrame() override { ++frames; }
};

void BM_FramePass10k(benchmark::State& state) {
    rd::Engine e;
    e.addScene("s", [](rd::Engine& en) {
        auto root = en.createRoot("Root");
        for (int i = 0; i < 10000; ++i) root->createChild("B")->addComponent<Trivial>();
    });
    e.loadScene("s");
    e.frame(1.0f / 60);
    for (auto _ : state) e.frame(1.0f / 60);
    // One iteration is a frame: 10,000 per-frame calls and 10,000 after-frame calls.
    state.counters["ns_per_call"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 20000, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FramePass10k)->Unit(benchmark::kMicrosecond);

void BM_LoadScene2000Objects(benchmark::State& state) {
    rd::Engine e;
    e.addScene("s", [](rd::Engine& en) {
        auto root = en.createRoot("Root");
        for (int i = 0; i < 40; ++i) {
            auto group = root->createChild("Group");
            for (int j = 0; j < 49; ++j) group->createChild("Item")->addComponent<Trivial>();
        }
    });
    for (auto _ : state) {
        e.loadScene("s");
        e.frame(1.0f / 60);  // unload, build, creation pass, start pass, one frame
    }
}
BENCHMARK(BM_LoadScene2000Objects)->Unit(benchmark::kMillisecond);

class Waiter : public rd::Behaviour {
    RD_COMPONENT(Waiter)
public:
    long resumes = 0;

protected:
    void onStart() override {
        for (int i = 0; i < 1000; ++i) startRoutine(Loop());
    }

private:
    rd::Routine Loop() {
        for (;;) {
            co_await _wait;
            ++resumes;
        }
    }
    rd::Wait _wait{0.0f};
};

void BM_RoutineWaitAndResume(benchmark::State& state) {
    rd::Engine e;
    rd::Ref<Waiter> w;
    e.addScene("s", [&](rd::Engine& en) { w = en.createRoot("W")->addComponent<Waiter>(); });
    e.loadScene("s");
    e.frame(1.0f / 60);
    for (auto _ : state) e.frame(1.0f / 60);
    state.counters["ns_per_resume"] = benchmark::Counter(static_cast<double>(w->resumes),
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RoutineWaitAndResume)->Unit(benchmark::kMicrosecond);

}  // namespace
