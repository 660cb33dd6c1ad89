#pragma once
// Screenshots without a display: the renderer in a window of SDL's offscreen
// driver, drawing the engine's current state exactly as the desktop window
// would, written as a PNG.
#include <memory>
#include <string>

#include "desktop/png.h"

namespace rd {
class Engine;
}

namespace rd::gfx {
class Renderer;
class SceneObserver;
}  // namespace rd::gfx

namespace rd::desk {

class GlContext;
using gfx::Renderer;
using gfx::SceneObserver;

class Screenshots {
public:
    /// `renderScale` as Renderer::setRenderScale takes it (0: the size's default).
    Screenshots(int width, int height, const SceneObserver* observer, float renderScale = 0);
    ~Screenshots();
    /// Draws the engine's state; "" or what went wrong (no context, no font).
    std::string draw(Engine& engine, Pixels& out);
    /// Draws and encodes a PNG file's bytes; "" or what went wrong.
    std::string encode(Engine& engine, std::string& png);
    /// Draws and writes a PNG (complete or not at all); "" or what went wrong.
    std::string write(Engine& engine, const std::string& path);
    /// The renderer of the last draw (its texts), or null before the first.
    const Renderer* renderer() const { return renderer_.get(); }
    int width() const { return width_; }
    int height() const { return height_; }

private:
    std::string open();
    int width_, height_;
    const SceneObserver* observer_;
    float renderScale_;
    std::unique_ptr<GlContext> context_;
    std::unique_ptr<Renderer> renderer_;
};

}  // namespace rd::desk
