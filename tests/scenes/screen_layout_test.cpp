#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "carsound/CarSimulator.h"
#include "engine/engine.h"
#include "platform/screen.h"
#include "platform/vehicle.h"
#include "racecontrols/CustomButton.h"
#include "racecontrols/RacePause.h"
#include "racecontrols/StartHelp.h"
#include "racecontrols/TurnNotice.h"
#include "scenes/race_hud.h"
#include "scenes/scenes.h"
#include "selection/RaceSetupSc.h"
#include "tests/support/fresh_launch.h"
#include "tests/support/race_start.h"
#include "tests/support/scene_fixture.h"

namespace rd {
namespace {

struct Game : rdtest::SceneFixture {
    Game() { registerGameScenes(engine); }
    /// A tap of finger `id` at the centre of the widget at `path`.
    void tap(int id, const std::string& path) {
        const Vec2 c = centre(path);
        // Both phases are dispatched directly with no frame between them, so the tap is over when
        // this returns.
        engine.pointers().dispatch({id, PointerPhase::Down, c, false});
        engine.pointers().dispatch({id, PointerPhase::Up, c, false});
    }
    Vec2 centre(const std::string& path) {
        const auto rect = at<WidgetRect>(path);
        // EXPECT records a missing widget and carries on, so the return below must cope with an
        // empty rect; it then gives a point off the screen.
        EXPECT_TRUE(rect) << path;
        return rect ? rect->canvas()->toScreen(rect->rect().centre()) : Vec2{-1, -1};
    }
};

/// Every active rectangle under `o` (depth first), with its object.
void eachRect(const SceneObject& o, std::vector<const SceneObject*>& out) {
    if (!o.activeInHierarchy()) return;
    if (o.getComponent<WidgetRect>()) out.push_back(&o);
    for (int i = 0; i < o.childCount(); ++i) eachRect(*o.child(i), out);
}

/// Whether a button says what it does: a text on it, or a label among its
/// children (the renderer draws what the scene gives it and invents nothing).
bool hasCaption(const SceneObject& button) {
    auto says = [](const SceneObject& o) {
        const auto label = o.getComponent<TextLabel>();
        return label && !label->text.empty();
    };
    if (says(button)) return true;
    for (int i = 0; i < button.childCount(); ++i)
        if (button.child(i)->activeInHierarchy() && says(*button.child(i))) return true;
    return false;
}

/// Everything a layout promises, on one screen: every widget inside the
/// screen, every control inside the safe area, no two live controls
/// overlapping (so a finger and the runner always reach the one they aim at),
/// each control hit at its centre, every button captioned. A failure names
/// the widgets at fault.
void checkLayout(Game& g, const std::string& what) {
    SCOPED_TRACE(what);
    std::vector<Ref<Selectable>> targets = g.engine.pointers().targets();
    ASSERT_FALSE(targets.empty());
    constexpr float kSlack = 0.01f;
    auto inside = [](Rect r, Rect area) {
        return r.x >= area.x - kSlack && r.y >= area.y - kSlack && r.x + r.w <= area.x + area.w + kSlack &&
               r.y + r.h <= area.y + area.h + kSlack;
    };
    if (TurnNotice::upright(g.engine.screen())) {
        // Held upright, the turn-your-phone notice is all there is: its words
        // on the screen, every control of the scene under it out of reach, and
        // a race paused.
        const ObjectRef notice = g.engine.find("TurnNotice/Screen");
        ASSERT_TRUE(notice && notice->activeInHierarchy());
        std::vector<const SceneObject*> words;
        eachRect(*notice, words);
        ASSERT_GT(words.size(), 3u);
        for (const SceneObject* o : words) {
            const auto rect = o->getComponent<WidgetRect>();
            if (o != notice.get()) {
                EXPECT_TRUE(inside(rect->rect(), rect->canvas()->rect()))
                    << o->path() << " leaves the screen";
            }
        }
        for (const Ref<Selectable>& t : targets) {
            const auto rect = t->object().getComponent<WidgetRect>();
            const auto hit = g.engine.pointers().hitTest(rect->canvas()->toScreen(rect->rect().centre()));
            EXPECT_TRUE(hit.widget && &hit.widget->object() == notice.get())
                << t->object().path() << " can be reached under the notice";
        }
        if (g.engine.activeSceneName() == "race") {
            EXPECT_TRUE(g.engine.time().paused());
        }
        return;
    }
    std::vector<const SceneObject*> all;
    eachRect(g.engine.sceneRoot(), all);
    for (const SceneObject* o : all) {
        const auto rect = o->getComponent<WidgetRect>();
        if (!rect->canvas()) continue;
        EXPECT_TRUE(inside(rect->rect(), rect->canvas()->rect())) << o->path() << " leaves the screen";
    }
    for (const Ref<Selectable>& t : targets) {
        const auto rect = t->object().getComponent<WidgetRect>();
        const Rect r = rect->rect();
        const std::string name = t->object().path();
        EXPECT_TRUE(inside(r, rect->canvas()->safeRect())) << name << " lies under an inset";
        EXPECT_GT(r.w, 40) << name;
        EXPECT_GT(r.h, 40) << name;
        const auto hit = g.engine.pointers().hitTest(rect->canvas()->toScreen(r.centre()));
        EXPECT_EQ(hit.widget.get(), t.get()) << name << " is not hit at its centre";
        if (dynamic_cast<const Button*>(t.get())) {
            EXPECT_TRUE(hasCaption(t->object())) << name << " says nothing";
        }
    }
    // On screen: two canvases may scale differently.
    auto onScreen = [](const WidgetRect& w) {
        const Rect r = w.rect();
        const Vec2 a = w.canvas()->toScreen({r.x, r.y}), b = w.canvas()->toScreen({r.x + r.w, r.y + r.h});
        return Rect{a.x, a.y, b.x - a.x, b.y - a.y};
    };
    for (std::size_t i = 0; i < targets.size(); ++i)
        for (std::size_t j = i + 1; j < targets.size(); ++j) {
            const Rect a = onScreen(*targets[i]->object().getComponent<WidgetRect>());
            const Rect b = onScreen(*targets[j]->object().getComponent<WidgetRect>());
            const bool overlap = a.x < b.x + b.w - kSlack && b.x < a.x + a.w - kSlack &&
                                 a.y < b.y + b.h - kSlack && b.y < a.y + a.h - kSlack;
            EXPECT_FALSE(overlap) << targets[i]->object().path() << " overlaps "
                                  << targets[j]->object().path();
        }
}

struct Shape {
    const char* name;
    Vec2 size;
    Insets insets;
};
// Landscape phones and windows from 4:3 to 21:9, a square one, upright phones,
// two odd window sizes, and phones with a notch and rounded corners.
const Shape kShapes[] = {
    {"4:3", {1440, 1080}, {}},
    {"5:4", {1280, 1024}, {}},
    {"1:1", {1080, 1080}, {}},
    {"16:10", {1728, 1080}, {}},
    {"16:9", {1920, 1080}, {}},
    {"19.5:9", {2340, 1080}, {}},
    {"20:9", {2400, 1080}, {}},
    {"21:9", {2520, 1080}, {}},
    {"9:16", {1080, 1920}, {}},
    {"9:20 with a notch", {1080, 2400}, {0, 110, 0, 60}},
    {"odd window 1013x677", {1013, 677}, {}},
    {"odd window 1999x803", {1999, 803}, {}},
    {"20:9 with a notch and corners", {2400, 1080}, {132, 0, 132, 63}},
    {"4:3 with a bar at the bottom", {1440, 1080}, {0, 0, 0, 90}},
};

/// A scene and the state its panels are put in before the check; a short
/// race is one lap, with the controls help already seen.
struct Panel {
    const char* scene;
    const char* what;
    std::function<void(Game&)> open;
    bool shortRace = false;
};

const std::string kPlayerCar = "PlayerCars/Car01", kRivalCar = "OpponentStart/Opponents/Car01";

/// Past go with both drivers put aside, then the opponent carried round its
/// one lap to the finish while the player waits on the grid: the notice is up.
void raceToTheOpponentsFinish(Game& g) {
    ASSERT_TRUE(rdtest::runToGo(g));
    Race& race = *g.at<Race>("Race");
    for (const std::string& path : {kPlayerCar, kRivalCar})
        g.at<VehicleController>(path)->controlSource()->setEnabled(false);
    const float line = race.startLine;
    rdtest::carryAlong(g, race, *g.at<VehicleController>(kPlayerCar), line - 6, line + 80);
    rdtest::carryAlong(g, race, *g.at<VehicleController>(kRivalCar), line - 40, line + race.lapLength() + 5,
                       12);
    ASSERT_EQ(race.winner(), Race::Winner::Opponent);
}

/// Then the player turned round and rolling against the racing direction
/// until the wrong-way sign is up beside the notice.
void driveTheWrongWay(Game& g) {
    raceToTheOpponentsFinish(g);
    Race& race = *g.at<Race>("Race");
    auto& car = *g.at<VehicleController>(kPlayerCar);
    for (float a = race.startLine + 80; !race.player().wrongWay; a -= 0.25f) {
        ASSERT_GT(a, race.startLine) << "no wrong-way sign";
        VehiclePose p = race.poseAlong(a);
        p.yaw += 3.14159265f;
        car.placeAt(p, 15);
        g.frames(1);
    }
    g.frames(1);
    for (const char* shown : {"Canvas/RaceStatus/WrongWay", "Canvas/RaceStatus/Message"})
        ASSERT_TRUE(g.engine.find(shown)->activeInHierarchy()) << shown;
    ASSERT_FALSE(g.at<TextLabel>("Canvas/RaceStatus/Message")->text.empty());
}

/// The player over the line after its lap: the results panel.
void finishTheRace(Game& g) {
    raceToTheOpponentsFinish(g);
    Race& race = *g.at<Race>("Race");
    rdtest::carryAlong(g, race, *g.at<VehicleController>(kPlayerCar), race.startLine + 80,
                       race.startLine + race.lapLength() + 5);
    ASSERT_EQ(race.phase(), RacePhase::Finished);
    g.frames(1);
    ASSERT_TRUE(g.engine.find("Canvas/Panels/ResultsPanel")->activeInHierarchy());
}

const std::vector<Panel>& panels() {
    static const std::vector<Panel> all = {
        {"boot", "", nullptr},
        {"m", "", nullptr},
        {"race", "drawer closed", nullptr},
        {"race", "Sound drawer open", [](Game& g) { g.at<Button>("Canvas/SoundButton")->click(); }},
        {"race", "in slow motion", [](Game& g) { g.at<Button>("Canvas/Speed/SlowButton")->click(); }},
        {"race", "paused", [](Game& g) { g.at<RacePause>("Canvas/RaceStatus")->Pause(); }},
        {"race", "paused with the Sound drawer open",
         [](Game& g) {
             g.at<Button>("Canvas/SoundButton")->click();
             g.at<RacePause>("Canvas/RaceStatus")->Pause();
         }},
        {"race", "the opponent finished, the player going the wrong way", driveTheWrongWay, true},
        {"race", "the results", finishTheRace, true},
        {"race", "the results with the Sound drawer open",
         [](Game& g) {
             finishTheRace(g);
             g.at<Button>("Canvas/SoundButton")->click();
         },
         true},
        {"soundlab", "", nullptr},
        {"soundlab", "manual source, every sound switched on",
         [](Game& g) {
             g.at<Dropdown>("Canvas/SourceDropdown")->setValue(1);
             for (const char* t : {"Canvas/ReversingToggle", "Canvas/WindToggle"})
                 g.at<Toggle>(t)->setIsOn(true);
         }},
    };
    return all;
}

TEST(ScreenLayout, EveryScreenAndPanelLaysOutAtEveryShape) {
    for (const Panel& panel : panels())
        for (const Shape& shape : kShapes) {
            Game g;
            SoundDrawer::reset();
            RaceSetupSc::laps = panel.shortRace ? 1 : 3;
            StartHelp::shown = StartHelp::shown || panel.shortRace;
            g.engine.screen().setSize(shape.size.x, shape.size.y);
            g.engine.screen().setSafeArea(shape.insets);
            g.load(panel.scene);
            g.frames(2);
            // Upright, the notice covers the scene and a race waits under it:
            // there is no panel to open.
            if (TurnNotice::upright(g.engine.screen()) && panel.open) continue;
            if (panel.open) {
                panel.open(g);
                g.frames(2);
            }
            checkLayout(g, std::string(panel.scene) +
                               (*panel.what ? " (" + std::string(panel.what) + ")" : "") + " at " +
                               shape.name);
        }
    SoundDrawer::reset();
    RaceSetupSc::laps = 3;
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
        for (const char* top : {"Canvas/Speed", "Canvas/Navigation", "Canvas/SoundButton"}) {
            const auto r = g.at<WidgetRect>(top);
            ASSERT_TRUE(r) << top;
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

TEST(ScreenLayout, SlowMotionIsSaidOnceInEveryView) {
    // From the driver's seat the dashboard's status line says it, so the HUD's label goes.
    Game g;
    g.load("race");
    g.frames(2);
    rdtest::skipRaceStart(g.engine);
    const auto camera = g.at<VehicleCamera>("MainCamera");
    const ObjectRef label = g.engine.find("Canvas/Hud/SlowMotion");
    ASSERT_TRUE(label);
    g.engine.time().setTimeScale(0.3f);
    for (int preset = 0; preset < static_cast<int>(camera->presets.size()); ++preset) {
        camera->activePreset = preset;
        g.frames(1);
        SCOPED_TRACE(camera->presets[preset].name);
        EXPECT_EQ(label->activeSelf(), !camera->isFirstPerson());
    }
    g.engine.time().setTimeScale(1);
    g.frames(1);
    EXPECT_FALSE(label->activeSelf());
}

TEST(ScreenLayout, TheSoundLabPedalLetsGoWhenHiddenWhileHeld) {
    Game g;
    g.load("soundlab");
    g.frames(1);
    const auto sim = g.at<CarSimulator>("Canvas/GasPedalButton");
    // Taken while the pedal is shown, and reused to lift the finger at the same point once it is
    // hidden.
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
