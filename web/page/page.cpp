#include "web/page/page.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <memory>
#include <sstream>

#include "engine/engine.h"
#include "engine/mixer.h"
#include "render/renderer.h"
#include "runner/recorder.h"
#include "runner/runner.h"
#include "sounddesign/library.h"
#include "web/page/audio.h"
#include "web/page/input.h"

namespace rd::web {

namespace {

// clang-format off
// The browser's back (button or gesture) as Back: one history entry of ours
// is always on top, and going back from it calls in and puts it back.
EM_JS(void, revduel_listen_for_back, (), {
    history.pushState({revduel: true}, "");
    window.addEventListener('popstate', () => {
        if (Module.revduelQuit) return;
        history.pushState({revduel: true}, "");
        Module._revduel_back();
    });
});

// Full screen and a landscape lock, asked for inside a tap's handler, where
// the browser allows it; a refusal leaves the page as it is.
EM_JS(void, revduel_go_fullscreen, (), {
    const root = document.documentElement;
    const ask = root.requestFullscreen || root.webkitRequestFullscreen;
    if (!ask || document.fullscreenElement || document.webkitFullscreenElement) return;
    const lock = () => {
        if (screen.orientation && screen.orientation.lock) screen.orientation.lock('landscape').catch(() => {});
    };
    try {
        const asked = ask.call(root, {navigationUI: 'hide'});
        if (asked && asked.then) asked.then(lock).catch(() => {});
        else lock();
    } catch (e) {}
});

// The edges a notch or rounded corners cover, in CSS pixels (left, top, right,
// bottom), from an invisible element of the page padded by the browser's safe
// area: the page is laid out under them (viewport-fit=cover).
EM_JS(void, revduel_safe_area, (double* out), {
    const probe = document.getElementById('safe-area');
    const style = probe ? getComputedStyle(probe) : null;
    const px = (v) => parseFloat(v) || 0;
    const edges = style ? [px(style.paddingLeft), px(style.paddingTop), px(style.paddingRight), px(style.paddingBottom)]
                        : [0, 0, 0, 0];
    for (let i = 0; i < 4; ++i) HEAPF64[(out >> 3) + i] = edges[i];
});

// The device's orientation, for tilt steering. A desktop browser knows the
// event but has no sensor: it sends, if anything, one event of nulls, and the
// game's switch stays hidden; the first event with angles shows it. A browser
// that asks the player first (Safari on a phone) reports nothing until
// allowed: the sensor counts as there, and the tap that switches tilt on asks
// (revduel_ask_for_tilt).
EM_JS(void, revduel_listen_for_tilt, (), {
    const E = window.DeviceOrientationEvent;
    if (!E) return;
    const asks = typeof E.requestPermission === 'function';
    Module.revduelTilt = {asks: asks, asked: false};
    const angle = () => {
        if (screen.orientation && typeof screen.orientation.angle === 'number') return screen.orientation.angle;
        return typeof window.orientation === 'number' ? window.orientation : 0;
    };
    const number = (v) => (typeof v === 'number' ? v : NaN);
    window.addEventListener('deviceorientation', (e) => {
        if (e.beta === null && e.gamma === null) return;
        Module._revduel_orientation(number(e.beta), number(e.gamma), angle());
    });
    // Asked outside a gesture, a browser that needs none answers at once and
    // its events tell; one that wants a tap refuses, and the sensor counts as
    // there until the player says no.
    if (!asks) return;
    try {
        E.requestPermission().then((answer) => { Module.revduelTilt.asks = false; }, () => Module._revduel_tilt_sensor(1));
    } catch (e) {
        Module._revduel_tilt_sensor(1);
    }
});

// Inside a tap's handler, where the browser allows the question: a refusal
// takes the switch away again.
EM_JS(void, revduel_ask_for_tilt, (), {
    const t = Module.revduelTilt;
    if (!t || !t.asks || t.asked) return;
    t.asked = true;
    const refused = () => Module._revduel_tilt_sensor(0);
    try {
        DeviceOrientationEvent.requestPermission().then((answer) => { if (answer !== 'granted') refused(); }, refused);
    } catch (e) {
        refused();
    }
});

EM_JS(void, revduel_sound_hint, (int show), {
    const hint = document.getElementById('sound-hint');
    if (hint) hint.hidden = !show;
});

// The page's hooks for its scripts and tests (web/README.md).
EM_JS(void, revduel_publish, (int frames, const char* scene, int screenW, int screenH, int paused,
                              double frameMs, int audio, double audioFrames, double audioClock,
                              double underruns, double mixerUnderruns, double peak, int fingers,
                              double worstMs, double lead, int lost, double renderScale), {
    const r = window.revduel = window.revduel || {};
    r.frames = frames;
    r.scene = UTF8ToString(scene);
    r.screen = {width: screenW, height: screenH};
    r.paused = !!paused;
    r.frameMs = frameMs;
    r.worstFrameMs = worstMs;
    r.contextLost = !!lost;
    r.renderScale = renderScale;
    r.fingers = fingers;
    r.audio = {started: !!audio, framesQueued: audioFrames, clock: audioClock, rate: 48000,
               underruns: underruns, mixerUnderruns: mixerUnderruns, peak: peak, lead: lead};
    if (frames === 1 && !r.firstFrameMs) {
        r.firstFrameMs = performance.now();
        console.log('revduel: first frame drawn at ' + r.firstFrameMs.toFixed(0) + ' ms');
        if (r.onFirstFrame) r.onFirstFrame();
    }
});

EM_JS(void, revduel_ended, (), {
    Module.revduelQuit = true;
    const r = window.revduel = window.revduel || {};
    r.ended = true;
    console.log('revduel: the game has ended');
    const end = document.getElementById('ended');
    if (end) end.hidden = false;
    history.go(-2);
});
// clang-format on

constexpr double kMaxPixelRatio = 2;

struct Page {
    Engine& engine;
    PageOptions options;
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE gl = 0;
    std::unique_ptr<gfx::Renderer> renderer;
    InputRecorder to;
    WebInput input;
    Mixer mixer;
    WebAudio audio;
    double last = 0;
    long frames = 0;
    int screenW = 0, screenH = 0;
    double cssW = 0, cssH = 0, safeW = 0, safeH = 0;
    bool hidden = false, touched = false;
    /// The browser took the GL context away (a phone short of memory, the GPU
    /// reset): the game runs on undrawn until it is given back.
    bool contextLost = false;
    double frameMs = 0, worstMs = 0;
    /// The canvas's size in device pixels at the last frame drawn.
    int drawnW = 0, drawnH = 0;

    Page(Engine& e, const PageOptions& o) : engine(e), options(o), to(e), input(to) {}

    /// The canvas at the page's size in device pixels, and the engine's screen its shape.
    void fitCanvas() {
        double w = 0, h = 0;
        emscripten_get_element_css_size(options.canvas.c_str(), &w, &h);
        if (w <= 0 || h <= 0) return;
        const double ratio = std::min(emscripten_get_device_pixel_ratio(), kMaxPixelRatio);
        const int pw = static_cast<int>(std::lround(w * ratio)),
                  ph = static_cast<int>(std::lround(h * ratio));
        int cw = 0, ch = 0;
        emscripten_get_canvas_element_size(options.canvas.c_str(), &cw, &ch);
        if (cw != pw || ch != ph) emscripten_set_canvas_element_size(options.canvas.c_str(), pw, ph);
        cssW = w, cssH = h;
        input.setCanvas(w, h);
        if (options.frozen) return;  // a script's screen is the script's
        int sw = 0, sh = 0;
        WebInput::screenFor(w, h, sw, sh);
        if (sw != screenW || sh != screenH) {
            screenW = sw, screenH = sh;
            to.screen(static_cast<float>(sw), static_cast<float>(sh));
        }
        // The layout keeps its controls out of a notch, as with the desktop's
        // --safe-area. The insets change with the size or the rotation; read
        // twice a second besides, in case the browser settles them late.
        const bool resized = w != safeW || h != safeH;
        if (!resized && frames % 30 != 0) return;
        safeW = w, safeH = h;
        double edges[4] = {};
        revduel_safe_area(edges);
        const auto unit = [&](double css) { return static_cast<float>(css * sh / h); };
        const Insets insets{unit(edges[0]), unit(edges[1]), unit(edges[2]), unit(edges[3])};
        if (!(insets == engine.screen().safeArea())) engine.screen().setSafeArea(insets);
    }

    /// A tap's end at CSS pixels (x, y): where it switches tilt steering on,
    /// the browser may want the player's leave for the sensor, asked now.
    void tapEnded(double x, double y) {
        const Rect area = engine.tilt().askArea();
        if (area.w > 0 && area.contains(input.toScreen(x, y))) revduel_ask_for_tilt();
    }

    /// The first gesture: sound may start, and on a touch screen full screen.
    void gesture(bool touch) {
        if (!audio.started() && !options.frozen && audio.start(mixer)) {
            engine.setAudioOutput(&mixer);
            revduel_sound_hint(0);
        }
        if (touch && !touched) revduel_go_fullscreen();
        touched = touched || touch;
    }

    void setHidden(bool now) {
        if (now == hidden) return;
        hidden = now;
        if (hidden) input.releaseAll();
        // The game hears of it through the recorder, as of a minimised window.
        to.background(hidden);
        audio.pause(hidden);
        last = emscripten_get_now();
        publish();
    }

    void step() {
        const double started = emscripten_get_now();
        fitCanvas();
        if (hidden) {
            // Browsers give a hidden page no frames; if one comes, the game waits.
            publish();
            return;
        }
        if (!options.frozen) {
            // The frame loop caps a long stall, so the cars carry on instead of jumping.
            to.frame(frames == 0 ? 0.0 : (started - last) / 1000.0);
            if (engine.quitRequested()) {
                emscripten_cancel_main_loop();
                audio.pause(true);
                revduel_ended();
                return;
            }
        }
        last = started;
        int pw = 0, ph = 0;
        emscripten_get_canvas_element_size(options.canvas.c_str(), &pw, &ph);
        if (!contextLost) renderer->draw(engine, pw, ph);
        drawnW = pw, drawnH = ph;
        audio.pump();
        ++frames;
        const double spent = emscripten_get_now() - started;
        frameMs = frames == 1 ? spent : frameMs + (spent - frameMs) * 0.05;
        worstMs = std::max(worstMs, spent);
        // The clips are made here without worker threads: a batch in a frame's
        // spare time, so that the first race waits less for its engine sound.
        if (spent < 8 && !options.frozen) makeNextClipBatch();
        publish();
    }

    void publish() const {
        revduel_publish(static_cast<int>(frames), engine.activeSceneName().c_str(), screenW, screenH, hidden,
                        frameMs, audio.started(), static_cast<double>(audio.framesQueued()), audio.clock(),
                        static_cast<double>(audio.underruns()), static_cast<double>(mixer.underruns()),
                        static_cast<double>(audio.peak()), input.fingersDown(), worstMs, audio.lead(),
                        contextLost, renderer ? renderer->renderScale(drawnW, drawnH) : 0.0);
    }
};

Page* thePage = nullptr;

gfx::FontFiles packedFonts() {
    return gfx::readFontFiles("/data/DejaVuSans.ttf", "/data/DejaVuSans-Bold.ttf");
}

/// The page's renderer, the same on the first context and on every one given back.
std::unique_ptr<gfx::Renderer> makeRenderer(const PageOptions& options) {
    auto renderer = std::make_unique<gfx::Renderer>(packedFonts);
    renderer->setObserver(options.observer);
    renderer->setRenderScale(options.renderScale);
    return renderer;
}

EM_BOOL onContextLost(int, const void*, void* user) {
    static_cast<Page*>(user)->contextLost = true;
    return EM_TRUE;  // taken: the browser may then give the context back
}

EM_BOOL onContextRestored(int, const void*, void* user) {
    // A restored context has none of the old objects: a new renderer makes
    // its own (the old one's names mean nothing to the new context).
    auto* page = static_cast<Page*>(user);
    emscripten_webgl_make_context_current(page->gl);
    page->renderer = makeRenderer(page->options);
    page->contextLost = false;
    return EM_TRUE;
}

EM_BOOL onTouch(int type, const EmscriptenTouchEvent* e, void* user) {
    auto* page = static_cast<Page*>(user);
    if (page->options.frozen) return EM_TRUE;
    const WebInput::TouchPhase phase = type == EMSCRIPTEN_EVENT_TOUCHSTART  ? WebInput::TouchPhase::Start
                                       : type == EMSCRIPTEN_EVENT_TOUCHMOVE ? WebInput::TouchPhase::Move
                                       : type == EMSCRIPTEN_EVENT_TOUCHEND  ? WebInput::TouchPhase::End
                                                                            : WebInput::TouchPhase::Cancel;
    for (int i = 0; i < e->numTouches; ++i) {
        const EmscriptenTouchPoint& t = e->touches[i];
        if (!t.isChanged) continue;
        page->input.touch(phase, t.identifier, static_cast<double>(t.targetX),
                          static_cast<double>(t.targetY));
        if (type == EMSCRIPTEN_EVENT_TOUCHEND)
            page->tapEnded(static_cast<double>(t.targetX), static_cast<double>(t.targetY));
    }
    // Browsers allow sound and full screen on a touch's end, not its start.
    if (type == EMSCRIPTEN_EVENT_TOUCHEND) page->gesture(true);
    // Taken: no scrolling, no zoom, and no mouse events made from the touch.
    return EM_TRUE;
}

EM_BOOL onMouse(int type, const EmscriptenMouseEvent* e, void* user) {
    auto* page = static_cast<Page*>(user);
    if (page->options.frozen) return EM_FALSE;
    const PointerPhase phase = type == EMSCRIPTEN_EVENT_MOUSEDOWN ? PointerPhase::Down
                               : type == EMSCRIPTEN_EVENT_MOUSEUP ? PointerPhase::Up
                                                                  : PointerPhase::Move;
    page->input.mouse(phase, phase == PointerPhase::Move ? -1 : e->button, static_cast<double>(e->targetX),
                      static_cast<double>(e->targetY));
    if (type == EMSCRIPTEN_EVENT_MOUSEUP) {
        page->tapEnded(static_cast<double>(e->targetX), static_cast<double>(e->targetY));
        page->gesture(false);
    }
    return EM_TRUE;
}

EM_BOOL onKey(int type, const EmscriptenKeyboardEvent* e, void* user) {
    auto* page = static_cast<Page*>(user);
    if (page->options.frozen || e->ctrlKey || e->altKey || e->metaKey) return EM_FALSE;
    const bool used = page->input.key(e->key, type == EMSCRIPTEN_EVENT_KEYDOWN, e->repeat);
    if (type == EMSCRIPTEN_EVENT_KEYUP) page->gesture(false);
    return used ? EM_TRUE : EM_FALSE;
}

EM_BOOL onVisibility(int, const EmscriptenVisibilityChangeEvent* e, void* user) {
    static_cast<Page*>(user)->setHidden(e->hidden);
    return EM_FALSE;
}

EM_BOOL onBlur(int, const EmscriptenFocusEvent*, void* user) {
    // Keys let go while another window has the keyboard never report their release.
    static_cast<Page*>(user)->input.releaseAll();
    return EM_FALSE;
}

void stepPage(void* page) { static_cast<Page*>(page)->step(); }

}  // namespace

bool startPage(Engine& engine, const PageOptions& options) {
    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.majorVersion = 2;
    attributes.minorVersion = 0;
    attributes.alpha = EM_FALSE;
    attributes.depth = EM_TRUE;
    attributes.antialias = EM_FALSE;
    // A screenshot of the page (a test's) reads the canvas after the frame.
    attributes.preserveDrawingBuffer = options.frozen ? EM_TRUE : EM_FALSE;
    attributes.powerPreference = EM_WEBGL_POWER_PREFERENCE_HIGH_PERFORMANCE;
    const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE gl =
        emscripten_webgl_create_context(options.canvas.c_str(), &attributes);
    if (gl <= 0) {
        std::cerr << "revduel: this browser has no WebGL 2\n";
        return false;
    }
    emscripten_webgl_make_context_current(gl);

    auto* page = new Page(engine, options);  // lives as long as the page
    page->gl = gl;
    page->renderer = makeRenderer(options);
    if (!page->renderer->text().ok()) {
        std::cerr << "revduel: " << page->renderer->text().error() << '\n';
        return false;
    }
    thePage = page;
    if (!options.frozen) page->to.begin(options.seed, "boot");

    const char* canvas = options.canvas.c_str();
    emscripten_set_touchstart_callback(canvas, page, EM_FALSE, onTouch);
    emscripten_set_touchmove_callback(canvas, page, EM_FALSE, onTouch);
    emscripten_set_touchend_callback(canvas, page, EM_FALSE, onTouch);
    emscripten_set_touchcancel_callback(canvas, page, EM_FALSE, onTouch);
    emscripten_set_mousedown_callback(canvas, page, EM_FALSE, onMouse);
    emscripten_set_mouseup_callback(canvas, page, EM_FALSE, onMouse);
    emscripten_set_mousemove_callback(canvas, page, EM_FALSE, onMouse);
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, page, EM_FALSE, onKey);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, page, EM_FALSE, onKey);
    emscripten_set_visibilitychange_callback(page, EM_FALSE, onVisibility);
    emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, page, EM_FALSE, onBlur);
    emscripten_set_webglcontextlost_callback(canvas, page, EM_FALSE, onContextLost);
    emscripten_set_webglcontextrestored_callback(canvas, page, EM_FALSE, onContextRestored);
    if (!options.frozen) {
        revduel_listen_for_back();
        revduel_listen_for_tilt();
        revduel_sound_hint(1);
    }
    EmscriptenVisibilityChangeEvent visibility;
    if (emscripten_get_visibility_status(&visibility) == EMSCRIPTEN_RESULT_SUCCESS)
        page->hidden = visibility.hidden;
    page->last = emscripten_get_now();
    // The browser's animation frames: one a display refresh, none while hidden.
    emscripten_set_main_loop_arg(stepPage, page, 0, EM_FALSE);
    return true;
}

}  // namespace rd::web

extern "C" {

EMSCRIPTEN_KEEPALIVE void revduel_back() {
    if (rd::web::thePage && !rd::web::thePage->options.frozen) rd::web::thePage->input.back();
}

/// Runs runner lines against the live game (`print race`, say) and returns
/// what they print; the page's tests read the game's state through it. The
/// string lives until the next call.
/// A `deviceorientation` event's angles (degrees; NaN for one it lacks) and
/// the screen's orientation angle.
EMSCRIPTEN_KEEPALIVE void revduel_orientation(double beta, double gamma, double screenAngle) {
    if (rd::web::thePage && !rd::web::thePage->options.frozen)
        rd::web::thePage->input.orientation(beta, gamma, screenAngle);
}

/// The sensor there (it will report once allowed) or not (the player refused it).
EMSCRIPTEN_KEEPALIVE void revduel_tilt_sensor(int present) {
    if (rd::web::thePage && !rd::web::thePage->options.frozen)
        rd::web::thePage->input.orientationSensor(present != 0);
}

EMSCRIPTEN_KEEPALIVE const char* revduel_run(const char* lines) {
    static std::string printed;
    if (!rd::web::thePage) return "";
    std::istringstream in(lines);
    std::ostringstream out, err;
    rd::RunnerOptions options;
    options.seed = rd::web::thePage->options.seed;
    rd::runScript(rd::web::thePage->engine, in, "revduel.run", out, err, options);
    printed = out.str() + err.str();
    return printed.c_str();
}

}  // extern "C"
