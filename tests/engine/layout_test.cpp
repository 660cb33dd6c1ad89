/*
 * Checks how widget rectangles are worked out from their parent, the canvas and the screen. A
 * layout gives anchors, a pivot, a position and a size relative to the parent's rectangle, and the
 * canvas sets how many screen pixels one reference pixel takes. The first three tests run tables
 * of cases, with a new engine for each case, so no layout carries over. The last one keeps a
 * single scene and changes it step by step, to show that a rectangle read after a change is up to
 * date while idle frames leave the layout alone.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/engine.h"
#include "platform/screen.h"
#include "tests/support/scene_fixture.h"

namespace rd {
namespace {

TEST(Layout, AnchorsPivotPositionAndSizePlaceARectangleInItsParent) {
    struct Case {
        const char* what;
        RectLayout layout;
        Rect expected;  // in a parent at 100,50 of 400 x 200
    };
    // The pivot point is the anchor point plus the position, and the box hangs from it by pivot
    // times size. Pinned to the bottom right: the anchor is at 500,250, the position moves it to
    // 490,230, and taking off the full 30 x 40 gives 460,190. Where the anchors are apart, the
    // size is added to the span between them: 400 - 20 = 380 wide, centred on x = 300, so it
    // starts at 110.
    const Case cases[] = {
        {"the default: 100 x 100 centred", {}, {250, 100, 100, 100}},
        {"a top-left corner box", RectLayout::at({0, 0}, {0, 0}, {10, 20}, {30, 40}), {110, 70, 30, 40}},
        {"pinned to the bottom right",
         RectLayout::at({1, 1}, {1, 1}, {-10, -20}, {30, 40}),
         {460, 190, 30, 40}},
        {"a pivot unlike its anchor", RectLayout::at({0, 0}, {1, 1}, {0, 0}, {30, 40}), {70, 10, 30, 40}},
        {"stretched with insets", RectLayout::fill(10, 20, 30, 40), {110, 70, 360, 140}},
        {"stretched across, fixed height",
         {{0, 1}, {1, 1}, {0.5f, 1}, {0, -5}, {-20, 50}},
         {110, 195, 380, 50}},
    };
    for (const Case& c : cases) {
        rdtest::SceneFixture f;
        Ref<WidgetRect> rect;
        f.engine.addScene("s", [&](Engine& e) {
            auto ui = e.createRoot("UI");
            ui->addComponent<Canvas>();
            auto parent = ui->createChild("Parent");
            // Offset from the canvas corner on purpose: a child placed relative to the canvas
            // instead of its parent would miss the expected values.
            parent->addComponent<WidgetRect>()->setLayout(
                RectLayout::at({0, 0}, {0, 0}, {100, 50}, {400, 200}));
            rect = parent->createChild("W")->addComponent<WidgetRect>();
            rect->setLayout(c.layout);
        });
        f.load("s");
        EXPECT_EQ(rect->rect(), c.expected) << c.what;
    }
}

TEST(Layout, TheCanvasScalesTheReferenceToTheScreenByItsRule) {
    struct Case {
        Vec2 screen;
        ScaleRule rule;
        float match;
        float scale;
        Vec2 size;  // the screen in reference pixels
    };
    // Scales are ratios to 1920 x 1080. Matching the width, 2400 / 1920 = 1.25 and the height
    // becomes 1080 / 1.25 = 864. Blend is geometric: at 3840 x 1080 the ratios are 2 and 1, and
    // halfway between them is the square root of 2, not 1.5. A match of 1 uses the height alone.
    const Case cases[] = {
        {{1920, 1080}, ScaleRule::MatchHeight, 0, 1, {1920, 1080}},
        {{2400, 1080}, ScaleRule::MatchHeight, 0, 1, {2400, 1080}},  // 20:9: more at the sides
        {{1440, 1080}, ScaleRule::MatchHeight, 0, 1, {1440, 1080}},  // 4:3
        {{3840, 2160}, ScaleRule::MatchHeight, 0, 2, {1920, 1080}},
        {{2400, 1080}, ScaleRule::MatchWidth, 0, 1.25f, {1920, 864}},
        {{3840, 1080},
         ScaleRule::Blend,
         0.5f,
         std::sqrt(2.0f),
         {3840 / std::sqrt(2.0f), 1080 / std::sqrt(2.0f)}},
        {{3840, 1080}, ScaleRule::Blend, 1, 1, {3840, 1080}},
    };
    for (const Case& c : cases) {
        rdtest::SceneFixture f;
        Ref<Canvas> canvas;
        f.engine.addScene("s", [&](Engine& e) {
            canvas = e.createRoot("UI")->addComponent<Canvas>();
            canvas->setScaleRule(c.rule, c.match);
        });
        f.load("s");
        // The size is set after the scene has loaded, so the canvas has to follow a change of
        // screen and not just the size it started with.
        f.engine.screen().setSize(c.screen.x, c.screen.y);
        EXPECT_NEAR(canvas->scale(), c.scale, 1e-5) << c.screen.x << "x" << c.screen.y;
        EXPECT_NEAR(canvas->rect().w, c.size.x, 1e-2);
        EXPECT_NEAR(canvas->rect().h, c.size.y, 1e-2);
        // Going to reference pixels and back must return the same point, whatever the scale.
        EXPECT_NEAR(canvas->toScreen(canvas->fromScreen({100, 50})).x, 100, 1e-3);
    }
}

TEST(Layout, WidgetsKeepToTheSafeAreaAndANarrowScreenScalesDownToTheMinimum) {
    struct Case {
        const char* what;
        Vec2 screen;
        Insets insets;
        Vec2 minimum;
        float scale;
        Rect corner;  // a 100 x 50 box pinned to the top left, reference pixels
        Rect far;     // and one pinned to the bottom right
    };
    // The scale is the smaller of safe height / 1080 and, where a minimum is given, safe width /
    // minimum width. With a bar of 60 the safe height is 1020, so the scale is 0.944 and the notch
    // of 120 becomes about 127 reference pixels. On the square screen 1080 / 1440 = 0.75 wins over
    // 1, which makes the canvas 1440 x 1440 and puts the far box at 1340,1390.
    const Case cases[] = {
        {"no insets, no minimum", {1920, 1080}, {}, {}, 1, {0, 0, 100, 50}, {1820, 1030, 100, 50}},
        {"a notch at the left, a bar at the bottom",
         {2400, 1080},
         {120, 0, 0, 60},
         {},
         1020.0f / 1080,
         {120 / (1020.0f / 1080), 0, 100, 50},
         {2400 / (1020.0f / 1080) - 100, 1030, 100, 50}},
        {"a square screen keeps a 4:3 width",
         {1080, 1080},
         {},
         {1440, 1080},
         0.75f,
         {0, 0, 100, 50},
         {1340, 1390, 100, 50}},
        {"upright",
         {1080, 1920},
         {0, 80, 0, 0},
         {1440, 1080},
         0.75f,
         {0, 80 / 0.75f, 100, 50},
         {1340, 1920 / 0.75f - 50, 100, 50}},
        {"insets that would meet leave a pixel", {100, 100}, {80, 0, 80, 0}, {}, 100 / 1080.0f, {}, {}},
    };
    for (const Case& c : cases) {
        rdtest::SceneFixture f;
        Ref<Canvas> canvas;
        Ref<WidgetRect> corner, far;
        f.engine.addScene("s", [&](Engine& e) {
            auto ui = e.createRoot("UI");
            canvas = ui->addComponent<Canvas>();
            canvas->setMinimumSize(c.minimum);
            corner = ui->createChild("Corner")->addComponent<WidgetRect>();
            corner->setLayout(RectLayout::at({0, 0}, {0, 0}, {}, {100, 50}));
            far = ui->createChild("Far")->addComponent<WidgetRect>();
            far->setLayout(RectLayout::at({1, 1}, {1, 1}, {}, {100, 50}));
        });
        f.load("s");
        f.engine.screen().setSize(c.screen.x, c.screen.y);
        f.engine.screen().setSafeArea(c.insets);
        const Screen& s = f.engine.screen();
        // Insets of 80 on both sides of a 100 pixel screen would leave a negative width; it is
        // held at one pixel or more.
        EXPECT_GE(s.safeWidth(), 1) << c.what;
        EXPECT_NEAR(canvas->scale(), c.scale, 1e-4) << c.what;
        // An expected box of zero width marks a case that checks only the safe width and the
        // scale.
        if (c.corner.w == 0) continue;
        for (const auto& [rect, expected] : {std::pair{corner, c.corner}, std::pair{far, c.far}}) {
            const Rect r = rect->rect();
            EXPECT_NEAR(r.x, expected.x, 0.05f) << c.what;
            EXPECT_NEAR(r.y, expected.y, 0.05f) << c.what;
            EXPECT_EQ(r.w, expected.w) << c.what;
        }
        // Nothing of the two under an inset: inside the safe area in screen pixels.
        const Rect safe = canvas->safeRect();
        for (const auto& rect : {corner, far}) {
            const Rect r = rect->rect();
            EXPECT_GE(r.x, safe.x - 0.01f) << c.what;
            EXPECT_LE(r.y + r.h, safe.y + safe.h + 0.01f) << c.what;
        }
    }
}

TEST(Layout, RectanglesAreRecomputedOnlyAfterAChange) {
    rdtest::SceneFixture f;
    Ref<WidgetRect> panel, button;
    f.engine.addScene("s", [&](Engine& e) {
        auto ui = e.createRoot("UI");
        ui->addComponent<Canvas>();
        panel = ui->createChild("Panel")->addComponent<WidgetRect>();
        panel->setLayout(RectLayout::at({1, 1}, {1, 1}, {-20, -20}, {300, 200}));
        button = panel->object().createChild("Button")->addComponent<WidgetRect>();
        button->setLayout(RectLayout::fill(10, 10, 10, 10));
    });
    f.load("s");
    // The panel ends 20 short of the bottom right of 1920 x 1080, so it starts at 1600,860; the
    // button's insets of 10 then give 1610,870 and 280 x 180.
    EXPECT_EQ(button->rect(), (Rect{1610, 870, 280, 180}));
    const auto generation = f.engine.screen().layoutGeneration();
    f.frames(3);
    EXPECT_EQ(f.engine.screen().layoutGeneration(), generation) << "frames alone change no layout";
    EXPECT_EQ(button->canvas(), f.engine.find("UI")->getComponent<Canvas>().get());

    // Only the panel is changed and only the button is read, so the change has to reach the
    // children too.
    panel->setLayout(RectLayout::at({0, 0}, {0, 0}, {0, 0}, {300, 200}));
    EXPECT_EQ(button->rect(), (Rect{10, 10, 280, 180})) << "the parent moved";
    // Both the screen and the panel change before the next read, which must reflect the two
    // together: 2400 - 20 - 300 + 10 = 2090.
    f.engine.screen().setSize(2400, 1080);
    panel->setLayout(RectLayout::at({1, 1}, {1, 1}, {-20, -20}, {300, 200}));
    EXPECT_EQ(button->rect(), (Rect{2090, 870, 280, 180})) << "a wider screen";
}

}  // namespace
}  // namespace rd
