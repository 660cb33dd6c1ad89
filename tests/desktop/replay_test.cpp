// A window's session is the runner lines its input became; the same lines
// replayed headless give the same game.
#include <SDL2/SDL.h>

#include "desktop/input.h"
#include "tests/desktop/desktop_fixture.h"

namespace rd::desk::test {
namespace {

using Replay = DesktopGame;

/// What the game's state looks like to the runner.
constexpr const char* kState =
    "print scene\nprint store\nprint time\nprintall VehicleController\nprint errors\n";

TEST_F(Replay, ARecordedSessionReplaysToTheSameStore) {
    // A session as the window runs it: SDL events through the input map, then a
    // frame of whatever length the display took, the lines kept as recorded.
    InputMap input;
    std::string recording = "seed 7\nload boot\nscreen 1920 1080\n";
    run(recording);
    auto frame = [&](std::string lines, double seconds) {
        char f[48];
        std::snprintf(f, sizeof f, "frame %.9g\n", static_cast<double>(static_cast<float>(seconds)));
        lines += f;
        recording += lines;
        run(lines);
    };
    auto mouse = [&](Uint32 type, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = static_cast<int>(x);
        e.button.y = static_cast<int>(y);
        std::string lines;
        input.translate(engine_, e, kWidth, kHeight, lines);
        return lines;
    };
    auto key = [&](Uint32 type, SDL_Keycode k) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.sym = k;
        std::string lines;
        input.translate(engine_, e, kWidth, kHeight, lines);
        return lines;
    };
    auto clickAt = [&](const char* path) {
        const PixelBox b = boxOf(path);
        return mouse(SDL_MOUSEBUTTONDOWN, b.x + b.w / 2, b.y + b.h / 2) +
               mouse(SDL_MOUSEBUTTONUP, b.x + b.w / 2, b.y + b.h / 2);
    };
    // Uneven frames, as a real display gives them.
    const double lengths[] = {1 / 60.0, 1 / 59.0, 1 / 61.5, 0.021, 0.012};
    int n = 0;
    auto frames = [&](int count) {
        for (int i = 0; i < count; ++i) frame("", lengths[n++ % 5]);
    };
    frames(3);
    frame(clickAt("Canvas/PlayButton"), 1 / 60.0);
    frames(5);
    frame(clickAt("Canvas/NextCarButton") + clickAt("Canvas/NextCarButton"), 1 / 60.0);
    frames(3);
    frame(clickAt("Canvas/PrevOpponentButton"), 1 / 60.0);
    frames(3);
    frame(clickAt("Canvas/RaceButton"), 1 / 60.0);
    frames(10);
    frame(key(SDL_KEYDOWN, SDLK_UP) + key(SDL_KEYDOWN, SDLK_d), 1 / 60.0);
    frames(70);
    frame(key(SDL_KEYUP, SDLK_d) + key(SDL_KEYDOWN, SDLK_c), 1 / 60.0);
    frames(40);
    const std::string played = run(kState);
    ASSERT_NE(played.find("player=3"), std::string::npos) << played;
    ASSERT_NE(played.find("opponent=61"), std::string::npos) << played;

    // A fresh process's game: the same lines, headless.
    GameStatsSc::car.fill(false);
    GameStatsSc::ccar.fill(false);
    GameStatsSc::car[1] = true;
    GameStatsSc::ccar[1] = true;
    Engine replayed;
    registerGameScenes(replayed);
    std::istringstream in(recording + kState);
    std::ostringstream out, err;
    ASSERT_EQ(runScript(replayed, in, "recording", out, err, RunnerOptions{}, gameRunnerCommands()), 0)
        << err.str();
    EXPECT_EQ(out.str(), played);
}

}  // namespace
}  // namespace rd::desk::test
