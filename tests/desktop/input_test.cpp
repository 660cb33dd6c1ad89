// SDL's events as the input map hands them on: a phone's back button is Back,
// and a touch that SDL also reports as a mouse (or a mouse it also reports as a
// touch) counts once.
#include "desktop/input.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <sstream>

#include "engine/engine.h"
#include "runner/recorder.h"

namespace rd::desk::test {
namespace {

TEST(InputMap, TheBackButtonIsBackAndEveryTouchCountsOnce) {
    auto key = [](SDL_Keycode k, SDL_Scancode code) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = k;
        e.key.keysym.scancode = code;
        return e;
    };
    auto mouse = [](Uint32 which) {
        SDL_Event e{};
        e.type = SDL_MOUSEBUTTONDOWN;
        e.button.which = which;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = 320, e.button.y = 180;
        return e;
    };
    auto finger = [](SDL_TouchID touch) {
        SDL_Event e{};
        e.type = SDL_FINGERDOWN;
        e.tfinger.touchId = touch;
        e.tfinger.fingerId = 3;
        e.tfinger.x = 0.5f, e.tfinger.y = 0.5f;
        return e;
    };
    struct Case {
        const char* what;
        SDL_Event event;
        const char* line;  // what the recorder writes, "" for nothing
    };
    const Case cases[] = {
        {"Esc", key(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE), "key Escape\n"},
        {"the back button", key(SDLK_AC_BACK, SDL_SCANCODE_AC_BACK), "key Escape\n"},
        {"the back button, its key unnamed", key(SDLK_UNKNOWN, SDL_SCANCODE_AC_BACK), "key Escape\n"},
        {"a mouse", mouse(0), "mouse down 960 540\n"},
        {"a touch's mouse copy", mouse(SDL_TOUCH_MOUSEID), ""},
        {"a finger", finger(1), "pointer down 1 960 540\n"},
        {"a mouse's finger copy", finger(SDL_MOUSE_TOUCHID), ""},
    };
    for (const Case& c : cases) {
        Engine engine;
        std::ostringstream lines;
        InputRecorder to(engine, &lines);
        InputMap input;
        input.translate(c.event, 640, 360, to);
        EXPECT_EQ(lines.str(), c.line) << c.what;
    }
}

}  // namespace
}  // namespace rd::desk::test
