// Drawing a frame at 1280 x 720 on Mesa's llvmpipe (no GPU): the race from
// each camera, the garage and the sound lab, each to glFinish so that the
// rasterising counts; and the program's start to its first drawn frame.
#include <GLES3/gl3.h>
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "desktop/context.h"
#include "desktop/observer.h"
#include "desktop/renderer.h"
#include "engine/engine.h"
#include "runner/runner.h"
#include "scenes/scenes.h"
#include "sounddesign/library.h"

extern char** environ;

namespace {

using namespace rd;

struct Drawing {
    Engine engine;
    desk::SceneObserver observer;
    std::unique_ptr<desk::GlContext> context;
    std::unique_ptr<desk::Renderer> renderer;

    explicit Drawing(const std::string& script) {
        registerGameScenes(engine);
        finishClips();  // made before anything is timed, not in the background beside it
        observer.attach(engine);
        desk::WindowOptions options;
        options.offscreen = true;
        std::string error;
        context = desk::GlContext::open(options, error);
        if (!context) return;
        renderer = std::make_unique<desk::Renderer>();
        renderer->setObserver(&observer);
        std::istringstream in(script);
        std::ostringstream out, err;
        runScript(engine, in, "bench", out, err, RunnerOptions{});
    }
    ~Drawing() {
        renderer.reset();
        context.reset();
    }
};

void drawLoop(benchmark::State& state, const std::string& script) {
    Drawing d(script);
    if (!d.renderer) {
        state.SkipWithError("no offscreen OpenGL ES 3.0 context");
        return;
    }
    for (auto _ : state) {
        d.engine.frame(1.0f / 60);
        d.renderer->draw(d.engine, 1280, 720);
        glFinish();
    }
}

// The second race of a run, so the first race's controls overlay is not in the picture.
const std::string kRace = "load race\nframes 2\nload race\nhold Up\nseconds 2\n";

/// A race frame from the chase camera, both cars on the move: world, cars, HUD and controls.
void BM_DrawRaceChase(benchmark::State& state) { drawLoop(state, kRace); }
/// The same race frame from the top-down camera.
void BM_DrawRaceTopDown(benchmark::State& state) { drawLoop(state, kRace + "key C\nframes 1\n"); }
/// The same race frame from the cockpit, the dashboard included.
void BM_DrawRaceCockpit(benchmark::State& state) {
    drawLoop(state, kRace + "key C\nframes 1\nkey C\nframes 1\n");
}
/// A garage frame: both showroom models turning on their floor, and the menu's widgets.
void BM_DrawGarage(benchmark::State& state) { drawLoop(state, "load m\nframes 10\n"); }
/// A sound-lab frame with the pedal held: the panel's rows and the live trace.
void BM_DrawSoundLab(benchmark::State& state) {
    drawLoop(state, "load soundlab\nframes 10\ndown Canvas/GasPedalButton\nseconds 2\n");
}
BENCHMARK(BM_DrawRaceChase)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DrawRaceTopDown)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DrawRaceCockpit)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DrawGarage)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DrawSoundLab)->Unit(benchmark::kMillisecond)->UseRealTime();

/// The program started in a window of the offscreen driver, quitting as soon as
/// its first frame is drawn: an upper bound on the time to the first frame (it
/// includes closing down).
void BM_StartToFirstFrame(benchmark::State& state) {
    const std::string events =
        (std::filesystem::temp_directory_path() / "revduel_bench_first_frame.txt").string();
    std::ofstream(events) << "1 quit\n";
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    for (auto _ : state) {
        pid_t pid = 0;
        const char* argv[] = {REVDUEL_PROGRAM, "--events", events.c_str(), nullptr};
        if (posix_spawn(&pid, REVDUEL_PROGRAM, nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
            state.SkipWithError("cannot start the program");
            return;
        }
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the program failed");
            return;
        }
    }
}
BENCHMARK(BM_StartToFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace
