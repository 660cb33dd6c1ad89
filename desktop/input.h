#pragma once
// The SDL platform backend's input: SDL events become typed input calls on the
// recorder (runner/recorder.h), which hands them to the engine. Keys become held
// driving keys or key presses, the mouse pointer 0 (hovering) and each finger
// a pointer of its own, in the engine's screen units, and a game controller
// (SDL's game-controller API, plugged in and out at any time) its stick,
// triggers and buttons. Nothing here knows a scene, a widget or what a key
// does: that is the scenes' to say. The engine's screen is the window at a
// height of 1080 units (`screen W 1080`), so a recording replays on the same
// layout at any window size.
#include <SDL2/SDL.h>

#include <array>
#include <map>

#include "platform/gamepad.h"

namespace rd {
class InputRecorder;
}

namespace rd::desk {

class InputMap {
public:
    InputMap() = default;
    ~InputMap();
    InputMap(const InputMap&) = delete;
    InputMap& operator=(const InputMap&) = delete;

    /// The engine's screen for a window of `width` x `height` points: 1080 high.
    static void screenFor(int width, int height, int& screenWidth, int& screenHeight);

    /// Hands `e` to the engine through `to`; false when it meant nothing here.
    /// `width` x `height` is the window in points (mouse coordinates).
    bool translate(const SDL_Event& e, int width, int height, InputRecorder& to);

    /// A stick or trigger's raw value as the engine's axis: a dead zone at rest
    /// (a worn stick does not creep), the rest of the travel rescaled to the
    /// full range.
    static float axisValue(PadAxis axis, Sint16 raw);

private:
    bool key(const SDL_KeyboardEvent& k, InputRecorder& to);
    bool pad(const SDL_Event& e, InputRecorder& to);
    /// A small pointer number for an SDL finger, kept while the finger is down.
    int fingerId(SDL_FingerID finger, bool release);
    std::map<SDL_FingerID, int> fingers_;
    /// The pad in use (the first plugged in) and what it last reported.
    SDL_GameController* pad_ = nullptr;
    SDL_JoystickID padId_ = -1;
    std::array<float, static_cast<int>(PadAxis::Count)> axes_{};
};

/// Whether the game and its sound wait after `e`, given whether they waited
/// before: a minimised or hidden window waits until it is shown again, and so
/// does an app sent to the background (a phone's home button or an incoming
/// call) until it comes back to the foreground.
bool pausedAfter(const SDL_Event& e, bool paused);

}  // namespace rd::desk
