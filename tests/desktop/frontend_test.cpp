// The front end on a tiny scene that is not the game: a camera on a car body,
// buttons with and without captions, a label, widgets over one another on two
// canvases. It is drawn through SDL's offscreen driver and tapped through the
// engine's pointer path, and no game, scene or package header is included: what
// the renderer needs is the engine and the components made for drawing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "desktop/screenshot.h"
#include "engine/engine.h"
#include "platform/drawing.h"
#include "platform/engineaudio.h"
#include "platform/maths.h"
#include "platform/screen.h"
#include "platform/ui.h"
#include "render/observer.h"
#include "render/pixels.h"
#include "render/renderer.h"
#include "render/text.h"

namespace rd::desk::test {
namespace {

constexpr int kWidth = 1280, kHeight = 720;
// The canvas's reference pixels to the picture's: 1080 reference rows on 720.
constexpr float kToPixels = static_cast<float>(kHeight) / 1080;

const Color kRed{0.9f, 0.1f, 0.1f, 1}, kGreen{0.1f, 0.8f, 0.1f, 1}, kBlue{0.1f, 0.2f, 0.9f, 1},
    kYellow{0.9f, 0.8f, 0.1f, 1}, kMagenta{0.9f, 0.1f, 0.8f, 1}, kPaint{0.95f, 0.45f, 0.05f, 1};

float hueOf(float r, float g, float b) {
    const float mx = std::max({r, g, b}), mn = std::min({r, g, b}), d = mx - mn;
    if (d <= 0) return -1;
    float h = mx == r ? std::fmod((g - b) / d, 6.0f) : (mx == g ? (b - r) / d + 2 : (r - g) / d + 4);
    h /= 6;
    return h < 0 ? h + 1 : h;
}

bool sameHue(const std::uint8_t* p, Color c) {
    const float h = hueOf(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f), want = hueOf(c.r, c.g, c.b);
    const float d = std::fabs(h - want);
    return h >= 0 && std::min(d, 1 - d) < 0.03f;
}

struct Tiny : ::testing::Test {
    Engine engine;
    Screenshots shots{kWidth, kHeight, nullptr};
    gfx::Pixels pixels;
    Ref<Canvas> top;
    std::vector<std::string> clicked;

    Tiny() {
        engine.screen().setSize(kWidth, kHeight);
        engine.addScene("tiny", [this](Engine& e) {
            auto eye = e.createRoot("Camera");
            const Vec3 at{0, 2.2f, -6.5f};
            eye->transform().setLocal(at, lookAlong(Vec3{0, 0.6f, 0} - at));
            eye->addComponent<Camera>();
            auto body = e.createRoot("Body")->addComponent<CarBody>();
            body->style = BodyStyle::Saloon;
            body->paint = kPaint;

            // A canvas sorted above the other although it comes first.
            auto badgeCanvas = e.createRoot("Top");
            top = badgeCanvas->addComponent<Canvas>();
            top->setSortOrder(5);
            button(*badgeCanvas, "Badge", {1650, 60, 200, 200}, kYellow);

            auto ui = e.createRoot("UI");
            ui->addComponent<Canvas>();
            auto play = button(*ui, "Play", {60, 60, 400, 160}, {});
            auto caption = play->createChild("Label")->addComponent<TextLabel>();
            caption->text = "GO";
            caption->style = TextStyle::Heading;
            auto note = ui->createChild("Note");
            place(*note, {60, 900, 700, 80});
            note->addComponent<TextLabel>()->text = "hello there";
            auto under = button(*ui, "Under", {1300, 60, 300, 300}, kGreen);
            button(*under, "Pip", {20, 20, 80, 80}, kMagenta);  // a child: above its parent
            button(*ui, "Over", {1450, 210, 300, 300}, kBlue);  // a later sibling: above Under
            button(*ui, "Ghost", {1300, 60, 300, 300}, kRed)->setActive(false);
        });
        engine.loadScene("tiny");
        engine.frame(1.0f / 60);
    }

    static void place(SceneObject& o, Rect r) {
        o.addComponent<WidgetRect>()->setLayout(RectLayout::at({0, 0}, {0, 0}, {r.x, r.y}, {r.w, r.h}));
    }
    /// A button at `r` (reference pixels in its parent), its face tinted by `tint` unless clear.
    ObjectRef button(SceneObject& parent, const char* name, Rect r, Color tint) {
        auto o = parent.createChild(name);
        place(*o, r);
        auto b = o->addComponent<Button>();
        b->onClick.addListener([this, name] { clicked.emplace_back(name); });
        if (tint != Color{}) o->addComponent<Image>()->color = tint;  // white: a plain face
        return o;
    }

    const gfx::Pixels& shoot() {
        EXPECT_EQ(shots.draw(engine, pixels), "");
        return pixels;
    }
    const std::vector<gfx::TextCache::Drawn>& drawn() const { return shots.renderer()->text().drawn(); }
    std::vector<std::string> textsIn(Rect ref) const {
        const Rect px{ref.x * kToPixels, ref.y * kToPixels, ref.w * kToPixels, ref.h * kToPixels};
        std::vector<std::string> out;
        for (const auto& d : drawn())
            if (px.contains({d.x + d.w / 2, d.y + d.h / 2})) out.push_back(d.text);
        return out;
    }
    std::string hitAt(Vec2 px) {
        const auto hit = engine.pointers().hitTest(px);
        return hit ? hit.widget->object().name() : "none";
    }
    void tap(Vec2 px) {
        engine.queuePointer({1, PointerPhase::Down, px, false});
        engine.queuePointer({1, PointerPhase::Up, px, false});
        engine.frame(1.0f / 60);
    }
};

TEST_F(Tiny, TheCameraShowsTheBodyAndEveryTextIsTheScenesOwn) {
    shoot();
    // The body stands in the middle of the picture, in its paint.
    int paint = 0;
    for (int y = kHeight / 3; y < kHeight * 3 / 4; ++y)
        for (int x = kWidth / 3; x < kWidth * 2 / 3; ++x) paint += sameHue(pixels.at(x, y), kPaint);
    EXPECT_GT(paint, 5000);

    EXPECT_EQ(textsIn({60, 60, 400, 160}), std::vector<std::string>{"GO"}) << "the caption on its button";
    EXPECT_EQ(textsIn({60, 900, 700, 80}), std::vector<std::string>{"hello there"});
    // Buttons without a caption say nothing: no words made up from their names.
    std::vector<std::string> all;
    for (const auto& d : drawn()) all.push_back(d.text);
    EXPECT_EQ(all, (std::vector<std::string>{"GO", "hello there"}));
}

TEST_F(Tiny, WhatIsDrawnOnTopIsWhatATapHits) {
    struct Point {
        const char* what;
        Vec2 ref;  // reference pixels of the canvases
        const char* hit;
        Color face;
    };
    const Point points[] = {
        {"a button alone (the hidden one over it neither drawn nor hit)", {1350, 300}, "Under", kGreen},
        {"a child over its parent", {1360, 120}, "Pip", kMagenta},
        {"a later sibling over an earlier one", {1500, 300}, "Over", kBlue},
        {"a higher canvas over a later one", {1700, 230}, "Badge", kYellow},
    };
    auto check = [&](const Point& p, const char* hit, Color face) {
        SCOPED_TRACE(p.what);
        const Vec2 px = p.ref * kToPixels;
        EXPECT_TRUE(sameHue(pixels.at(static_cast<int>(px.x), static_cast<int>(px.y)), face));
        EXPECT_EQ(hitAt(px), hit);
    };
    shoot();
    for (const Point& p : points) check(p, p.hit, p.face);

    // The badge's canvas sorted below the other: it goes under, for the eye and the finger alike.
    top->setSortOrder(-1);
    shoot();
    check(points[3], "Over", kBlue);

    for (const Point& p : points) tap(p.ref * kToPixels);
    tap(Vec2{260, 140} * kToPixels);
    EXPECT_EQ(clicked, (std::vector<std::string>{"Under", "Pip", "Over", "Over", "Play"}));
}

TEST_F(Tiny, TheFlatPartsAreDrawnFromTheirComponents) {
    // A backdrop's line goes under the rectangle it names.
    auto backdrop = engine.find("UI")->addComponent<TitleBackdrop>();
    backdrop->tagline = "a line of ours";
    backdrop->title = engine.find("UI/Play")->getComponent<WidgetRect>();
    engine.frame(1.0f / 60);
    shoot();
    const auto line = std::find_if(drawn().begin(), drawn().end(),
                                   [](const auto& d) { return d.text == "a line of ours"; });
    ASSERT_NE(line, drawn().end());
    EXPECT_GT(line->y, (60 + 160) * kToPixels) << "under the play button";
    EXPECT_LT(line->y, (60 + 160) * kToPixels + 40);

    // An advert on screen covers everything; its countdown runs from when it came up.
    auto advert = engine.find("UI")->addComponent<AdvertView>();
    advert->placement = "Somewhere";
    advert->seconds = 3;
    advert->shownAt = engine.time().unscaledTime() - 1.2;
    advert->skipButton = engine.find("UI/Play")->getComponent<Button>();
    engine.frame(1.0f / 60);
    shoot();
    std::vector<std::string> all;
    for (const auto& d : drawn()) all.push_back(d.text);
    for (const char* text : {"test advert: Somewhere", "ends in 2", "GO"})
        EXPECT_NE(std::find(all.begin(), all.end(), text), all.end()) << text;
    EXPECT_EQ(std::find(all.begin(), all.end(), "hello there"), all.end()) << "nothing of the scene shows";

    advert->placement.clear();
    engine.frame(1.0f / 60);
    shoot();
    EXPECT_TRUE(
        std::any_of(drawn().begin(), drawn().end(), [](const auto& d) { return d.text == "hello there"; }));
}

TEST(EngineTraceObserver, TheTraceFollowsTheSoundBeingHeardAndStartsAfreshWithAScene) {
    Engine engine;
    gfx::SceneObserver observer;
    observer.attach(engine);
    Ref<EngineSound> first, second;
    engine.addScene("lab", [&](Engine& e) {
        auto lab = e.createRoot("Lab");
        first = lab->createChild("First")->addComponent<EngineSound>();
        second = lab->createChild("Second")->addComponent<EngineSound>();
        for (const Ref<EngineSound>& s : {first, second}) s->maxRPM = 8000;
        first->engineRPM = 2000;
        second->engineRPM = 6000;
        second->setEnabled(false);
        auto trace = lab->addComponent<EngineTrace>();
        trace->sounds = {first, second};
    });
    engine.addScene("empty", [](Engine& e) { e.createRoot("Nothing"); });
    engine.loadScene("lab");
    for (int i = 0; i < 3; ++i) engine.frame(1.0f / 60);
    ASSERT_EQ(observer.count(), 3);
    EXPECT_EQ(observer.sample(2).rpm, 2000);
    EXPECT_EQ(observer.sample(2).maxRpm, 8000);

    // The panel switches what is heard: the trace goes on with the other sound.
    first->setEnabled(false);
    second->setEnabled(true);
    engine.frame(1.0f / 60);
    EXPECT_EQ(observer.count(), 4);
    EXPECT_EQ(observer.sample(3).rpm, 6000);
    EXPECT_EQ(observer.sample(2).rpm, 2000) << "the history is kept";

    // Nothing heard: nothing noted. A scene without a trace notes nothing and starts afresh.
    second->object().setActive(false);
    engine.frame(1.0f / 60);
    EXPECT_EQ(observer.count(), 4);
    engine.loadScene("empty");
    engine.frame(1.0f / 60);
    EXPECT_EQ(observer.count(), 0);
}

}  // namespace
}  // namespace rd::desk::test
