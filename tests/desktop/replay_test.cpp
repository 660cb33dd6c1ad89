// A window's session is the typed input its SDL events became, written as
// runner lines by the recorder; the same lines replayed headless give the same
// game, and so do they a second time in the same process.
#include <SDL2/SDL.h>

#include "desktop/input.h"
#include "runner/recorder.h"
#include "tests/desktop/desktop_fixture.h"
#include "tests/support/fresh_launch.h"

namespace rd::desk::test {
using namespace rd::gfx;
namespace {

using Replay = DesktopGame;

/// What the game's state looks like to the runner: every live button (the
/// navigation's ad-break pair among them), the cars, the adverts.
constexpr const char* kState =
    "print scene\nprint store\nprint time\nprintall VehicleController\nprintall Button\n"
    "printall PlayerInput\nprint ads\nprint errors\n";

TEST_F(Replay, ARecordedSessionReplaysToTheSameGameTwice) {
    // A session as the window runs it: SDL events through the input map into
    // the recorder, then a frame of whatever length the display took.
    std::ostringstream recording;
    InputRecorder to(engine_, &recording);
    InputMap input;
    to.begin(7, "boot");
    engine_.random() = Random(7);
    to.screen(1920, 1080);
    auto send = [&](SDL_Event e) { EXPECT_TRUE(input.translate(e, kWidth, kHeight, to)); };
    auto mouse = [&](Uint32 type, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = static_cast<int>(x);
        e.button.y = static_cast<int>(y);
        send(e);
    };
    auto key = [&](Uint32 type, SDL_Keycode k) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.sym = k;
        send(e);
    };
    auto clickAt = [&](const char* path) {
        const PixelBox b = boxOf(path);
        mouse(SDL_MOUSEBUTTONDOWN, b.x + b.w / 2, b.y + b.h / 2);
        mouse(SDL_MOUSEBUTTONUP, b.x + b.w / 2, b.y + b.h / 2);
    };
    // Uneven frames, as a real display gives them.
    const double lengths[] = {1 / 60.0, 1 / 59.0, 1 / 61.5, 0.021, 0.012};
    int n = 0;
    auto frames = [&](int count) {
        for (int i = 0; i < count; ++i) to.frame(lengths[n++ % 5]);
    };
    frames(3);
    clickAt("Canvas/PlayButton");
    frames(5);
    clickAt("Canvas/NextCarButton");
    clickAt("Canvas/NextCarButton");
    frames(3);
    clickAt("Canvas/PrevOpponentButton");
    frames(3);
    clickAt("Canvas/RaceButton");
    frames(10);
    key(SDL_KEYDOWN, SDLK_UP);
    key(SDL_KEYDOWN, SDLK_d);
    frames(70);
    key(SDL_KEYUP, SDLK_d);
    key(SDL_KEYDOWN, SDLK_c);
    // A game controller steers in proportion and brakes with its trigger.
    to.padConnected(true);
    to.padAxis(PadAxis::Steer, -0.37f);
    to.padAxis(PadAxis::Brake, 0.25f);
    frames(40);
    const std::string played = run(kState);
    recording << kState;
    ASSERT_NE(played.find("player=3"), std::string::npos) << played;
    ASSERT_NE(played.find("opponent=61"), std::string::npos) << played;
    ASSERT_NE(played.find("steer=-0.37"), std::string::npos) << played;
    // Back (Esc) pauses the race; out of it through the pause panel's menu
    // button, then into a second race, whose start offers the ad-break pair.
    key(SDL_KEYDOWN, SDLK_ESCAPE);
    frames(4);
    clickAt("Canvas/Navigation/MenuButton");
    frames(4);
    clickAt("Canvas/RaceButton");
    frames(6);
    // The window minimised and shown again: the race pauses, in the replay too.
    to.background(true);
    to.background(false);
    frames(3);
    const std::string second = run(kState + std::string("print race\n"));
    recording << kState << "print race\n";
    ASSERT_NE(second.find("MenuAdsButton active=1"), std::string::npos) << second;
    ASSERT_NE(second.find("paused=1"), std::string::npos) << second;

    // Fresh launches of the game, one after another in this process: the same lines, headless.
    for (int replay = 0; replay < 2; ++replay) {
        SCOPED_TRACE(replay);
        rdtest::freshLaunch();
        Engine replayed;
        registerGameScenes(replayed);
        std::istringstream in(recording.str());
        std::ostringstream out, err;
        ASSERT_EQ(runScript(replayed, in, "recording", out, err, RunnerOptions{}, gameRunnerCommands()), 0)
            << err.str();
        EXPECT_EQ(out.str(), played + second);
    }
}

}  // namespace
}  // namespace rd::desk::test
