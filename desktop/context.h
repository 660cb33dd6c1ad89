#pragma once
// An SDL window with an OpenGL ES 3.0 context: the desktop window, or an
// invisible one of SDL's offscreen video driver (EGL on Mesa's llvmpipe), which
// needs no display and no GPU and draws exactly what the window would.
#include <SDL2/SDL.h>

#include <memory>
#include <string>

namespace rd::desk {

struct WindowOptions {
    int width = 1280, height = 720;
    bool fullscreen = false;
    /// SDL's offscreen driver instead of the system's display.
    bool offscreen = false;
    const char* title = "revduel";
};

class GlContext {
public:
    /// Opens the window and its context; nullptr with `error` set when it cannot.
    static std::unique_ptr<GlContext> open(const WindowOptions& options, std::string& error);
    ~GlContext();
    GlContext(const GlContext&) = delete;
    GlContext& operator=(const GlContext&) = delete;

    SDL_Window* window() const { return window_; }
    /// The size of the picture in pixels (the window's, scaled on high-density screens).
    void drawableSize(int& width, int& height) const;
    void present() const { SDL_GL_SwapWindow(window_); }
    void setFullscreen(bool on);
    /// Takes the context current now as its own: the one SDL made after the
    /// old one was lost.
    void adoptCurrent();
    bool fullscreen() const { return fullscreen_; }
    /// Whether presenting waits for the display's refresh.

private:
    GlContext() = default;
    SDL_Window* window_ = nullptr;
    SDL_GLContext gl_ = nullptr;
    bool fullscreen_ = false;
    bool ownsVideo_ = false;
};

}  // namespace rd::desk
