#include "web/page/input.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "runner/recorder.h"

namespace rd::web {

namespace {

/// The driving key a key holds, if any.
std::optional<Key> drivingKey(std::string_view k) {
    if (k == "ArrowUp" || k == "w" || k == "W") return Key::Up;
    if (k == "ArrowDown" || k == "s" || k == "S") return Key::Down;
    if (k == "ArrowLeft" || k == "a" || k == "A") return Key::Left;
    if (k == "ArrowRight" || k == "d" || k == "D") return Key::Right;
    if (k == " " || k == "Spacebar") return Key::Space;
    if (k == "Shift") return Key::Shift;
    return std::nullopt;
}

/// The key a key presses once, if any: every letter, Esc (and the browser's
/// own back key, which is Back too) and Enter.
std::optional<Key> pressedKey(std::string_view k) {
    if (k.size() == 1) {
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(k[0])));
        if (c >= 'a' && c <= 'z') return static_cast<Key>(static_cast<int>(Key::A) + (c - 'a'));
        return std::nullopt;
    }
    if (k == "Escape" || k == "Esc" || k == "BrowserBack" || k == "GoBack") return Key::Escape;
    if (k == "Enter") return Key::Return;
    return std::nullopt;
}

}  // namespace

void WebInput::screenFor(double width, double height, int& screenWidth, int& screenHeight) {
    screenHeight = 1080;
    screenWidth = std::max(1, static_cast<int>(std::lround(1080.0 * width / std::max(height, 1.0))));
}

void WebInput::setCanvas(double width, double height) {
    int sw = 0, sh = 0;
    screenFor(width, height, sw, sh);
    toScreen_ = static_cast<double>(sh) / std::max(height, 1.0);
}

Vec2 WebInput::toScreen(double x, double y) const {
    return {static_cast<float>(x * toScreen_), static_cast<float>(y * toScreen_)};
}

void WebInput::touch(TouchPhase phase, long identifier, double x, double y) {
    auto it = fingers_.find(identifier);
    if (phase == TouchPhase::Start) {
        if (it != fingers_.end()) return;  // a start the browser repeated
        // Pointer 0 is the mouse; fingers take the lowest free number from 1.
        int id = 1;
        for (bool taken = true; taken;) {
            taken = false;
            for (const auto& entry : fingers_) taken = taken || entry.second == id;
            if (taken) ++id;
        }
        fingers_[identifier] = id;
        to_.pointer({id, PointerPhase::Down, toScreen(x, y), false});
        return;
    }
    if (it == fingers_.end()) return;  // began before the page listened, or already ended
    const int id = it->second;
    const PointerPhase p = phase == TouchPhase::Move  ? PointerPhase::Move
                           : phase == TouchPhase::End ? PointerPhase::Up
                                                      : PointerPhase::Cancel;
    if (p != PointerPhase::Move) fingers_.erase(it);
    to_.pointer({id, p, toScreen(x, y), false});
}

void WebInput::mouse(PointerPhase phase, int button, double x, double y) {
    if (phase == PointerPhase::Move) {
        to_.pointer({0, PointerPhase::Move, toScreen(x, y), true});
        return;
    }
    if (button != 0) return;
    const bool down = phase == PointerPhase::Down;
    // A release outside the canvas is seen on the page: only one that ends a press counts.
    if (down == mouseDown_) return;
    mouseDown_ = down;
    to_.pointer({0, phase, toScreen(x, y), true});
}

bool WebInput::key(std::string_view key, bool down, bool repeat) {
    if (const auto held = drivingKey(key)) {
        bool& was = held_[static_cast<int>(*held)];
        if (was != down) to_.hold(*held, down);
        was = down;
        return true;
    }
    const auto pressed = pressedKey(key);
    if (!pressed) return false;
    if (down && !repeat) to_.press(*pressed);
    return true;
}

float WebInput::tiltSteer(double beta, double gamma, double screenAngle) {
    if (!std::isfinite(screenAngle)) screenAngle = 0;
    // To the nearest quarter turn, 0..3: 0 upright, 1 top to the left, 2 upside down, 3 top to the right.
    const long quarter = ((std::lround(screenAngle / 90) % 4) + 4) % 4;
    // Top to the left, raising it (beta grows) turns the wheel right; top to
    // the right, the same raise turns it left. Upright, gamma grows tipping right.
    const double across = quarter == 1 ? beta : quarter == 3 ? -beta : quarter == 0 ? gamma : -gamma;
    if (!std::isfinite(across)) return 0;
    const double past = std::fabs(across) - kTiltDeadZone;
    if (past <= 0) return 0;
    const double amount = std::min(1.0, past / (kTiltFullLock - kTiltDeadZone));
    return static_cast<float>(across < 0 ? -amount : amount);
}

void WebInput::orientation(double beta, double gamma, double screenAngle) {
    const float steer = std::round(tiltSteer(beta, gamma, screenAngle) * 128) / 128;
    if (!sensor_) orientationSensor(true);
    if (steer == tilt_) return;
    tilt_ = steer;
    to_.tilt(steer);
}

void WebInput::orientationSensor(bool present) {
    if (present == sensor_) return;
    sensor_ = present;
    tilt_ = 0;
    to_.tiltSensor(present);
}

void WebInput::back() { to_.press(Key::Escape); }

void WebInput::releaseAll() {
    for (int k = 0; k < static_cast<int>(Key::Count); ++k) {
        if (!held_[k]) continue;
        held_[k] = false;
        to_.hold(static_cast<Key>(k), false);
    }
    for (const auto& [identifier, id] : fingers_) to_.pointer({id, PointerPhase::Cancel, {}, false});
    fingers_.clear();
}

}  // namespace rd::web
