// The game in a window: SDL's events become typed input (desktop/input.h)
// handed to the engine through the recorder, which also writes them as runner
// lines when asked to, and the frame loop runs each frame for the wall time it
// took. A recording replays the same game headless.
#include <SDL2/SDL.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "desktop/audio_device.h"
#include "desktop/context.h"
#include "desktop/events.h"
#include "desktop/fonts.h"
#include "desktop/frontend.h"
#include "desktop/input.h"
#include "engine/engine.h"
#include "engine/mixer.h"
#include "fileio/output.h"
#include "render/renderer.h"
#include "runner/recorder.h"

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

int runWindow(Engine& engine, const SceneObserver& observer, const DesktopOptions& options,
              std::uint32_t seed, std::ostream& err) {
    // The program's own handlers end a run on SIGINT and SIGTERM (fileio/interrupt.h).
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // On a phone: the back button is the game's Back, not the activity's end,
    // and the game turns only between the two landscapes (upright, the scenes
    // show the turn-your-phone notice). A desktop's SDL ignores both.
    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
    SDL_SetHint(SDL_HINT_ORIENTATIONS, "LandscapeLeft LandscapeRight");
    if (SDL_Init(SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER) != 0) return -1;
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
    // Smaller than this, a 4:3 layout's text and buttons are too small to use.
    SDL_SetWindowMinimumSize(context->window(), 640, 400);
    // Made again, as it was, whenever the GL context is lost.
    auto makeRenderer = [&] {
        auto made = std::make_unique<Renderer>(fontFilesThroughSdl);
        made->setObserver(&observer);
        made->setRenderScale(options.renderScale);
        return made;
    };
    auto renderer = makeRenderer();
    if (!renderer->text().ok()) {
        err << "revduel: " << renderer->text().error() << '\n';
        return 1;
    }

    // A frame's lines gather here and go to the file whole, at the frame's end:
    // a run that dies leaves a recording that replays up to it.
    fileio::OutputFile* record = options.record;
    std::ostringstream lines;
    auto flushLines = [&] {
        if (!record) return;
        record->write(lines.str());
        record->flush();
        lines.str("");
    };
    if (record)
        lines << "# revduel recording: replay with revduel --headless --script " << options.recordName
              << '\n';
    std::string ending = "quit";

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
    InputRecorder to(engine, record ? &lines : nullptr);
    to.begin(seed, "boot");
    int screenW = 0, screenH = 0;
    long frameNo = 0;
    using Clock = std::chrono::steady_clock;
    auto last = Clock::now();
    bool paused = false;
    for (bool running = true; running;) {
        if (options.stop && options.stop()) {
            ending = options.stopReason ? options.stopReason() : "stopped";
            break;
        }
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
            to.screen(static_cast<float>(sw), static_cast<float>(sh));
        }
        while (SDL_PollEvent(&e)) {
            const bool wasPaused = paused;
            paused = pausedAfter(e, paused);
            // The game hears of it through the recorder, so that a replay pauses where the window did.
            if (paused != wasPaused) to.background(paused);
            if (e.type == SDL_QUIT) running = false;
            else if (e.type == SDL_APP_TERMINATING) {
                // The system ends the app (a phone's task closed): the recording ends here, whole.
                ending = "ended by the system";
                running = false;
            } else if (e.type == SDL_RENDER_DEVICE_RESET) {
                // The GL context was lost (a phone may drop it in the
                // background) and SDL has made a new one current: every GL
                // object is made again. The scene holds none, so the game goes
                // on where it was.
                context->adoptCurrent();
                renderer.reset();
                renderer = makeRenderer();
            } else if (e.type == SDL_KEYDOWN && !e.key.repeat && e.key.keysym.sym == SDLK_F11) {
                context->setFullscreen(!context->fullscreen());
            } else if (e.type != SDL_WINDOWEVENT) {
                input.translate(e, pw, ph, to);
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
        // The frame loop caps a long stall (a debugger, a slow disk), so the cars
        // carry on instead of jumping.
        to.frame(std::chrono::duration<double>(now - last).count());
        last = now;
        flushLines();
        ++frameNo;
        if (engine.quitRequested()) break;

        renderer->draw(engine, w, h);
        context->present();
        if (frameNo == 1 && audio.open(mixer, err)) engine.setAudioOutput(&mixer);
        // A frame never starts sooner than the display refreshes. With a working
        // vsync the present has already waited and this sleeps not at all; an
        // offscreen or virtual display may accept a swap interval and not wait,
        // and then the game would run at whatever pace drawing allows.
        std::this_thread::sleep_until(now + refreshPeriod(*context));
    }
    to.note(ending);
    flushLines();
    audio.close();
    engine.setAudioOutput(nullptr);
    renderer.reset();  // its GL objects go before the context
    context.reset();
    SDL_Quit();
    return 0;
}

}  // namespace rd::desk
