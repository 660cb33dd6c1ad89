#include "desktop/input.h"

#include <cmath>
#include <cstdio>

#include "ads/service.h"
#include "desktop/overlay.h"
#include "engine/engine.h"
#include "platform/screen.h"

namespace rd::desk {

namespace {

/// The driving key a physical key holds, or nullptr.
const char* drivingKey(SDL_Keycode k) {
    switch (k) {
        case SDLK_UP:
        case SDLK_w:
            return "Up";
        case SDLK_DOWN:
        case SDLK_s:
            return "Down";
        case SDLK_LEFT:
        case SDLK_a:
            return "Left";
        case SDLK_RIGHT:
        case SDLK_d:
            return "Right";
        case SDLK_SPACE:
            return "Space";
        case SDLK_LSHIFT:
        case SDLK_RSHIFT:
            return "Shift";
        default:
            return nullptr;
    }
}

std::string at(float x, float y) {
    char s[48];
    std::snprintf(s, sizeof s, " %.2f %.2f\n", static_cast<double>(x), static_cast<double>(y));
    return s;
}

}  // namespace

void InputMap::screenFor(int width, int height, int& screenWidth, int& screenHeight) {
    screenHeight = 1080;
    screenWidth = std::max(1, static_cast<int>(std::lround(1080.0 * width / std::max(height, 1))));
}

int InputMap::fingerId(SDL_FingerID finger, bool release) {
    auto it = fingers_.find(finger);
    if (it != fingers_.end()) {
        const int id = it->second;
        if (release) fingers_.erase(it);
        return id;
    }
    // Pointer 0 is the mouse; fingers take the lowest free number from 1.
    int id = 1;
    for (bool taken = true; taken;) {
        taken = false;
        for (const auto& entry : fingers_)
            if (entry.second == id) taken = true;
        if (taken) ++id;
    }
    if (!release) fingers_[finger] = id;
    return id;
}

bool InputMap::tapWidget(Engine& engine, const char* path, std::string& lines) {
    const ObjectRef o = engine.find(path);
    if (!o || !o->activeInHierarchy()) return false;
    const auto r = o->getComponent<WidgetRect>();
    if (!r) return false;
    const Vec2 centre = r->rect().centre();
    const Vec2 screen = r->canvas() ? r->canvas()->toScreen(centre) : centre;
    lines += "tap" + at(screen.x, screen.y);
    return true;
}

InputMap::Result InputMap::key(Engine& engine, const SDL_KeyboardEvent& k, std::string& lines) {
    const bool down = k.type == SDL_KEYDOWN;
    if (const char* name = drivingKey(k.keysym.sym)) {
        if (k.repeat) return Result::Handled;
        lines += std::string(down ? "hold " : "release ") + name + "\n";
        return Result::Handled;
    }
    if (!down || k.repeat) return Result::Ignored;
    const std::string& scene = engine.activeSceneName();
    switch (k.keysym.sym) {
        case SDLK_c:
            lines += "key C\n";
            return Result::Handled;
        case SDLK_n:
            lines += "key N\n";
            return Result::Handled;
        case SDLK_p:
            lines += "key P\n";
            return Result::Handled;
        case SDLK_r:
            lines += "key R\n";
            return Result::Handled;
        case SDLK_m:
            // The music's mute button, wherever the scene has one.
            return tapWidget(engine, "//MuteButton", lines) ? Result::Handled : Result::Ignored;
        case SDLK_ESCAPE:
            if (scene == "boot" || scene.empty()) return Result::Quit;
            if (scene == "m") {
                lines += "load boot\n";
                return Result::Handled;
            }
            // The race takes Back itself: it pauses.
            if (scene == "race") {
                lines += "key Escape\n";
                return Result::Handled;
            }
            // Back through the scene's own buttons, so an ad break happens as it would.
            if (tapWidget(engine, "Canvas/Navigation/MenuButton", lines) ||
                tapWidget(engine, "Canvas/Navigation/MenuAdsButton", lines) ||
                tapWidget(engine, "Canvas/BackButton", lines))
                return Result::Handled;
            lines += "load m\n";
            return Result::Handled;
        default:
            return Result::Ignored;
    }
}

InputMap::Result InputMap::translate(Engine& engine, const SDL_Event& e, int width, int height,
                                     std::string& lines) {
    int sw = 0, sh = 0;
    screenFor(width, height, sw, sh);
    const float toScreen = static_cast<float>(sh) / static_cast<float>(std::max(height, 1));
    // While an advert is up it takes the touches: its skip button, nothing below.
    const bool advert = !engine.service<AdService>().onScreen().empty();
    auto skipHit = [&](float px, float py) { return advertSkipButton(width, height).contains(px, py); };
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            return key(engine, e.key, lines);
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            // Touches come as finger events; SDL's mouse copies of them are dropped.
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT)
                return Result::Ignored;
            if (advert && e.type == SDL_MOUSEBUTTONDOWN) {
                if (skipHit(static_cast<float>(e.button.x), static_cast<float>(e.button.y)))
                    lines += "skip-ad\n";
                return Result::Handled;
            }
            lines += std::string(e.type == SDL_MOUSEBUTTONDOWN ? "mouse down" : "mouse up") +
                     at(static_cast<float>(e.button.x) * toScreen, static_cast<float>(e.button.y) * toScreen);
            return Result::Handled;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) return Result::Ignored;
            lines += "mouse move" +
                     at(static_cast<float>(e.motion.x) * toScreen, static_cast<float>(e.motion.y) * toScreen);
            return Result::Handled;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            const float px = e.tfinger.x * static_cast<float>(width),
                        py = e.tfinger.y * static_cast<float>(height);
            if (advert && e.type == SDL_FINGERDOWN) {
                if (skipHit(px, py)) lines += "skip-ad\n";
                return Result::Handled;
            }
            const bool known = fingers_.count(e.tfinger.fingerId) > 0;
            if (e.type != SDL_FINGERDOWN && !known) return Result::Ignored;
            const int id = fingerId(e.tfinger.fingerId, e.type == SDL_FINGERUP);
            const char* phase = e.type == SDL_FINGERDOWN ? "down" : (e.type == SDL_FINGERUP ? "up" : "move");
            lines +=
                "pointer " + std::string(phase) + " " + std::to_string(id) + at(px * toScreen, py * toScreen);
            return Result::Handled;
        }
        default:
            return Result::Ignored;
    }
}

bool pausedAfter(const SDL_Event& e, bool paused) {
    switch (e.type) {
        case SDL_APP_WILLENTERBACKGROUND:
        case SDL_APP_DIDENTERBACKGROUND:
            return true;
        case SDL_APP_DIDENTERFOREGROUND:
            return false;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_MINIMIZED:
                case SDL_WINDOWEVENT_HIDDEN:
                    return true;
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_SHOWN:
                case SDL_WINDOWEVENT_EXPOSED:
                    return false;
                default:
                    return paused;
            }
        default:
            return paused;
    }
}

}  // namespace rd::desk
