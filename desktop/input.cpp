#include "desktop/input.h"

#include <cstdio>

#include "ads/AdService.h"
#include "desktop/overlay.h"
#include "engine/engine.h"

namespace rd::desk {

namespace {

/// The driving key a physical key holds, or nullptr.
const char* drivingKey(SDL_Keycode k) {
    switch (k) {
        case SDLK_UP: case SDLK_w: return "Up";
        case SDLK_DOWN: case SDLK_s: return "Down";
        case SDLK_LEFT: case SDLK_a: return "Left";
        case SDLK_RIGHT: case SDLK_d: return "Right";
        case SDLK_SPACE: return "Space";
        case SDLK_LSHIFT: case SDLK_RSHIFT: return "Shift";
        default: return nullptr;
    }
}

}  // namespace

int InputMap::fingerId(SDL_FingerID finger, bool release) {
    auto it = fingers_.find(finger);
    int id = 0;
    if (it == fingers_.end()) {
        // Pointer 0 is the mouse; fingers take the lowest free number from 1.
        id = 1;
        for (bool taken = true; taken;) {
            taken = false;
            for (auto& [f, n] : fingers_)
                if (n == id) taken = true, ++id;
        }
        if (!release) fingers_[finger] = id;
    } else {
        id = it->second;
        if (release) fingers_.erase(it);
    }
    return id;
}

InputMap::Result InputMap::key(Engine& engine, const SDL_KeyboardEvent& k, int, int, std::string& lines) {
    const bool down = k.type == SDL_KEYDOWN;
    if (const char* name = drivingKey(k.keysym.sym)) {
        if (k.repeat) return Result::Handled;
        lines += std::string(down ? "hold " : "release ") + name + "\n";
        return Result::Handled;
    }
    if (!down || k.repeat) return Result::Ignored;
    const std::string& scene = engine.activeSceneName();
    switch (k.keysym.sym) {
        case SDLK_c: lines += "key C\n"; return Result::Handled;
        case SDLK_n: lines += "key N\n"; return Result::Handled;
        case SDLK_ESCAPE:
            if (scene == "boot" || scene.empty()) return Result::Quit;
            if (scene == "m") {
                lines += "load boot\n";
                return Result::Handled;
            }
            return Result::Ignored;
        default: return Result::Ignored;
    }
}

InputMap::Result InputMap::translate(Engine& engine, const SDL_Event& e, int width, int height, std::string& lines) {
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: return key(engine, e.key, width, height, lines);
        default: return Result::Ignored;
    }
}

}  // namespace rd::desk
