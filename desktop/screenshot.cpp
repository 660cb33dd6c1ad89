/*
 * Draws an engine's current state into an offscreen GL context and hands it back as pixels, PNG
 * bytes or a PNG file. encode() and write() both go through draw(), which has open() make the
 * context and the renderer on first use; later draws reuse them. Errors travel up as text, with an
 * empty string for success.
 */
#include "desktop/screenshot.h"

#include "desktop/context.h"
#include "desktop/fonts.h"
#include "render/renderer.h"

namespace rd::desk {

Screenshots::Screenshots(int width, int height, const SceneObserver* observer, float renderScale)
    : width_(width), height_(height), observer_(observer), renderScale_(renderScale) {}

Screenshots::~Screenshots() {
    renderer_.reset();  // its GL objects go before the context
    context_.reset();
}

std::string Screenshots::open() {
    if (renderer_) return "";
    WindowOptions options;
    options.width = width_;
    options.height = height_;
    options.offscreen = true;
    std::string error;
    context_ = GlContext::open(options, error);
    if (!context_) return "no offscreen OpenGL ES 3.0 context: " + error;
    renderer_ = std::make_unique<Renderer>(fontFilesThroughSdl);
    if (!renderer_->text().ok()) return renderer_->text().error();
    renderer_->setObserver(observer_);
    renderer_->setRenderScale(renderScale_);
    return "";
}

std::string Screenshots::draw(Engine& engine, Pixels& out) {
    if (std::string error = open(); !error.empty()) return error;
    int w = 0, h = 0;
    // The drawable's own size is used for both the drawing and the reading back, so the two agree
    // even where it differs from the size asked for.
    context_->drawableSize(w, h);
    renderer_->draw(engine, w, h);
    out = renderer_->read(w, h);
    return "";
}

std::string Screenshots::encode(Engine& engine, std::string& png) {
    Pixels pixels;
    if (std::string error = draw(engine, pixels); !error.empty()) return error;
    return encodePng(pixels, png);
}

std::string Screenshots::write(Engine& engine, const std::string& path) {
    Pixels pixels;
    if (std::string error = draw(engine, pixels); !error.empty()) return error;
    return writePng(path, pixels);
}

}  // namespace rd::desk
