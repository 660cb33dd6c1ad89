#include "desktop/context.h"

#include <GLES3/gl3.h>

#include <cstdlib>
#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>
#include <link.h>
#endif

namespace rd::desk {

namespace {

#if defined(__SANITIZE_ADDRESS__)
/// The OpenGL driver, which EGL loads at run time, keeps a few allocations to
/// the end of the process and is unloaded before the leak check runs, which
/// then cannot name it. Kept loaded, its frames carry its library's name, and
/// the suppressions the sanitizer build points the program at
/// (desktop/lsan.supp) match them: a leak of our own still fails the run.
void keepDriverLoaded() {
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void*) {
            const char* name = info->dlpi_name;
            if (!name || !*name) return 0;
            for (const char* driver : {"dri", "mesa", "gallium", "glapi", "libEGL", "libGL", "LLVM"})
                if (std::strstr(name, driver)) {
                    dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
                    break;
                }
            return 0;
        },
        nullptr);
}
#endif

// A variable that exists but is empty counts as not set.
bool set(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}

}  // namespace

std::unique_ptr<GlContext> GlContext::open(const WindowOptions& options, std::string& error) {
    if (options.offscreen) {
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
    }
#if defined(__linux__) && !defined(__ANDROID__)
    else if (!set("SDL_VIDEODRIVER")) {
        // A Linux desktop: left to itself SDL falls back on its offscreen
        // driver, an invisible window; a player without a display is told so
        // instead. Only the displays that are there are tried, so that no
        // probe complains. Elsewhere (a phone) SDL's one driver is the display.
        std::string drivers;
        if (set("WAYLAND_DISPLAY")) drivers += "wayland,";
        if (set("DISPLAY")) drivers += "x11,";
        drivers += "KMSDRM";
        SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
    }
#endif
    std::unique_ptr<GlContext> c(new GlContext);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = SDL_GetError();
        return nullptr;
    }
    c->ownsVideo_ = true;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    if (options.offscreen) flags |= SDL_WINDOW_HIDDEN;
    c->window_ = SDL_CreateWindow(options.title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  options.width, options.height, flags);
    if (!c->window_) {
        error = SDL_GetError();
        return nullptr;
    }
    c->fullscreen_ = options.fullscreen;
    c->gl_ = SDL_GL_CreateContext(c->window_);
    if (!c->gl_) {
        error = std::string("OpenGL ES 3.0: ") + SDL_GetError();
        return nullptr;
    }
    SDL_GL_MakeCurrent(c->window_, c->gl_);
#if defined(__SANITIZE_ADDRESS__)
    keepDriverLoaded();
#endif
    if (!options.offscreen) SDL_GL_SetSwapInterval(1);
    return c;
}

GlContext::~GlContext() {
    // The reverse of the order of creation: the context needs its window, and both need the video
    // subsystem.
    if (gl_) SDL_GL_DeleteContext(gl_);
    if (window_) SDL_DestroyWindow(window_);
    if (ownsVideo_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void GlContext::drawableSize(int& width, int& height) const {
    SDL_GL_GetDrawableSize(window_, &width, &height);
}

void GlContext::adoptCurrent() {
    if (SDL_GLContext current = SDL_GL_GetCurrentContext()) gl_ = current;
}

void GlContext::setFullscreen(bool on) {
    // The flag follows the window only when SDL accepts the change.
    if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0) fullscreen_ = on;
}

}  // namespace rd::desk
