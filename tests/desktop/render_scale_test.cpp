// The 3D view drawn at fewer pixels than the screen's and stretched over it:
// the default scale by the screen's size, a race at a phone's 2400 x 1080 that
// looks as it does at full resolution, softened only in the view, with every
// control and text the same pixels, and a picture that follows the size asked.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>

#include "desktop/context.h"
#include "engine/engine.h"
#include "engine/widget_order.h"
#include "platform/screen.h"
#include "platform/ui.h"
#include "render/gpu.h"
#include "render/renderer.h"
#include "runner/runner.h"
#include "scenes/scenes.h"
#include "tests/support/fresh_launch.h"

namespace rd::gfx::test {
namespace {

TEST(RenderScale, TheDefaultKeepsTheViewNearA1280By720ScreensPixelsAndNeverUnderHalf) {
    const struct {
        int width, height;
        float scale;
    } cases[] = {
        {640, 360, 1},      {1024, 768, 1},       {1280, 720, 1},        {720, 1280, 1},
        {540, 1200, 1},     {1600, 720, 0.8944f}, {1920, 1080, 0.6667f}, {2400, 1080, 0.5963f},
        {3840, 2160, 0.5f}, {8192, 8192, 0.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const float s = defaultRenderScale(c.width, c.height);
        EXPECT_NEAR(s, c.scale, 1e-3);
        const double viewPixels = static_cast<double>(scaledPixels(c.width, s)) * scaledPixels(c.height, s);
        if (s < 1 && s > 0.5f) {
            EXPECT_NEAR(viewPixels / (1280.0 * 720.0), 1.0, 0.01);
        }
    }
    // Asked for: within 0.5..1; nothing asked (0), the default.
    EXPECT_EQ(renderScaleFor(0.75f, 2400, 1080), 0.75f);
    EXPECT_EQ(renderScaleFor(0.2f, 2400, 1080), 0.5f);
    EXPECT_EQ(renderScaleFor(3.0f, 2400, 1080), 1.0f);
    EXPECT_EQ(renderScaleFor(0, 2400, 1080), defaultRenderScale(2400, 1080));
    EXPECT_EQ(renderScaleFor(0, 1280, 720), 1.0f);
}

/// A race in an offscreen context big enough for every size drawn here.
struct Race {
    Engine engine;
    std::unique_ptr<desk::GlContext> context;
    std::unique_ptr<Renderer> renderer;

    Race() {
        rdtest::freshLaunch();
        registerGameScenes(engine);
        engine.screen().setSize(2400, 1080);
        desk::WindowOptions options;
        options.offscreen = true;
        options.width = 2400;
        options.height = 1080;
        std::string error;
        context = desk::GlContext::open(options, error);
        if (!context) return;
        renderer = std::make_unique<Renderer>();
        std::istringstream in("load race\nframes 2\nload race\nhold Up\nseconds 7\n");
        std::ostringstream out, err;
        EXPECT_EQ(runScript(engine, in, "test", out, err, RunnerOptions{}), 0) << err.str();
    }
    ~Race() {
        renderer.reset();
        context.reset();
    }
    Pixels shoot(int width, int height, float scale) {
        renderer->setRenderScale(scale);
        renderer->draw(engine, width, height);
        return renderer->read(width, height);
    }
};

/// The mean difference of the colour channels over a box of two pictures, 0..255.
double meanDifference(const Pixels& a, const Pixels& b, int x0, int y0, int x1, int y1) {
    double sum = 0;
    long n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x, ++n)
            for (int c = 0; c < 3; ++c) sum += std::abs(a.at(x, y)[c] - b.at(x, y)[c]);
    return n ? sum / (3.0 * n) : 0;
}

int largestDifference(const Pixels& a, const Pixels& b, int x0, int y0, int x1, int y1) {
    int most = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            for (int c = 0; c < 3; ++c) most = std::max(most, std::abs(a.at(x, y)[c] - b.at(x, y)[c]));
    return most;
}

TEST(RenderScale, APhonesRaceLooksAsAtFullResolutionWithItsControlsAndTextsUntouched) {
    Race race;
    if (!race.renderer) GTEST_SKIP() << "no offscreen OpenGL ES 3.0 context";
    const int w = 2400, h = 1080;
    const Pixels full = race.shoot(w, h, 1);
    const Pixels scaled = race.shoot(w, h, 0);
    ASSERT_LT(race.renderer->renderScale(w, h), 0.6f);
    EXPECT_EQ(race.renderer->sceneTarget().width(), 1431);
    EXPECT_EQ(race.renderer->sceneTarget().height(), 644);
    ASSERT_EQ(scaled.width, w);
    ASSERT_EQ(scaled.height, h);

    // The same view, softened: a view upside down, shifted or stretched from
    // the wrong part of its picture would differ by tens.
    const double all = meanDifference(full, scaled, 0, 0, w, h);
    EXPECT_GT(all, 0.1) << "the view was not drawn at the lower scale";
    EXPECT_LT(all, 2.5);
    // No seam at the screen's edges: the edge rows and columns take nothing from
    // the opposite edge (sky at the bottom, grass at the top) and leave no gap.
    EXPECT_LT(meanDifference(full, scaled, 0, 0, w, 2), 3.0) << "top";
    EXPECT_LT(meanDifference(full, scaled, 0, h - 2, w, h), 3.0) << "bottom";
    EXPECT_LT(meanDifference(full, scaled, 0, 0, 2, h), 3.0) << "left";
    EXPECT_LT(meanDifference(full, scaled, w - 2, 0, w, h), 3.0) << "right";

    // Every button's face and caption is drawn at full resolution over the
    // view: inside its rounded corners, the very same pixels.
    int buttons = 0;
    const float toPixels = static_cast<float>(h) / race.engine.screen().height();
    for (const WidgetOrder::Entry& e : race.engine.widgetOrder().entries()) {
        if (!e.object->activeInHierarchy() || !e.object->getComponent<Button>()) continue;
        const WidgetRect* rect = e.rect;
        const Rect r = rect->rect();
        const float k = rect->canvas()->scale() * toPixels, inset = 24;
        const int x0 = static_cast<int>(r.x * k + inset), y0 = static_cast<int>(r.y * k + inset);
        const int x1 = static_cast<int>((r.x + r.w) * k - inset),
                  y1 = static_cast<int>((r.y + r.h) * k - inset);
        if (x1 <= x0 || y1 <= y0 || x0 < 0 || y0 < 0 || x1 > w || y1 > h) continue;
        ++buttons;
        EXPECT_EQ(largestDifference(full, scaled, x0, y0, x1, y1), 0) << e.object->path();
    }
    EXPECT_GE(buttons, 8);
}

TEST(RenderScale, ThePictureFollowsTheSizeItIsDrawnAt) {
    Race race;
    if (!race.renderer) GTEST_SKIP() << "no offscreen OpenGL ES 3.0 context";
    // A window made smaller and larger again: the view's picture is made anew each time.
    const Pixels first = race.shoot(2400, 1080, 0);
    race.shoot(1920, 1080, 0);
    EXPECT_EQ(race.renderer->sceneTarget().width(), 1280);
    race.shoot(1280, 720, 0.5f);
    EXPECT_EQ(race.renderer->sceneTarget().width(), 640);
    const Pixels again = race.shoot(2400, 1080, 0);
    EXPECT_EQ(largestDifference(first, again, 0, 0, 2400, 1080), 0);
}

}  // namespace
}  // namespace rd::gfx::test
