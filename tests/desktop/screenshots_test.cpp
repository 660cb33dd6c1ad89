// Screenshots judged as a player would look at them, each place found through
// the scene's own layout or its camera.
#include <SDL2/SDL.h>

#include "desktop/input.h"
#include "platform/race.h"
#include "platform/vehicle.h"
#include "render/overlay.h"
#include "runner/recorder.h"
#include "scenes/carmodel.h"
#include "selection/RaceSetupSc.h"
#include "tests/desktop/desktop_fixture.h"

namespace rd::desk::test {
using namespace rd::gfx;
namespace {

Color modelColor(Engine& engine, const std::string& path) {
    const ObjectRef o = engine.find(path);
    return o->getComponent<CarModel>()->paint;
}

using Screenshots = DesktopGame;

TEST_F(Screenshots, GarageShowsTheChosenCarsAndATapOnNextChangesThePlayersCar) {
    run("load m\nframes 10\n");
    shoot();
    const PixelBox player = boxOf("Canvas/PlayerStage"), opponent = boxOf("Canvas/OpponentStage");
    const Color car1 = modelColor(engine_, "Showroom/Player/Car01"),
                car2 = modelColor(engine_, "Showroom/Player/Car02");
    EXPECT_GT(countHue(player, car1), 800);
    EXPECT_GT(countHue(opponent, car1), 800);
    // (The tail lights are red whatever the paint: a few hundred pixels at most.)
    EXPECT_LT(countHue(player, car2), 400);

    // A tap on the next-car button's rectangle, as SDL delivers it to the window.
    const PixelBox next = boxOf("Canvas/NextCarButton");
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = static_cast<int>(next.x + next.w / 2);
    e.button.y = static_cast<int>(next.y + next.h / 2);
    SDL_PushEvent(&e);
    e.type = SDL_MOUSEBUTTONUP;
    SDL_PushEvent(&e);
    InputMap input;
    std::ostringstream lines;
    InputRecorder to(engine_, &lines);
    while (SDL_PollEvent(&e)) input.translate(e, kWidth, kHeight, to);
    EXPECT_NE(lines.str().find("mouse down"), std::string::npos) << lines.str();
    run("frames 5\n");
    EXPECT_NE(run("print store\n").find("player=2"), std::string::npos);

    shoot();
    EXPECT_GT(countHue(player, car2), 800);
    EXPECT_LT(countHue(player, car1), 400);
    EXPECT_GT(countHue(opponent, car1), 800);
    // The card under the stage follows the pick: the second car's name, body and figures.
    EXPECT_TRUE(drew("Regent"));
    EXPECT_TRUE(drew("saloon"));
    EXPECT_TRUE(drew("Hornet R")) << "the opponent's card keeps its car";
}

TEST_F(Screenshots, TopDownViewShowsBothCarsOnTheTrackAndThePlayersCarLarge) {
    // A second race of the run: no controls help over the middle of the picture.
    // The lights went out a moment ago; both cars have pulled away a little.
    run("load race\nframes 5\nload race\nhold Up\nseconds 5.6\nkey C\nframes 2\n");
    shoot();
    const Camera* camera = engine_.find("MainCamera")->getComponent<Camera>().get();
    const float aspect = static_cast<float>(kWidth) / kHeight;
    auto toPixels = [&](Vec3 world, int& x, int& y) {
        const Vec3 p = camera->project(world, aspect);
        x = static_cast<int>((p.x * 0.5f + 0.5f) * kWidth);
        y = static_cast<int>((0.5f - p.y * 0.5f) * kHeight);
        return p.z > 0 && x >= 0 && x < kWidth && y >= 0 && y < kHeight;
    };
    int cars = 0;
    for (const char* path : {"PlayerCars/Car01", "OpponentStart/Opponents/Car01"}) {
        SCOPED_TRACE(path);
        const ObjectRef car = engine_.find(path);
        ASSERT_TRUE(car && car->activeInHierarchy());
        const VehiclePose pose = car->getComponent<VehicleController>()->interpolatedPose();
        int px = 0, py = 0;
        ASSERT_TRUE(toPixels(pose.position, px, py)) << "in the picture";
        // Over most of the car's body: the opponent's marker may stand over its middle.
        EXPECT_GT(countHue({px - 16.0f, py - 30.0f, 32, 60}, car->getComponent<CarModel>()->paint), 60);
        // Tarmac a car's length ahead and to either side: it is on the track.
        const Vec3 forward{std::sin(pose.yaw), 0, std::cos(pose.yaw)}, right{forward.z, 0, -forward.x};
        const PixelBox hud = boxOf("Canvas/Hud");
        for (const Vec3 d : {forward * 7, right * 2.5f, right * -2.5f}) {
            int x = 0, y = 0;
            ASSERT_TRUE(toPixels(pose.position + d, x, y));
            // (Where the HUD covers the road, the road is not seen.)
            if (x >= hud.x && x < hud.x + hud.w && y >= hud.y && y < hud.y + hud.h) continue;
            const std::uint8_t* c = pixels_.at(x, y);
            const Hsv tarmac = hsv(c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f);
            EXPECT_LT(tarmac.s, 0.2f) << "at " << x << "," << y;
            EXPECT_GT(tarmac.v, 0.12f);
            EXPECT_LT(tarmac.v, 0.45f);
        }
        ++cars;
    }
    EXPECT_EQ(cars, 2);
    // The player's car nose to tail: a good part of the picture's height, above the speed panel.
    const VehicleController& player = *engine_.find("PlayerCars/Car01")->getComponent<VehicleController>();
    const VehiclePose pose = player.interpolatedPose();
    const Vec3 half = Vec3{std::sin(pose.yaw), 0, std::cos(pose.yaw)} * (player.chassis.length / 2);
    int noseX = 0, noseY = 0, tailX = 0, tailY = 0;
    ASSERT_TRUE(toPixels(pose.position + half, noseX, noseY));
    ASSERT_TRUE(toPixels(pose.position - half, tailX, tailY));
    EXPECT_LT(noseY, tailY) << "the nose up the picture";
    EXPECT_GT(tailY - noseY, kHeight / 7);
    EXPECT_LT(tailY, kHeight * 0.78f) << "clear of the speed panel at the foot of the picture";
}

TEST_F(Screenshots, TheOpponentCarriesItsMarkerInEveryViewAndThePlayerNone) {
    // A second race of the run (no controls overlay); the opponent alive beside the
    // player on the grid, then pulling away ahead of it at go for the cockpit's view.
    struct View {
        const char* preset;
        int keys;
        double seconds;
    };
    for (const View v : {View{"chase", 0, 2.2}, View{"topdown", 1, 2.2}, View{"cockpit", 2, 7.0}}) {
        SCOPED_TRACE(v.preset);
        std::string script = "load race\nframes 5\nload race\nseconds " + std::to_string(v.seconds) + "\n";
        for (int k = 0; k < v.keys; ++k) script += "key C\nframes 1\n";
        run(script + "frames 1\n");
        ASSERT_NE(run("print MainCamera\n").find(std::string("preset=") + v.preset), std::string::npos);
        shoot();
        const Camera* camera = engine_.find("MainCamera")->getComponent<Camera>().get();
        const float aspect = static_cast<float>(kWidth) / kHeight;
        auto toPixels = [&](Vec3 world, float& x, float& y) {
            const Vec3 p = camera->project(world, aspect);
            x = (p.x * 0.5f + 0.5f) * kWidth;
            y = (0.5f - p.y * 0.5f) * kHeight;
            return p.z > 0 && x >= 0 && x < kWidth && y >= 0 && y < kHeight;
        };
        const ObjectRef rival = engine_.find("OpponentStart/Opponents/Car01");
        const CarMarker& marker = *rival->getComponent<CarMarker>();
        const Vec3 over{0, marker.height + 0.55f * marker.size, 0};
        float x = 0, y = 0;
        ASSERT_TRUE(
            toPixels(rival->getComponent<VehicleController>()->interpolatedPose().position + over, x, y))
            << "the opponent's marker is in the picture";
        EXPECT_GT(countHue({x - 20, y - 20, 40, 40}, marker.color), 40) << "at " << x << "," << y;
        EXPECT_TRUE(drew(marker.label));
        // The player's own car carries none (in the cockpit it is the dashboard).
        if (std::string(v.preset) != "cockpit") {
            const ObjectRef own = engine_.find("PlayerCars/Car01");
            ASSERT_TRUE(
                toPixels(own->getComponent<VehicleController>()->interpolatedPose().position + over, x, y));
            EXPECT_EQ(countHue({x - 30, y - 30, 60, 60}, marker.color), 0);
        }
    }
}

TEST_F(Screenshots, TheTrackMapDrawsItsWholeOutline) {
    // The map leaves out the outline's points it can do without; every point
    // of the outline must still lie on the pale line drawn (a bend cut short
    // or the loop left open would leave some a pixel or more off it).
    run("load race\nframes 5\nload race\nframes 5\n");
    shoot();
    TrackMap& map = *engine_.find("Canvas/Panels/TrackMap")->getComponent<TrackMap>();
    const PixelBox b = boxOf("Canvas/Panels/TrackMap");
    const std::vector<Vec2>& line = map.outline();
    ASSERT_GT(line.size(), 100u);
    int off = 0;
    for (const Vec2& p : line) {
        const int x = static_cast<int>(b.x + p.x * b.w), y = static_cast<int>(b.y + p.y * b.h);
        bool pale = false;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const std::uint8_t* c =
                    pixels_.at(std::clamp(x + dx, 0, kWidth - 1), std::clamp(y + dy, 0, kHeight - 1));
                pale = pale || (c[0] > 180 && c[1] > 180 && c[2] > 180);
            }
        off += !pale;
    }
    // (The cars' dots cover a few.)
    EXPECT_LT(off, 12) << "of " << line.size();
}

TEST_F(Screenshots, CockpitDashboardShowsTheGearAndSpeed) {
    // Past the first race's help and the lights, and driving.
    run("load race\nhold Up\nseconds 8.5\nkey C\nframes 1\nkey C\nframes 1\n");
    ASSERT_NE(run("print MainCamera\n").find("preset=cockpit"), std::string::npos);
    shoot();
    const VehicleController& car = *engine_.find("PlayerCars/Car01")->getComponent<VehicleController>();
    ASSERT_GE(car.currentGearIndex(), 2);
    const std::string gear = std::to_string(car.currentGearIndex() - 1);
    const std::string speed = std::to_string(static_cast<int>(std::lround(car.speedPerHour())));
    // The lower part of the picture is the dashboard.
    const PixelBox dashboard{0, kHeight * 0.7f, kWidth, kHeight * 0.3f};
    const auto inside = textsIn(dashboard);
    EXPECT_NE(std::find(inside.begin(), inside.end(), gear), inside.end());
    EXPECT_NE(std::find(inside.begin(), inside.end(), speed), inside.end());
    // The gear is drawn in amber on the dark panel (the dial's numbers are white).
    int amberGears = 0;
    for (const TextCache::Drawn& d : texts().drawn())
        if (d.text == gear && d.y > dashboard.y &&
            countHue({d.x, d.y, d.w, d.h}, {1.0f, 0.74f, 0.16f, 1}, 0.04f) > 20)
            ++amberGears;
    EXPECT_EQ(amberGears, 1);
}

TEST_F(Screenshots, SoundPackImagesAreTintedWhereThePanelPutsThem) {
    // The packs are in the Sound drawer.
    run("load race\nclick Canvas/SoundButton\nframes 5\n");
    shoot();
    // The chosen pack (6 at the start) is green, the others white.
    const PixelBox chosen = boxOf("PlayerCars/Car01/SoundPanel/Pack6");
    const PixelBox other = boxOf("PlayerCars/Car01/SoundPanel/Pack0");
    EXPECT_GT(countHue({chosen.x + 4, chosen.y + 4, 8, 8}, {0, 1, 0, 1}, 0.05f), 40);
    EXPECT_EQ(countHue({other.x + 4, other.y + 4, 8, 8}, {0, 1, 0, 1}, 0.05f), 0);

    run("click PlayerCars/Car01/SoundPanel/Pack0\nframes 2\n");
    shoot();
    EXPECT_GT(countHue({other.x + 4, other.y + 4, 8, 8}, {0, 1, 0, 1}, 0.05f), 40);
    EXPECT_EQ(countHue({chosen.x + 4, chosen.y + 4, 8, 8}, {0, 1, 0, 1}, 0.05f), 0);
    run("click Canvas/SoundButton\n");  // closed again, as every other test expects it
}

TEST_F(Screenshots, HiddenWidgetsAreNotDrawn) {
    // The slow-motion switch is two buttons in one place, one of them hidden.
    run("load race\nframes 5\n");
    shoot();
    EXPECT_TRUE(drew("Slow motion"));
    EXPECT_FALSE(drew("Normal speed"));
    run("click Canvas/Speed/SlowButton\nframes 2\n");
    shoot();
    EXPECT_TRUE(drew("Normal speed"));
    EXPECT_FALSE(drew("Slow motion"));

    // The sound lab's clip buttons stay hidden until their feature is on.
    run("load soundlab\nframes 5\n");
    const PixelBox windNext = boxOf("Canvas/WindNext");
    shoot();
    EXPECT_TRUE(textsIn(windNext).empty());
    run("toggle Canvas/WindToggle on\nframes 2\n");
    shoot();
    EXPECT_FALSE(textsIn(windNext).empty());
}

TEST_F(Screenshots, AnAdvertCoversTheGameWithACountdownAndSkip) {
    // The second start of the race has the advert buttons; their click shows one.
    run("load boot\nframes 40\nload race\nframes 5\nload race\nframes 40\nclick "
        "Canvas/Navigation/RestartAdsButton\nframes 3\n");
    ASSERT_NE(run("print ads\n").find("onScreen=Interstitial"), std::string::npos);
    shoot();
    EXPECT_TRUE(drew("ADVERT"));
    EXPECT_TRUE(drew("ends in 3"));
    EXPECT_FALSE(drew("GAS"));  // nothing of the race shows through
    const PixelBox skip = boxOf("AdLayer/Advert/SkipButton");
    EXPECT_FALSE(textsIn(skip).empty());
    run("frames 60\n");
    shoot();
    EXPECT_TRUE(drew("ends in 2"));

    // The skip is a widget: a click of the mouse where it is drawn ends the advert,
    // and the touch reaches nothing below it.
    InputRecorder to(engine_);
    const PointerEvent down{0, PointerPhase::Down, {skip.x + skip.w / 2, skip.y + skip.h / 2}, true};
    const float toScreen = engine_.screen().height() / kHeight;
    to.pointer({0, PointerPhase::Down, down.position * toScreen, true});
    to.pointer({0, PointerPhase::Up, down.position * toScreen, true});
    run("frames 2\n");
    const std::string ads = run("print ads\n");
    EXPECT_NE(ads.find("onScreen=-"), std::string::npos) << ads;
    shoot();
    EXPECT_FALSE(drew("ADVERT"));
}

}  // namespace
}  // namespace rd::desk::test

namespace rd::desk::test {
namespace {

using RaceScreenshots = DesktopGame;

TEST_F(RaceScreenshots, TheLightsTheStandingTheWrongWaySignAndTheResults) {
    // A one-lap race, the garage's choice put back afterwards for the tests that follow.
    struct OneLap {
        OneLap() { rd::RaceSetupSc::laps = 1; }
        ~OneLap() { rd::RaceSetupSc::laps = 3; }
    } oneLap;
    // The second race of the run: no help, the lights begin once the opponent is on the grid.
    run("load race\nframes 5\nload race\nhold Up\nseconds 3\n");
    shoot();
    const PixelBox lights = boxOf("Canvas/RaceStatus/StartLights");
    EXPECT_GT(countHue(lights, {0.95f, 0.08f, 0.06f, 1}, 0.05f), 500) << "red lights lit";
    EXPECT_TRUE(drew("Lap 1/1"));

    run("seconds 2.2\n");  // just past go
    shoot();
    EXPECT_TRUE(drew("1st") || drew("2nd"));
    EXPECT_TRUE(drew("GO!"));

    // Turned round and driven against the racing direction.
    const Ref<Race> race = engine_.find("Race")->getComponent<Race>();
    VehicleController& car = *engine_.find("PlayerCars/Car01")->getComponent<VehicleController>();
    car.controlSource()->setEnabled(false);
    for (int i = 0; i < 170; ++i) {
        VehiclePose p = race->poseAlong(race->startLine + 150 - 0.25f * static_cast<float>(i));
        p.yaw += 3.14159265f;
        car.placeAt(p, 15);
        run("frames 1\n");
    }
    shoot();
    EXPECT_TRUE(drew("WRONG WAY"));
    EXPECT_GT(countHue(boxOf("Canvas/RaceStatus/WrongWay"), {0.85f, 0.08f, 0.06f, 1}, 0.05f), 2000);

    // A one-lap race on autopilot to its results panel, the race's buttons in it.
    run("load race\nautopilot on\nseconds 60\n");
    ASSERT_NE(run("print race\n").find("state=finished"), std::string::npos);
    shoot();
    const PixelBox panel = boxOf("Canvas/Panels/ResultsPanel");
    const PixelBox menu = boxOf("Canvas/Navigation/MenuButton");
    EXPECT_GT(menu.x, panel.x);
    EXPECT_LT(menu.x + menu.w, panel.x + panel.w);
    EXPECT_TRUE(drew("You win!") || drew("You lose"));
    EXPECT_TRUE(drew("Menu"));
    EXPECT_FALSE(drew("GAS")) << "the driving controls give way to the panel";
}

}  // namespace
}  // namespace rd::desk::test
