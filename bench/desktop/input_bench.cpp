// The window's input into the engine, per event: an SDL event through the
// input map and the recorder to the pointer event system, delivered in the next
// frame's event step over a small canvas of buttons. With a recording, each
// event is also written as its runner line.
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include <sstream>

#include "desktop/input.h"
#include "engine/engine.h"
#include "platform/ui.h"
#include "runner/recorder.h"

namespace {

constexpr int kEvents = 64;

void buildButtons(rd::Engine& e) {
    auto root = e.createRoot("UI");
    root->addComponent<rd::Canvas>();
    for (int i = 0; i < 12; ++i) {
        auto o = root->createChild("B" + std::to_string(i));
        o->addComponent<rd::WidgetRect>()->setLayout(rd::RectLayout::at(
            {0, 0}, {0, 0}, {static_cast<float>(40 + (i % 4) * 300), static_cast<float>(40 + (i / 4) * 300)},
            {260, 260}));
        o->addComponent<rd::Button>();
    }
}

void inputLoop(benchmark::State& state, bool recording) {
    rd::Engine engine;
    engine.addScene("ui", buildButtons);
    engine.loadScene("ui");
    engine.frame(1.0f / 60);
    std::ostringstream lines;
    rd::InputRecorder to(engine, recording ? &lines : nullptr);
    rd::desk::InputMap input;
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    int n = 0;
    for (auto _ : state) {
        for (int i = 0; i < kEvents; ++i, ++n) {
            e.motion.x = (n * 37) % 1280;
            e.motion.y = (n * 53) % 720;
            input.translate(e, 1280, 720, to);
        }
        engine.frame(1.0f / 60);
        if (recording && lines.tellp() > (1 << 20)) lines.str("");
    }
    state.SetItemsProcessed(state.iterations() * kEvents);
}

void BM_WindowInputPerEvent(benchmark::State& state) { inputLoop(state, false); }
void BM_WindowInputPerEventRecorded(benchmark::State& state) { inputLoop(state, true); }
BENCHMARK(BM_WindowInputPerEvent);
BENCHMARK(BM_WindowInputPerEventRecorded);

}  // namespace
