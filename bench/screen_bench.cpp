// Screen space in the race: a pointer event through the event system, the
// race canvas's layout recomputed, and a world transform read down a chain.
#include <benchmark/benchmark.h>

#include "engine/engine.h"
#include "platform/screen.h"
#include "platform/ui.h"
#include "scenes/scenes.h"
#include "sounddesign/library.h"

namespace {

constexpr float kDt = 1.0f / 60;

struct RaceCanvas {
    rd::Engine e;
    RaceCanvas() {
        rd::registerGameScenes(e);
        rd::finishClips();  // made before anything is timed, not in the background beside it
        e.loadScene("race");
        for (int i = 0; i < 5; ++i) e.frame(kDt);
    }
    rd::Vec2 centre(const char* path) {
        const auto rect = e.find(path)->getComponent<rd::WidgetRect>();
        return rect->canvas()->toScreen(rect->rect().centre());
    }
};

/// One pointer event delivered in the race canvas: a finger sliding between the
/// accelerator and the brake, so every event hit-tests, exits one button and
/// enters the other.
void BM_PointerEventInTheRace(benchmark::State& state) {
    RaceCanvas r;
    rd::PointerEvents& p = r.e.pointers();
    const rd::Vec2 gas = r.centre("Canvas/DrivingControls/GasButton");
    const rd::Vec2 brake = r.centre("Canvas/DrivingControls/BrakeButton");
    p.dispatch({1, rd::PointerPhase::Down, gas, false});
    bool onGas = true;
    for (auto _ : state) {
        onGas = !onGas;
        benchmark::DoNotOptimize(p.dispatch({1, rd::PointerPhase::Move, onGas ? gas : brake, false}));
    }
    if (r.e.errors().count != 0) state.SkipWithError("the race reported errors");
    state.counters["targets"] = static_cast<double>(p.targets().size());
}
BENCHMARK(BM_PointerEventInTheRace)->Unit(benchmark::kNanosecond);

/// The whole race canvas laid out afresh, as after a screen resize: every
/// widget rectangle of the canvas and of the player's sound panel recomputed.
void BM_RaceLayoutRecomputed(benchmark::State& state) {
    RaceCanvas r;
    std::vector<const rd::WidgetRect*> rects;
    std::vector<const rd::SceneObject*> stack{r.e.find("Canvas").get()};
    for (const char* panel : {"PlayerCars"})
        if (auto o = r.e.find(panel)) stack.push_back(o.get());
    while (!stack.empty()) {
        const rd::SceneObject* o = stack.back();
        stack.pop_back();
        if (!o->activeInHierarchy()) continue;
        if (auto rect = o->getComponent<rd::WidgetRect>()) rects.push_back(rect.get());
        for (int i = 0; i < o->childCount(); ++i) stack.push_back(o->child(i).get());
    }
    for (auto _ : state) {
        r.e.screen().layoutChanged();
        for (const rd::WidgetRect* rect : rects) benchmark::DoNotOptimize(rect->rect());
    }
    state.counters["rects"] = static_cast<double>(rects.size());
}
BENCHMARK(BM_RaceLayoutRecomputed)->Unit(benchmark::kMicrosecond);

/// Every active rectangle of a scene (its canvases and any panel on a car),
/// laid out afresh at one screen shape with a notch's safe area: what a
/// rotation or a resize costs. Arguments: the scene (0 garage, 1 race with its
/// Sound drawer open, 2 sound lab) and the shape (0 4:3, 1 21:9, 2 upright 9:20).
void BM_SceneLayoutAtShape(benchmark::State& state) {
    static const char* const scenes[] = {"m", "race", "soundlab"};
    static const rd::Vec2 shapes[] = {{1440, 1080}, {2520, 1080}, {1080, 2400}};
    rd::Engine e;
    rd::registerGameScenes(e);
    rd::finishClips();
    e.screen().setSize(shapes[state.range(1)].x, shapes[state.range(1)].y);
    e.screen().setSafeArea({0, 90, 0, 60});
    e.loadScene(scenes[state.range(0)]);
    for (int i = 0; i < 3; ++i) e.frame(kDt);
    if (state.range(0) == 1) {
        e.find("Canvas/SoundButton")->getComponent<rd::Button>()->click();
        e.frame(kDt);
    }
    std::vector<const rd::WidgetRect*> rects;
    std::vector<const rd::SceneObject*> stack{&e.sceneRoot()};
    while (!stack.empty()) {
        const rd::SceneObject* o = stack.back();
        stack.pop_back();
        if (!o->activeInHierarchy()) continue;
        if (auto rect = o->getComponent<rd::WidgetRect>()) rects.push_back(rect.get());
        for (int i = 0; i < o->childCount(); ++i) stack.push_back(o->child(i).get());
    }
    for (auto _ : state) {
        e.screen().layoutChanged();
        for (const rd::WidgetRect* rect : rects) benchmark::DoNotOptimize(rect->rect());
    }
    if (state.range(0) == 1) e.find("Canvas/SoundButton")->getComponent<rd::Button>()->click();
    state.counters["rects"] = static_cast<double>(rects.size());
}
BENCHMARK(BM_SceneLayoutAtShape)->ArgsProduct({{0, 1, 2}, {0, 1, 2}})->Unit(benchmark::kMicrosecond);

/// A world position read at the end of a chain of `depth` objects after its root moved.
void BM_WorldPositionAfterAMove(benchmark::State& state) {
    rd::Engine e;
    rd::ObjectRef root, leaf;
    e.addScene("chain", [&](rd::Engine& en) {
        root = en.createRoot("Root");
        leaf = root;
        for (int i = 0; i < state.range(0); ++i) {
            leaf = leaf->createChild("C");
            leaf->transform().setLocal({1, 0, 0}, {0.1f, 0, 0});
        }
    });
    e.loadScene("chain");
    e.frame(kDt);
    float x = 0;
    for (auto _ : state) {
        x += 0.001f;
        root->transform().setLocalPosition({x, 0, 0});
        benchmark::DoNotOptimize(leaf->worldPosition());
    }
}
BENCHMARK(BM_WorldPositionAfterAMove)->Arg(1)->Arg(4)->Arg(16);

}  // namespace
