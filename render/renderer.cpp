#include "render/renderer.h"

#include <algorithm>

#include "render/frame.h"

namespace rd::gfx {

Color withAlpha(Color c, float a) { return {c.r, c.g, c.b, c.a * a}; }
Color mixColor(Color a, Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

Renderer::Renderer(const FontSource& fonts) : text_(fonts) {}
Renderer::~Renderer() = default;

void Renderer::draw(Engine& engine, int width, int height) {
    Frame f{engine, width, height, static_cast<float>(height) / 720.0f, {}, {}};
    labels_.clear();
    text_.beginFrame();
    batch_.setSolid(text_.atlas(), text_.whiteU(), text_.whiteV());

    const Drawables& d = engine.drawables();
    const AdvertView* advert = d.adverts.first();
    const bool covered = advert && !advert->placement.empty();
    // The 3D view at fewer pixels, when asked, is drawn into a picture of its
    // own and stretched over the whole screen, which it covers: the screen
    // itself then needs no clearing, and its depth is never used.
    GLint screen = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &screen);
    const float scale = renderScale(width, height);
    const bool scaled = !covered && scale < 1 && d.mainCamera() &&
                        scene_.bind(scaledPixels(width, scale), scaledPixels(height, scale));
    if (!scaled) {
        glViewport(0, 0, width, height);
        glClearColor(0.05f, 0.06f, 0.08f, 1);
        glDepthMask(GL_TRUE);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    // An advert covers the whole screen: nothing of the game shows through.
    if (covered) {
        batch_.begin(width, height);
        drawAdvert(f, *advert);
        batch_.end();
        text_.endFrame();
        return;
    }
    // The backdrops under the 3D views keep off the text atlas: a text rendered
    // later in the frame is written into the atlas, and writing a texture that
    // queued drawing still reads makes the software rasteriser finish all of it
    // first, so the calling thread would wait for the whole 3D view mid-frame.
    batch_.setSolidWhite();
    // The view is laid out in the screen's pixels whatever it is drawn at: the
    // viewport maps them onto the smaller picture.
    drawWorld(f);
    if (scaled) scene_.stretchOnto(static_cast<GLuint>(screen), width, height);
    batch_.setSolid(text_.atlas(), text_.whiteU(), text_.whiteV());
    batch_.begin(width, height);
    if (const TitleBackdrop* backdrop = d.backdrops.first()) drawBackdrop(f, *backdrop);
    for (const Label& l : labels_) drawText(batch_, text_, l.text, l.x, l.y, 22 * f.ui, l.color, true, 0.5f);
    const Dashboard* dashboard = f.firstPerson ? d.dashboards.first() : nullptr;
    if (dashboard) drawDashboard(f);
    if (const EngineTrace* trace = d.traces.first()) drawTrace(f, *trace);
    drawWidgets(f);
    if (dashboard) drawDashboardStatus(f, *dashboard);
    batch_.end();
    text_.endFrame();
}

Pixels Renderer::read(int width, int height) const {
    Pixels p;
    p.width = width;
    p.height = height;
    p.rgba.resize(static_cast<std::size_t>(width) * height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, p.rgba.data());
    // OpenGL's rows run bottom up.
    const std::size_t row = static_cast<std::size_t>(width) * 4;
    for (int y = 0; y < height / 2; ++y)
        std::swap_ranges(p.rgba.begin() + static_cast<std::ptrdiff_t>(y * row),
                         p.rgba.begin() + static_cast<std::ptrdiff_t>((y + 1) * row),
                         p.rgba.begin() + static_cast<std::ptrdiff_t>((height - 1 - y) * row));
    return p;
}

}  // namespace rd::gfx
