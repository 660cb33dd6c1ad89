#pragma once
// A game controller as the game sees it: one pad at a time, its left stick and
// triggers as proportional driving controls, its buttons as the keys they
// stand for (kPadBindings), and its d-pad and south button working the menus.
//
// The front end reports what the pad does (connected, an axis moved, a button
// went down or up); the engine carries a button out in the next frame's event
// step. What a button means is the table below, so the keyboard and the pad
// can never mean different things.
#include <array>
#include <optional>
#include <string_view>

#include "platform/keyboard.h"

namespace rd {

enum class PadAxis {
    Steer,     ///< the left stick across: -1 full left .. +1 full right
    Throttle,  ///< the right trigger: 0 .. 1
    Brake,     ///< the left trigger: 0 .. 1
    Count
};

/// Buttons by place, as SDL's game-controller layout names them (South is A on
/// most pads, cross on others).
enum class PadButton { South, East, West, North, Back, Start, Up, Down, Left, Right, Count };

/// "steer", "throttle", "brake"; "south", "start", "up", ...; case-sensitive.
std::optional<PadAxis> padAxisFromName(std::string_view name);
std::string_view padAxisName(PadAxis axis);
std::optional<PadButton> padButtonFromName(std::string_view name);
std::string_view padButtonName(PadButton button);

/// The key a button stands for, and whether it is held like a driving key
/// (hand brake, boost) or pressed once (camera, pause, back).
struct PadBinding {
    PadButton button;
    Key key;
    bool held;
};
inline constexpr std::array<PadBinding, 5> kPadBindings{{
    {PadButton::South, Key::Space, true},   // hand brake
    {PadButton::West, Key::Shift, true},    // boost
    {PadButton::North, Key::C, false},      // camera
    {PadButton::Start, Key::P, false},      // pause
    {PadButton::East, Key::Escape, false},  // back
}};

class Gamepad {
public:
    bool connected() const { return connected_; }
    /// The axis's value, 0 when no pad is connected.
    float axis(PadAxis a) const { return connected_ ? axes_[static_cast<int>(a)] : 0.0f; }
    bool isHeld(PadButton b) const { return held_[static_cast<int>(b)]; }

    // --- input side (the engine's event step) --------------------------------
    /// A pad plugged in or pulled out; pulling it out lets every axis and button go.
    void setConnected(bool connected) {
        connected_ = connected;
        if (!connected) {
            axes_ = {};
            held_ = {};
        }
    }
    /// Clamped to the axis's range.
    void setAxis(PadAxis a, float value);
    void setHeld(PadButton b, bool held) { held_[static_cast<int>(b)] = held; }

private:
    bool connected_ = false;
    std::array<float, static_cast<int>(PadAxis::Count)> axes_{};
    std::array<bool, static_cast<int>(PadButton::Count)> held_{};
};

}  // namespace rd
