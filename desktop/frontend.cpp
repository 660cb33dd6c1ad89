/*
 * Joins the game window and the offscreen screenshots into one front end, both drawing from the
 * same scene observer. The observer is either owned and attached to the engine here, or borrowed
 * from the caller, who must keep it alive.
 */
#include "desktop/frontend.h"

#include <SDL2/SDL.h>

#include "engine/engine.h"

namespace rd::desk {

// own_ is declared before observer_ and so is built first, which lets observer_ take its address.
Desktop::Desktop(Engine& engine, int width, int height, float renderScale)
    : own_(std::in_place), observer_(&*own_) {
    own_->attach(engine);
    screenshots_ = std::make_unique<Screenshots>(width, height, observer_, renderScale);
}

Desktop::Desktop(int width, int height, const SceneObserver* observer, float renderScale)
    : observer_(observer),
      screenshots_(std::make_unique<Screenshots>(width, height, observer, renderScale)) {}

Desktop::~Desktop() = default;

void logThroughSdl(const std::string& line) { SDL_Log("%s", line.c_str()); }

int Desktop::runWindow(Engine& engine, const DesktopOptions& options, std::uint32_t seed, std::ostream& err) {
    // The desk:: picks the free function; a bare name would find this member.
    return desk::runWindow(engine, *observer_, options, seed, err);
}

}  // namespace rd::desk

// The module's entry (desktop/module.h).
extern "C" rd::desk::FrontEnd* revduel_desktop_front_end(int width, int height, float renderScale,
                                                         const rd::gfx::SceneObserver* observer) {
    return new rd::desk::Desktop(width, height, observer, renderScale);
}
