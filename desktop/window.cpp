// The game in a window. Each frame the window's input becomes runner lines
// (`pointer ...`, `hold Up`, `key C`, `click PATH`, then `frame S`), which the
// runner carries out against the engine: the window drives the game through
// exactly the path a script does, so a recording of those lines replays the
// same game headless.
#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include "ads/service.h"
#include "desktop/audio_device.h"
#include "desktop/context.h"
#include "desktop/events.h"
#include "desktop/frontend.h"
#include "desktop/input.h"
#include "desktop/overlay.h"
#include "desktop/renderer.h"
#include "engine/engine.h"
#include "engine/frameloop.h"
#include "engine/mixer.h"

namespace rd::desk {

namespace {

/// One refresh of the window's display (1/60 s when the display does not say).
std::chrono::microseconds refreshPeriod(GlContext& context) {
    SDL_DisplayMode mode{};
    const int hz = SDL_GetWindowDisplayMode(context.window(), &mode) == 0 && mode.refresh_rate > 0
                       ? mode.refresh_rate
                       : 60;
    // A little short of it, so that a real vsync's wait is never pushed past a refresh.
    return std::chrono::microseconds(900000 / hz);
}

}  // namespace

int runWindow(Engine& engine, Desktop& desktop, const DesktopOptions& options, const RunnerOptions& runner,
              const RunnerCommands& table, std::ostream& out, std::ostream& err) {
    if (SDL_Init(SDL_INIT_EVENTS) != 0) return -1;
    WindowOptions wo;
    wo.width = options.width;
    wo.height = options.height;
    wo.fullscreen = options.fullscreen;
    std::string why;
    std::unique_ptr<GlContext> context = GlContext::open(wo, why);
    if (!context) {
        SDL_Quit();
        return -1;
    }
    auto renderer = std::make_unique<Renderer>();
    if (!renderer->text().ok()) {
        err << "revduel: " << renderer->text().error() << '\n';
        return 1;
    }
    renderer->setObserver(&desktop.observer());

    std::ofstream record;
    if (!options.record.empty()) {
        record.open(options.record);
        if (!record) {
            err << "revduel: cannot write " << options.record << '\n';
            return 1;
        }
        record << "# revduel recording: replay with revduel --headless --script " << options.record << "\n";
        record << "seed " << runner.seed << "\n";
    }

    EventScript scripted;
    if (!options.events.empty()) {
        std::ifstream in(options.events);
        const std::string problem = in ? scripted.read(in) : "cannot open";
        if (!problem.empty()) {
            err << "revduel: " << options.events << ":" << problem << '\n';
            return 2;
        }
    }

    // Sound, live: the device's thread pulls the mixer; without a device the game
    // is silent. It opens once the first frame is on screen, so that the picture
    // does not wait for the sound system (the boot screen has no sound of its own).
    Mixer mixer;
    AudioDevice audio;

    InputMap input;
    std::string lines = "load boot\n";
    int screenW = 0, screenH = 0;
    long frameNo = 0;
    using Clock = std::chrono::steady_clock;
    auto last = Clock::now();
    bool paused = false;
    int status = 0;
    for (bool running = true; running;) {
        scripted.push(frameNo);
        SDL_Event e;
        int w = 0, h = 0, pw = 0, ph = 0;
        context->drawableSize(w, h);
        SDL_GetWindowSize(context->window(), &pw, &ph);
        // The engine's screen follows the window's shape; a replay gets the same.
        int sw = 0, sh = 0;
        InputMap::screenFor(pw, ph, sw, sh);
        if (sw != screenW || sh != screenH) {
            screenW = sw, screenH = sh;
            lines += "screen " + std::to_string(sw) + " " + std::to_string(sh) + "\n";
        }
        while (SDL_PollEvent(&e)) {
            const bool wasPaused = paused;
            paused = pausedAfter(e, paused);
            // The game hears of it as a line, so that a replay pauses where the window did.
            if (paused != wasPaused) lines += paused ? "background on\n" : "background off\n";
            if (e.type == SDL_QUIT) running = false;
            else if (e.type == SDL_KEYDOWN && !e.key.repeat && e.key.keysym.sym == SDLK_F11) {
                context->setFullscreen(!context->fullscreen());
            } else if (e.type != SDL_WINDOWEVENT) {
                const InputMap::Result r = input.translate(engine, e, pw, ph, lines);
                if (r == InputMap::Result::Quit) running = false;
            }
        }
        if (!running) break;
        if (audio.isOpen() && audio.paused() != paused) audio.pause(paused);
        if (paused) {
            // A minimised window sleeps until something happens, and its game and sound wait.
            SDL_WaitEventTimeout(nullptr, 200);
            last = Clock::now();
            continue;
        }
        const auto now = Clock::now();
        // A long stall (a debugger, a slow disk) gives the game at most the
        // frame loop's cap, so the cars carry on instead of jumping.
        const double dt = std::clamp(std::chrono::duration<double>(now - last).count(), 0.0,
                                     static_cast<double>(FrameLoop::kDefaultMaxFrame));
        last = now;
        char frame[48];
        std::snprintf(frame, sizeof frame, "frame %.9g\n", static_cast<double>(static_cast<float>(dt)));
        lines += frame;
        std::istringstream script(lines);
        if (record) record << lines;
        const int rc = runScript(engine, script, "window", out, err, runner, table);
        lines.clear();
        ++frameNo;
        if (rc != 0) {
            status = rc;
            break;
        }

        renderer->draw(engine, w, h);
        context->present();
        if (frameNo == 1 && audio.open(mixer, err)) engine.setAudioOutput(&mixer);
        // A frame never starts sooner than the display refreshes. With a working
        // vsync the present has already waited and this sleeps not at all; an
        // offscreen or virtual display may accept a swap interval and not wait,
        // and then the game would run at whatever pace drawing allows.
        std::this_thread::sleep_until(now + refreshPeriod(*context));
    }
    if (record) record << "# quit\n";
    audio.close();
    engine.setAudioOutput(nullptr);
    renderer.reset();  // its GL objects go before the context
    context.reset();
    SDL_Quit();
    return status;
}

}  // namespace rd::desk
