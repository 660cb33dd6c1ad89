/*
 * Turns SDL events into calls on an InputRecorder and decides when the game should wait. Events
 * enter through translate, which handles mouse and fingers itself, sends keys to key and leaves
 * the rest to pad. The finger numbers and the open pad with its last axis values carry over
 * between events, so order matters: a finger's move or release counts only after its press, and
 * pad input only after a pad was added. The pause decision keeps no state of its own; the caller
 * passes the former answer back in.
 */
#include "desktop/input.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "runner/recorder.h"

namespace rd::desk {

namespace {

/// The driving key a physical key holds, if any.
std::optional<Key> drivingKey(SDL_Keycode k) {
    switch (k) {
        case SDLK_UP:
        case SDLK_w:
            return Key::Up;
        case SDLK_DOWN:
        case SDLK_s:
            return Key::Down;
        case SDLK_LEFT:
        case SDLK_a:
            return Key::Left;
        case SDLK_RIGHT:
        case SDLK_d:
            return Key::Right;
        case SDLK_SPACE:
            return Key::Space;
        case SDLK_LSHIFT:
        case SDLK_RSHIFT:
            return Key::Shift;
        default:
            return std::nullopt;
    }
}

/// The key a physical key presses once, if any: every letter, Esc (and a
/// phone's back button, which is Back too) and Return.
std::optional<Key> pressedKey(SDL_Keycode k) {
    // SDL's letter codes are consecutive, so the offset carries over as long as Key's letters run
    // unbroken from Key::A: SDLK_c gives Key::A + 2.
    if (k >= SDLK_a && k <= SDLK_z) return static_cast<Key>(static_cast<int>(Key::A) + (k - SDLK_a));
    if (k == SDLK_ESCAPE || k == SDLK_AC_BACK) return Key::Escape;
    if (k == SDLK_RETURN || k == SDLK_KP_ENTER) return Key::Return;
    return std::nullopt;
}

// Buttons without a counterpart, such as the shoulders, give nullopt, and pad then reports the
// event as not handled.
std::optional<PadButton> padButton(Uint8 b) {
    switch (b) {
        case SDL_CONTROLLER_BUTTON_A:
            return PadButton::South;
        case SDL_CONTROLLER_BUTTON_B:
            return PadButton::East;
        case SDL_CONTROLLER_BUTTON_X:
            return PadButton::West;
        case SDL_CONTROLLER_BUTTON_Y:
            return PadButton::North;
        case SDL_CONTROLLER_BUTTON_BACK:
            return PadButton::Back;
        case SDL_CONTROLLER_BUTTON_START:
            return PadButton::Start;
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
            return PadButton::Up;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            return PadButton::Down;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            return PadButton::Left;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            return PadButton::Right;
        default:
            return std::nullopt;
    }
}

std::optional<PadAxis> padAxis(Uint8 a) {
    switch (a) {
        case SDL_CONTROLLER_AXIS_LEFTX:
            return PadAxis::Steer;
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT:
            return PadAxis::Throttle;
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
            return PadAxis::Brake;
        default:
            return std::nullopt;
    }
}

}  // namespace

InputMap::~InputMap() {
    if (pad_) SDL_GameControllerClose(pad_);
}

void InputMap::screenFor(int width, int height, int& screenWidth, int& screenHeight) {
    screenHeight = 1080;
    // A 1280 x 720 window gives 1080 * 1280 / 720 = 1920 units. The inner max avoids dividing by a
    // zero height, the outer one keeps the width at 1 or more.
    screenWidth = std::max(1, static_cast<int>(std::lround(1080.0 * width / std::max(height, 1))));
}

float InputMap::axisValue(PadAxis axis, Sint16 raw) {
    // Sint16 reaches down to -32768, which would land just below -1; the max clips it.
    const float v = std::max(-1.0f, static_cast<float>(raw) / 32767.0f);
    const float deadZone = axis == PadAxis::Steer ? 0.12f : 0.04f;
    // What lies past the dead zone is stretched to 0..1, so the value grows from 0 without a jump
    // at the edge: a steer of 0.56 becomes (0.56 - 0.12) / 0.88 = 0.5.
    const float beyond = std::max(0.0f, std::fabs(v) - deadZone) / (1 - deadZone);
    // copysign yields -0.0 for a small negative reading; adding 0.0 turns that into plain 0.
    return std::copysign(std::min(beyond, 1.0f), v) + 0.0f;
}

int InputMap::fingerId(SDL_FingerID finger, bool release) {
    auto it = fingers_.find(finger);
    if (it != fingers_.end()) {
        const int id = it->second;
        // Forgetting the finger frees its number for the next one that goes down.
        if (release) fingers_.erase(it);
        return id;
    }
    // Pointer 0 is the mouse; fingers take the lowest free number from 1.
    int id = 1;
    // The map is ordered by SDL's finger id, not by our number, so each candidate needs a full
    // scan. With 1 and 3 taken, the first pass moves on to 2 and the second finds it free.
    for (bool taken = true; taken;) {
        taken = false;
        for (const auto& entry : fingers_)
            if (entry.second == id) taken = true;
        if (taken) ++id;
    }
    if (!release) fingers_[finger] = id;
    return id;
}

bool InputMap::key(const SDL_KeyboardEvent& k, InputRecorder& to) {
    const bool down = k.type == SDL_KEYDOWN;
    // A phone's back button, by where it is rather than by the key it names
    // (which a keyboard layout or a remote may leave unknown): Back, as Esc.
    if (k.keysym.scancode == SDL_SCANCODE_AC_BACK) {
        if (down && !k.repeat) to.press(Key::Escape);
        return true;
    }
    // Driving keys are tried first, so W, A, S and D are held and never reach pressedKey, though
    // it accepts every letter. Their repeats change nothing but still count as handled.
    if (const auto held = drivingKey(k.keysym.sym)) {
        if (!k.repeat) to.hold(*held, down);
        return true;
    }
    // These keys act once, on the first press: releases and repeats are reported as not handled.
    if (!down || k.repeat) return false;
    const auto pressed = pressedKey(k.keysym.sym);
    if (!pressed) return false;
    to.press(*pressed);
    return true;
}

bool InputMap::pad(const SDL_Event& e, InputRecorder& to) {
    switch (e.type) {
        case SDL_CONTROLLERDEVICEADDED: {
            if (pad_) return false;  // one pad at a time: the first one plugged in
            // In this event `which` is a device index, while the later pad events carry an
            // instance id. That is why padId_ is looked up from the opened pad.
            pad_ = SDL_GameControllerOpen(e.cdevice.which);
            if (!pad_) return false;
            padId_ = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad_));
            // A new pad starts from zero, so that values left by the former one cannot make its
            // first readings look unchanged.
            axes_ = {};
            to.padConnected(true);
            return true;
        }
        case SDL_CONTROLLERDEVICEREMOVED:
            // Only the pad in use matters here; the removal of another one is ignored.
            if (!pad_ || e.cdevice.which != padId_) return false;
            SDL_GameControllerClose(pad_);
            pad_ = nullptr;
            padId_ = -1;
            to.padConnected(false);
            return true;
        case SDL_CONTROLLERAXISMOTION: {
            const auto axis = padAxis(e.caxis.axis);
            if (!pad_ || e.caxis.which != padId_ || !axis) return false;
            const float v = axisValue(*axis, e.caxis.value);
            float& last = axes_[static_cast<std::size_t>(*axis)];
            // A stick at rest chatters inside its dead zone: only a change is news.
            if (v == last) return true;
            last = v;
            to.padAxis(*axis, v);
            return true;
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            const auto button = padButton(e.cbutton.button);
            if (!pad_ || e.cbutton.which != padId_ || !button) return false;
            to.padButton(*button, e.type == SDL_CONTROLLERBUTTONDOWN);
            return true;
        }
        default:
            return false;
    }
}

bool InputMap::translate(const SDL_Event& e, int width, int height, InputRecorder& to) {
    int sw = 0, sh = 0;
    screenFor(width, height, sw, sh);
    // One factor serves both axes because screenFor keeps the window's proportions. At a height of
    // 720 it is 1.5, so a click at (100, 200) becomes (150, 300).
    const float toScreen = static_cast<float>(sh) / static_cast<float>(std::max(height, 1));
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            return key(e.key, to);
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            // Touches come as finger events; SDL's mouse copies of them are dropped.
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) return false;
            to.pointer(
                {0,
                 e.type == SDL_MOUSEBUTTONDOWN ? PointerPhase::Down : PointerPhase::Up,
                 {static_cast<float>(e.button.x) * toScreen, static_cast<float>(e.button.y) * toScreen},
                 true});
            return true;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) return false;
            to.pointer(
                {0,
                 PointerPhase::Move,
                 {static_cast<float>(e.motion.x) * toScreen, static_cast<float>(e.motion.y) * toScreen},
                 true});
            return true;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // SDL's finger copies of the mouse (where it is told to make them)
            // are the mouse, already pointer 0.
            if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) return false;
            const bool known = fingers_.count(e.tfinger.fingerId) > 0;
            // A move or release without a known press is dropped; otherwise fingerId would hand
            // out a number for a pointer that never went down.
            if (e.type != SDL_FINGERDOWN && !known) return false;
            const int id = fingerId(e.tfinger.fingerId, e.type == SDL_FINGERUP);
            const PointerPhase phase = e.type == SDL_FINGERDOWN ? PointerPhase::Down
                                       : e.type == SDL_FINGERUP ? PointerPhase::Up
                                                                : PointerPhase::Move;
            // SDL gives finger positions as 0..1 of the window, so they are first scaled to
            // points: x = 0.5 in a 1280 x 720 window is 640, then 960 units.
            to.pointer({id,
                        phase,
                        {e.tfinger.x * static_cast<float>(width) * toScreen,
                         e.tfinger.y * static_cast<float>(height) * toScreen},
                        false});
            return true;
        }
        default:
            // Quit and window events come this way too, and pad answers false for them.
            return pad(e, to);
    }
}

bool pausedAfter(const SDL_Event& e, bool paused) {
    switch (e.type) {
        // Both steps into the background pause, but only the completed return resumes; the step
        // before it falls to the default and keeps the former state.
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
