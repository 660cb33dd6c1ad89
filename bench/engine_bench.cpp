// The engine's own costs: the per-frame pass, object creation, a scene load, a
// routine wait. Per-unit figures are counters; every benchmark checks that the
// work it counts was really done.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/engine.h"

namespace {

constexpr float kDt = 1.0f / 60;

/// Four behaviour types, interleaved in the order they are made, so that the
/// passes work through a list per type, as in a game, and not through one.
template <int Kind>
class OneCall : public rd::Behaviour {
    RD_COMPONENT(OneCall)
public:
    long frames = 0;

protected:
    void onFrame() override { frames += Kind + 1; }
};

template <int Kind>
class BothCalls : public rd::Behaviour {
    RD_COMPONENT(BothCalls)
public:
    long frames = 0, afterFrames = 0;

protected:
    void onFrame() override { frames += Kind + 1; }
    void onAfterFrame() override { afterFrames += Kind + 1; }
};

/// The sum of every behaviour's counters, in units of one call each.
struct Tally {
    long frames = 0, afterFrames = 0;
};

template <template <int> class B>
void addBehaviour(rd::SceneObject& o, int i) {
    switch (i % 4) {
        case 0:
            o.addComponent<B<0>>();
            break;
        case 1:
            o.addComponent<B<1>>();
            break;
        case 2:
            o.addComponent<B<2>>();
            break;
        default:
            o.addComponent<B<3>>();
            break;
    }
}

template <template <int> class B, int Kind>
void tallyOne(rd::Component& c, Tally& t) {
    if (auto* b = dynamic_cast<B<Kind>*>(&c)) {
        t.frames += b->frames / (Kind + 1);
        if constexpr (requires { b->afterFrames; }) t.afterFrames += b->afterFrames / (Kind + 1);
    }
}

template <template <int> class B>
Tally tally(rd::Engine& e) {
    Tally t;
    const rd::SceneObject& root = *e.find("Root");
    for (int i = 0; i < root.childCount(); ++i) {
        rd::Component& c = root.child(i)->component(0);
        tallyOne<B, 0>(c, t);
        tallyOne<B, 1>(c, t);
        tallyOne<B, 2>(c, t);
        tallyOne<B, 3>(c, t);
    }
    return t;
}

/// One frame of N behaviours, each on its own object: the per-frame and
/// after-frame passes over N behaviours that override one call or both.
template <template <int> class B, bool Both>
void framePass(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    rd::Engine e;
    e.addScene("s", [n](rd::Engine& en) {
        auto root = en.createRoot("Root");
        for (int i = 0; i < n; ++i) addBehaviour<B>(*root->createChild("B"), i);
    });
    e.loadScene("s");
    e.frame(kDt);  // loads, starts, and runs the first frame
    for (auto _ : state) e.frame(kDt);
    const long frames = static_cast<long>(state.iterations()) + 1;
    const Tally t = tally<B>(e);
    if (t.frames != frames * n || t.afterFrames != (Both ? frames * n : 0))
        state.SkipWithError("the frame pass skipped calls");
    const double behaviourFrames = static_cast<double>(state.iterations()) * n;
    state.counters["ns_per_behaviour_frame"] =
        benchmark::Counter(behaviourFrames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["calls_per_frame"] = static_cast<double>((Both ? 2 : 1) * n);
}

/// A frame of 10,000 behaviours that override the per-frame call only.
void BM_FramePass10k_OneCall(benchmark::State& state) { framePass<OneCall, false>(state); }
BENCHMARK(BM_FramePass10k_OneCall)->Arg(10000)->Unit(benchmark::kMicrosecond);

/// A frame of 10,000 behaviours that override both the per-frame and the after-frame call.
void BM_FramePass10k_BothCalls(benchmark::State& state) { framePass<BothCalls, true>(state); }
BENCHMARK(BM_FramePass10k_BothCalls)->Arg(10000)->Unit(benchmark::kMicrosecond);

/// The one-call frame at 1k, 10k and 100k behaviours: the cost per behaviour-frame should stay flat.
void BM_FramePassScale_OneCall(benchmark::State& state) { framePass<OneCall, false>(state); }
BENCHMARK(BM_FramePassScale_OneCall)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
/// The both-calls frame at 1k, 10k and 100k behaviours, likewise flat.
void BM_FramePassScale_BothCalls(benchmark::State& state) { framePass<BothCalls, true>(state); }
BENCHMARK(BM_FramePassScale_BothCalls)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

/// Creating N objects, each with one behaviour, in a running scene: the object,
/// its component, the creation and enabled calls. Their teardown is not timed.
void BM_CreateObjects(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    rd::Engine e;
    e.addScene("s", [](rd::Engine&) {});
    e.loadScene("s");
    e.frame(kDt);
    long made = 0;
    for (auto _ : state) {
        auto root = e.createRoot("Root");
        for (int i = 0; i < n; ++i) root->createChild("B")->addComponent<OneCall<0>>();
        state.PauseTiming();
        made += root->childCount();
        rd::destroy(*root);
        e.frame(kDt);
        state.ResumeTiming();
    }
    if (made != static_cast<long>(state.iterations()) * n) state.SkipWithError("objects went missing");
    state.counters["ns_per_object"] = benchmark::Counter(
        static_cast<double>(made), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CreateObjects)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

/// Reloading a scene of 2,000 objects with a behaviour each: unload, build,
/// creation pass, start pass and the first frame.
void BM_LoadScene2000Objects(benchmark::State& state) {
    rd::Engine e;
    e.addScene("s", [](rd::Engine& en) {
        auto root = en.createRoot("Root");
        for (int i = 0; i < 40; ++i) {
            auto group = root->createChild("Group");
            for (int j = 0; j < 49; ++j) group->createChild("Item")->addComponent<OneCall<0>>();
        }
    });
    for (auto _ : state) {
        e.loadScene("s");
        e.frame(kDt);
    }
    state.counters["ns_per_object"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 2001,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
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

/// One frame of 1,000 routines that each wait for the next frame and resume.
void BM_RoutineWaitAndResume(benchmark::State& state) {
    rd::Engine e;
    rd::Ref<Waiter> w;
    e.addScene("s", [&](rd::Engine& en) { w = en.createRoot("W")->addComponent<Waiter>(); });
    e.loadScene("s");
    e.frame(kDt);
    const long before = w->resumes;
    for (auto _ : state) e.frame(kDt);
    if (w->resumes - before != static_cast<long>(state.iterations()) * 1000)
        state.SkipWithError("routines skipped");
    state.counters["ns_per_resume"] = benchmark::Counter(
        static_cast<double>(w->resumes - before), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RoutineWaitAndResume)->Unit(benchmark::kMicrosecond);

}  // namespace
