#pragma once
// A game with the desktop front end attached, run by runner lines and drawn
// through SDL's offscreen driver at 1280 x 720, as the window would draw it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>

#include "desktop/frontend.h"
#include "engine/engine.h"
#include "platform/screen.h"
#include "render/renderer.h"
#include "runner/runner.h"
#include "scenes/scenes.h"
#include "tests/support/fresh_launch.h"

namespace rd::desk::test {
using namespace rd::gfx;

struct Hsv {
    float h, s, v;
};

inline Hsv hsv(float r, float g, float b) {
    const float mx = std::max({r, g, b}), mn = std::min({r, g, b}), d = mx - mn;
    float h = 0;
    if (d > 0) {
        if (mx == r) h = std::fmod((g - b) / d, 6.0f);
        else if (mx == g) h = (b - r) / d + 2;
        else h = (r - g) / d + 4;
        h /= 6;
        if (h < 0) h += 1;
    }
    return {h, mx > 0 ? d / mx : 0, mx};
}

inline float hueDistance(float a, float b) {
    const float d = std::fabs(a - b);
    return std::min(d, 1 - d);
}

struct PixelBox {
    float x, y, w, h;
};

class DesktopGame : public ::testing::Test {
protected:
    static constexpr int kWidth = 1280, kHeight = 720;

    DesktopGame() : desktop_(engine_, kWidth, kHeight) {
        // The process-wide values start as a new launch has them.
        rdtest::freshLaunch();
        registerGameScenes(engine_);
        table_ = gameRunnerCommands();
        desktop_.addRunnerCommands(table_);
    }

    /// Runs runner lines; fails the test on a bad line.
    std::string run(const std::string& lines) {
        std::istringstream in(lines);
        std::ostringstream out, err;
        RunnerOptions options;
        EXPECT_EQ(runScript(engine_, in, "test", out, err, options, table_), 0) << err.str();
        return out.str();
    }

    /// Draws the current state as the window would.
    const Pixels& shoot() {
        const std::string error = desktop_.screenshots().draw(engine_, pixels_);
        EXPECT_EQ(error, "");
        return pixels_;
    }
    const TextCache& texts() { return desktop_.screenshots().renderer()->text(); }

    /// A widget's rectangle in the screenshot's pixels.
    PixelBox boxOf(const std::string& path) {
        const ObjectRef o = engine_.find(path);
        EXPECT_TRUE(o) << path;
        const auto r = o ? o->getComponent<WidgetRect>() : Ref<WidgetRect>();
        EXPECT_TRUE(r) << path << " has no rectangle";
        if (!r) return {};
        const Rect ref = r->rect();
        const float s = (r->canvas() ? r->canvas()->scale() : 1.0f) * kHeight / engine_.screen().height();
        return {ref.x * s, ref.y * s, ref.w * s, ref.h * s};
    }

    /// Pixels in the box whose colour is `c`'s hue, saturated and lit.
    int countHue(const PixelBox& b, Color c, float tolerance = 0.03f) const {
        const Hsv want = hsv(c.r, c.g, c.b);
        int n = 0;
        for (int y = std::max(0, int(b.y)); y < std::min(pixels_.height, int(b.y + b.h)); ++y)
            for (int x = std::max(0, int(b.x)); x < std::min(pixels_.width, int(b.x + b.w)); ++x) {
                const std::uint8_t* p = pixels_.at(x, y);
                const Hsv got = hsv(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f);
                if (got.s > 0.45f && got.v > 0.2f && hueDistance(got.h, want.h) < tolerance) ++n;
            }
        return n;
    }

    /// The texts drawn inside the box.
    std::vector<std::string> textsIn(const PixelBox& b) {
        std::vector<std::string> found;
        for (const TextCache::Drawn& d : texts().drawn()) {
            const float cx = d.x + d.w / 2, cy = d.y + d.h / 2;
            if (cx >= b.x && cx < b.x + b.w && cy >= b.y && cy < b.y + b.h) found.push_back(d.text);
        }
        return found;
    }
    bool drew(const std::string& text) {
        for (const TextCache::Drawn& d : texts().drawn())
            if (d.text == text) return true;
        return false;
    }

    Engine engine_;
    Desktop desktop_;
    RunnerCommands table_;
    Pixels pixels_;
};

}  // namespace rd::desk::test
