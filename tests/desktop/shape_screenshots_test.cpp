// The garage and the race drawn at the shapes phones have, each part found
// through the scene's own layout: nothing of the HUD over a control, the Sound
// drawer closed, every text inside the widget that shows it, the drawer open too.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "desktop/frontend.h"
#include "engine/engine.h"
#include "platform/screen.h"
#include "render/renderer.h"
#include "runner/runner.h"
#include "scenes/scenes.h"
#include "tests/support/fresh_launch.h"

namespace rd::desk::test {
using namespace rd::gfx;
namespace {

struct Box {
    float x, y, w, h;
    bool holds(const Box& o, float slack) const {
        return o.x >= x - slack && o.y >= y - slack && o.x + o.w <= x + w + slack &&
               o.y + o.h <= y + h + slack;
    }
    bool meets(const Box& o) const { return x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h; }
};

struct Shot {
    int width, height;
    Engine engine;
    Desktop desktop;
    RunnerCommands table;
    Pixels pixels;

    Shot(int w, int h) : width(w), height(h), desktop(engine, w, h) {
        rdtest::freshLaunch();
        registerGameScenes(engine);
        // As the program does: the screen 1080 units high, the shape of the picture.
        engine.screen().setSize(std::round(1080.0f * static_cast<float>(w) / static_cast<float>(h)), 1080);
        table = gameRunnerCommands();
        desktop.addRunnerCommands(table);
    }
    void run(const std::string& lines) {
        std::istringstream in(lines);
        std::ostringstream out, err;
        EXPECT_EQ(runScript(engine, in, "test", out, err, RunnerOptions{}, table), 0) << err.str();
    }
    void shoot() { EXPECT_EQ(desktop.screenshots().draw(engine, pixels), ""); }
    Box boxOf(const SceneObject& o) const {
        const auto r = o.getComponent<WidgetRect>();
        const Rect ref = r->rect();
        const float s = r->canvas()->scale() * static_cast<float>(height) / engine.screen().height();
        return {ref.x * s, ref.y * s, ref.w * s, ref.h * s};
    }
    Box boxOf(const std::string& path) const { return boxOf(*engine.find(path)); }

    /// Every label's text is drawn inside its widget (its own box, or the
    /// control it captions), and every text drawn on a control stays inside it.
    void everyTextInItsWidget(const SceneObject& root) {
        const auto& drawn = desktop.screenshots().renderer()->text().drawn();
        const float slack = 2;
        auto box = [](const TextCache::Drawn& d) { return Box{d.x, d.y, d.w, d.h}; };
        auto visit = [&](auto&& self, const SceneObject& o) -> void {
            if (!o.activeInHierarchy()) return;
            if (const auto label = o.getComponent<TextLabel>(); label && !label->text.empty()) {
                const SceneObject* holder = o.getComponent<WidgetRect>() ? &o : o.parent().get();
                if (holder && holder->getComponent<WidgetRect>()) {
                    const Box in = boxOf(*holder);
                    // A text of several lines is drawn line by line.
                    bool found = false, inside = true;
                    for (const TextCache::Drawn& d : drawn)
                        if (label->text.find(d.text) != std::string::npos && in.meets(box(d))) {
                            found = true;
                            inside = inside && in.holds(box(d), slack);
                        }
                    EXPECT_TRUE(found && inside) << o.path() << ": \"" << label->text << "\" "
                                                 << (found ? "overflows" : "is not drawn");
                }
            }
            if (o.getComponent<Selectable>() && o.getComponent<WidgetRect>()) {
                const Box in = boxOf(o);
                for (const TextCache::Drawn& d : drawn) {
                    const float cx = d.x + d.w / 2, cy = d.y + d.h / 2;
                    if (cx >= in.x && cx < in.x + in.w && cy >= in.y && cy < in.y + in.h) {
                        EXPECT_TRUE(in.holds(box(d), slack))
                            << o.path() << ": \"" << d.text << "\" overflows";
                    }
                }
            }
            for (int i = 0; i < o.childCount(); ++i) self(self, *o.child(i));
        };
        visit(visit, root);
    }
};

struct Size {
    const char* name;
    int width, height;
};
// Landscape: held upright, every screen is the turn-your-phone notice (below).
const Size kSizes[] = {{"4:3", 1024, 768}, {"16:9", 1280, 720}, {"20:9", 1600, 720}};

TEST(ShapeScreenshots, TheGaragesTextsStayInTheirWidgets) {
    for (const Size& s : kSizes) {
        SCOPED_TRACE(s.name);
        Shot shot(s.width, s.height);
        shot.run("load m\nframes 3\n");
        shot.shoot();
        shot.everyTextInItsWidget(shot.engine.sceneRoot());
        // The card's parts one under the other: title, stage, name, figures.
        for (const char* side : {"Player", "Opponent"}) {
            const std::string card = std::string("Canvas/") + side + "Card/";
            const Box title = shot.boxOf(card + "Title"),
                      stage = shot.boxOf(std::string("Canvas/") + side + "Stage");
            const Box name = shot.boxOf(card + "Name"), rows = shot.boxOf(card + "Row3");
            EXPECT_LE(title.y + title.h, stage.y + 1) << side;
            EXPECT_LE(stage.y + stage.h, name.y + 1) << side;
            EXPECT_LE(name.y + name.h, rows.y + 1) << side;
            EXPECT_FALSE(shot.boxOf("Canvas/RaceButton").meets(rows)) << side;
        }
        // The arrows beside their turntables, not on them.
        EXPECT_FALSE(shot.boxOf("Canvas/NextCarButton").meets(shot.boxOf("Canvas/PlayerStage")));
        EXPECT_FALSE(shot.boxOf("Canvas/PrevOpponentButton").meets(shot.boxOf("Canvas/OpponentStage")));
    }
}

TEST(ShapeScreenshots, TheRaceShowsItsHudClearOfTheControlsWithTheDrawerClosed) {
    for (const Size& s : kSizes) {
        SCOPED_TRACE(s.name);
        Shot shot(s.width, s.height);
        // A second race: the first one's help over the middle is gone.
        shot.run("load race\nframes 2\nload race\nhold Up\nseconds 8\n");
        shot.shoot();
        EXPECT_FALSE(shot.engine.find("Canvas/SoundDrawer")->activeInHierarchy());
        EXPECT_FALSE(shot.engine.find("PlayerCars/Car01/SoundPanel")->activeInHierarchy());
        const Box hud = shot.boxOf("Canvas/Hud");
        const SceneObject& controls = *shot.engine.find("Canvas/DrivingControls");
        for (int i = 0; i < controls.childCount(); ++i)
            EXPECT_FALSE(hud.meets(shot.boxOf(*controls.child(i))))
                << "the HUD over " << controls.child(i)->name();
        for (const char* top :
             {"Canvas/SoundButton", "Canvas/Navigation", "Canvas/Speed", "Canvas/CameraButton"})
            EXPECT_FALSE(hud.meets(shot.boxOf(top))) << top;
        // The HUD says what the car does.
        const std::string speed = shot.engine.find("Canvas/Hud/Panel/Speed")->getComponent<TextLabel>()->text;
        EXPECT_GT(std::stoi(speed), 20);
        shot.everyTextInItsWidget(shot.engine.sceneRoot());
    }
}

TEST(ShapeScreenshots, TheSoundDrawersAndSlowMotionCaptionsStayInTheirButtons) {
    for (const Size& s : kSizes) {
        SCOPED_TRACE(s.name);
        Shot shot(s.width, s.height);
        // A second race: the first one's help over the middle is gone.
        shot.run("load race\nframes 2\nload race\nframes 2\nclick Canvas/SoundButton\nframes 2\n");
        ASSERT_TRUE(shot.engine.find("PlayerCars/Car01/SoundPanel")->activeInHierarchy());
        ASSERT_TRUE(shot.engine.find("Canvas/Speed/SlowButton")->activeInHierarchy());
        shot.shoot();
        shot.everyTextInItsWidget(shot.engine.sceneRoot());
    }
}

TEST(ShapeScreenshots, HeldUprightEveryScreenIsTheTurnNoticeAlone) {
    for (const Size& s : {Size{"9:16", 720, 1280}, Size{"9:20", 540, 1200}})
        for (const char* scene : {"boot", "m", "race", "soundlab"}) {
            SCOPED_TRACE(std::string(scene) + " at " + s.name);
            Shot shot(s.width, s.height);
            shot.run(std::string("load ") + scene + "\nframes 3\n");
            shot.shoot();
            const SceneObject& notice = *shot.engine.find("TurnNotice");
            shot.everyTextInItsWidget(notice);
            bool said = false;
            for (const TextCache::Drawn& d : shot.desktop.screenshots().renderer()->text().drawn())
                said = said || d.text == "Turn your phone";
            EXPECT_TRUE(said);
            // Opaque to the edges: the corners and the bottom, where the scene's
            // controls are, show the notice's face and nothing of the scene.
            const Pixels& p = shot.pixels;
            const std::uint8_t* face = p.at(0, 0);
            int other = 0;
            for (int x = 0; x < p.width; x += 7)
                for (const int y : {0, p.height / 20, p.height - p.height / 20, p.height - 1})
                    for (int c = 0; c < 3; ++c) other += std::abs(p.at(x, y)[c] - face[c]) > 2;
            EXPECT_EQ(other, 0);
            EXPECT_LT(face[0] + face[1] + face[2], 3 * 40) << "a dark face";
        }
}

}  // namespace
}  // namespace rd::desk::test
