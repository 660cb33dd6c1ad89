// Drawing a frame on Mesa's llvmpipe (no GPU): the race from each camera at a
// laptop's 1280 x 720 and a phone's 2400 x 1080 (the size in the name, e.g.
// BM_DrawRaceChase/2400x1080), the garage and the sound lab at 1280 x 720, each
// to glFinish so that the rasterising counts; with the draw calls, triangles and
// state changes of a frame as counters; and the program's start to its first
// drawn frame. The 3D view is drawn at the size's default render scale (the
// `scale` counter; 1280 x 720 and smaller at 1), and at 2400 x 1080 also at full
// resolution (`/full`), the picture before the scale. llvmpipe rasterises on as
// many threads as the machine has cores; LP_NUM_THREADS=2 in the environment
// gives it a phone's two.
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
#include "engine/engine.h"
#include "render/gpu.h"
#include "render/observer.h"
#include "render/renderer.h"
#include "runner/runner.h"
#include "scenes/scenes.h"
#include "sounddesign/library.h"

extern char** environ;

namespace {

using namespace rd;

struct Drawing {
    Engine engine;
    gfx::SceneObserver observer;
    std::unique_ptr<desk::GlContext> context;
    std::unique_ptr<gfx::Renderer> renderer;

    Drawing(const std::string& script, int width, int height) {
        registerGameScenes(engine);
        finishClips();  // made before anything is timed, not in the background beside it
        observer.attach(engine);
        desk::WindowOptions options;
        options.offscreen = true;
        options.width = width;
        options.height = height;
        std::string error;
        context = desk::GlContext::open(options, error);
        if (!context) return;
        renderer = std::make_unique<gfx::Renderer>();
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

/// `scale` 0 for the size's default.
void drawLoop(benchmark::State& state, const std::string& script, int width = 1280, int height = 720,
              float scale = 0) {
    Drawing d(script, width, height);
    if (!d.renderer) {
        state.SkipWithError("no offscreen OpenGL ES 3.0 context");
        return;
    }
    d.renderer->setRenderScale(scale);
    int drawnWidth = 0, drawnHeight = 0;
    d.context->drawableSize(drawnWidth, drawnHeight);
    if (drawnWidth < width || drawnHeight < height) {
        state.SkipWithError("the offscreen window is smaller than the size asked for");
        return;
    }
    const gfx::DrawCounts before = gfx::drawCounts();
    for (auto _ : state) {
        d.engine.frame(1.0f / 60);
        d.renderer->draw(d.engine, width, height);
        glFinish();
    }
    const gfx::DrawCounts& after = gfx::drawCounts();
    const auto perFrame = [](long long n) {
        return benchmark::Counter(static_cast<double>(n), benchmark::Counter::kAvgIterations);
    };
    state.counters["draws"] = perFrame(after.drawCalls - before.drawCalls);
    state.counters["triangles"] = perFrame(after.triangles - before.triangles);
    state.counters["states"] = perFrame(after.stateChanges - before.stateChanges);
    state.counters["scale"] = d.renderer->renderScale(width, height);
}

// The second race of a run, so the first race's controls overlay is not in the picture.
const std::string kRace = "load race\nframes 2\nload race\nhold Up\nseconds 2\n";

/// The race's views, each at each size: the chase camera with both cars on the
/// move (world, cars, HUD and controls), the top-down camera, the cockpit with
/// its dashboard.
const bool kRaceViews = [] {
    const struct {
        const char* name;
        std::string script;
    } views[] = {
        {"BM_DrawRaceChase", kRace},
        {"BM_DrawRaceTopDown", kRace + "key C\nframes 1\n"},
        {"BM_DrawRaceCockpit", kRace + "key C\nframes 1\nkey C\nframes 1\n"},
    };
    const struct {
        int width, height;
        float scale;
        const char* suffix;
    } sizes[] = {{1280, 720, 0, ""}, {2400, 1080, 0, ""}, {2400, 1080, 1, "/full"}};
    for (const auto& v : views)
        for (const auto& s : sizes)
            benchmark::RegisterBenchmark((std::string(v.name) + '/' + std::to_string(s.width) + 'x' +
                                          std::to_string(s.height) + s.suffix)
                                             .c_str(),
                                         [script = v.script, s](benchmark::State& state) {
                                             drawLoop(state, script, s.width, s.height, s.scale);
                                         })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
    return true;
}();
/// A garage frame: both showroom models turning on their floor, and the menu's widgets.
void BM_DrawGarage(benchmark::State& state) { drawLoop(state, "load m\nframes 10\n"); }
/// A sound-lab frame with the pedal held: the panel's rows and the live trace.
void BM_DrawSoundLab(benchmark::State& state) {
    drawLoop(state, "load soundlab\nframes 10\ndown Canvas/GasPedalButton\nseconds 2\n");
}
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
