#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "carsound/CarSimulator.h"
#include "engine/engine.h"
#include "platform/screen.h"
#include "platform/vehicle.h"
#include "racecontrols/CustomButton.h"
#include "scenes/scenes.h"
#include "tests/support/race_start.h"
#include "tests/support/scene_fixture.h"

namespace rd {
namespace {

struct Game : rdtest::SceneFixture {
    Game() { registerGameScenes(engine); }
    /// A tap of finger `id` at the centre of the widget at `path`.
    void tap(int id, const std::string& path) {
        const Vec2 c = centre(path);
        engine.pointers().dispatch({id, PointerPhase::Down, c, false});
        engine.pointers().dispatch({id, PointerPhase::Up, c, false});
    }
    Vec2 centre(const std::string& path) {
        const auto rect = at<WidgetRect>(path);
        EXPECT_TRUE(rect) << path;
        return rect ? rect->canvas()->toScreen(rect->rect().centre()) : Vec2{-1, -1};
    }
};

/// Everything a layout promises, on one screen: every widget inside the
/// screen, no two live controls overlapping (so a finger and the runner always
/// reach the one they aim at), each control hit at its centre.
void checkLayout(Game& g, const std::string& scene) {
    std::vector<Ref<Selectable>> targets = g.engine.pointers().targets();
    ASSERT_FALSE(targets.empty()) << scene;
    for (const Ref<Selectable>& t : targets) {
        const auto rect = t->object().getComponent<WidgetRect>();
        const Rect r = rect->rect(), screen = rect->canvas()->rect();
        const std::string name = t->object().path();
        EXPECT_TRUE(r.x >= -0.01f && r.y >= -0.01f && r.x + r.w <= screen.w + 0.01f &&
                    r.y + r.h <= screen.h + 0.01f)
            << name << " leaves the screen";
        EXPECT_GT(r.w, 40) << name;
        EXPECT_GT(r.h, 40) << name;
        const auto hit = g.engine.pointers().hitTest(rect->canvas()->toScreen(r.centre()));
        EXPECT_EQ(hit.widget.get(), t.get()) << name << " is not hit at its centre";
    }
    for (std::size_t i = 0; i < targets.size(); ++i)
        for (std::size_t j = i + 1; j < targets.size(); ++j) {
            const Rect a = targets[i]->object().getComponent<WidgetRect>()->rect();
            const Rect b = targets[j]->object().getComponent<WidgetRect>()->rect();
            EXPECT_FALSE(a.overlaps(b))
                << targets[i]->object().path() << " overlaps " << targets[j]->object().path();
        }
}

TEST(ScreenLayout, EverySceneFitsLandscapePhonesOfThreeShapes) {
    const Vec2 screens[] = {{1920, 1080}, {2400, 1080}, {1600, 1200}};  // 16:9, 20:9, 4:3
    for (const char* scene : {"boot", "m", "race", "soundlab"})
        for (const Vec2 s : screens) {
            SCOPED_TRACE(std::string(scene) + " at " + std::to_string(int(s.x)) + "x" +
                         std::to_string(int(s.y)));
            Game g;
            g.engine.screen().setSize(s.x, s.y);
            g.load(scene);
            g.frames(2);
            checkLayout(g, scene);
        }
}

TEST(ScreenLayout, TheRaceKeepsItsThumbZones) {
    for (const Vec2 s : {Vec2{1920, 1080}, Vec2{2400, 1080}, Vec2{1600, 1200}}) {
        Game g;
        g.engine.screen().setSize(s.x, s.y);
        g.load("race");
        g.frames(2);
        auto rect = [&](const char* name) {
            return g.at<WidgetRect>(std::string("Canvas/DrivingControls/") + name)->rect();
        };
        const Rect screen = g.at<Canvas>("Canvas")->rect();
        for (const char* name : {"LeftButton", "RightButton"}) {
            EXPECT_LT(rect(name).x + rect(name).w, screen.w / 3) << name << " under the left thumb";
            EXPECT_GT(rect(name).y, screen.h * 0.6f) << name;
        }
        for (const char* name : {"GasButton", "BrakeButton", "BoostButton", "HandbrakeButton"}) {
            EXPECT_GT(rect(name).x, screen.w / 2) << name << " under the right thumb";
            EXPECT_GT(rect(name).y, screen.h * 0.4f) << name;
        }
        EXPECT_GT(rect("GasButton").x, rect("BrakeButton").x) << "the accelerator outermost";
        for (const char* top :
             {"Canvas/Speed", "Canvas/Navigation", "Canvas/Music", "PlayerCars/Car01/SoundPanel"})
            if (const auto r = g.at<WidgetRect>(top)) {
                EXPECT_LT(r->rect().y + r->rect().h, screen.h * 0.25f) << top;
            }
    }
}

TEST(ScreenLayout, OneThumbHoldsTheAcceleratorWhileTheOtherTapsTheCamera) {
    Game g;
    g.load("race");
    g.frames(2);
    rdtest::skipRaceStart(g.engine);
    const auto camera = g.at<VehicleCamera>("MainCamera");
    const auto gas = g.at<CustomButton>("Canvas/DrivingControls/GasButton");
    auto input = g.engine.find("PlayerCars")->getComponentInChildren<PlayerInput>();
    ASSERT_TRUE(input);
    auto car = input->object().getComponent<VehicleController>();

    g.engine.queuePointer({1, PointerPhase::Down, g.centre("Canvas/DrivingControls/GasButton"), false});
    g.frames(30);
    const float before = car->speedPerHour();
    g.tap(2, "Canvas/CameraButton");
    g.tap(2, "Canvas/CameraButton");
    EXPECT_EQ(camera->presets[camera->activePreset].name, "cockpit");
    EXPECT_TRUE(gas->Pressed()) << "the other finger still holds the accelerator";
    g.frames(30);
    EXPECT_GT(car->speedPerHour(), before + 5);
    g.engine.queuePointer({1, PointerPhase::Up, g.centre("Canvas/DrivingControls/GasButton"), false});
    g.frames(1);
    EXPECT_FALSE(gas->Pressed());
}

TEST(ScreenLayout, TheSoundLabPedalLetsGoWhenHiddenWhileHeld) {
    Game g;
    g.load("soundlab");
    g.frames(1);
    const auto sim = g.at<CarSimulator>("Canvas/GasPedalButton");
    const Vec2 pedal = g.centre("Canvas/GasPedalButton");
    g.engine.pointers().dispatch({1, PointerPhase::Down, pedal, false});
    EXPECT_TRUE(sim->gasPedalPressing);
    // The mode dropdown hides the pedal while the finger is on it; the finger lifts.
    g.at<Dropdown>("Canvas/SourceDropdown")->setValue(1);
    EXPECT_FALSE(g.engine.find("Canvas/GasPedalButton")->activeInHierarchy());
    g.engine.pointers().dispatch({1, PointerPhase::Up, pedal, false});
    g.at<Dropdown>("Canvas/SourceDropdown")->setValue(0);
    g.frames(1);
    EXPECT_FALSE(sim->gasPedalPressing) << "the pedal is not stuck down";
}

}  // namespace
}  // namespace rd
