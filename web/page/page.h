#pragma once
// The page: the game on a canvas of the browser's, the web's platform backend.
// The canvas gets a WebGL 2 context that the renderer (render/) draws through
// unchanged; the browser's touch, mouse, keyboard, visibility and history
// events become typed input (web/page/input.h); the browser's animation frames
// drive the frame loop through the recorder, each frame for the wall time it
// took; Web Audio plays the mixer (web/page/audio.h) once the first gesture
// allows it. The first tap on a touch screen also asks for full screen and a
// landscape lock, where the browser grants them.
//
// What the page shows of itself to its scripts and tests is one JS global,
// `revduel` (web/README.md).
#include <cstdint>
#include <string>

namespace rd {
class Engine;
}

namespace rd::gfx {
class SceneObserver;
}

namespace rd::web {

struct PageOptions {
    std::uint32_t seed = 1;
    /// The canvas's CSS selector.
    std::string canvas = "#canvas";
    /// Draw the engine's state as it is and never run a frame (after a script:
    /// the page then shows what a headless screenshot of it would).
    bool frozen = false;
    /// What the drawing remembers of the run (race starts, the advert's time
    /// up, the sound lab's trace): attached before the first frame, a
    /// script's included, and kept as long as the page. Null draws without.
    const gfx::SceneObserver* observer = nullptr;
    /// The 3D view's share of the canvas's device pixels, 0.5..1; 0 picks it
    /// from their count, as the canvas's size changes (gfx::defaultRenderScale).
    float renderScale = 0;
};

/// Opens the canvas's context and starts the page's main loop, which then
/// owns `engine` (it must outlive the page: the loop runs after main returns).
/// Returns false, having said why on the console, when WebGL 2 is missing.
bool startPage(Engine& engine, const PageOptions& options);

}  // namespace rd::web
