#pragma once
// The keyboard as the game sees it: keys pressed this frame and keys held.
#include <optional>
#include <string_view>

namespace rd {

// clang-format off
enum class Key { A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
                 Up, Down, Left, Right, Space, Shift, Escape, Return, Count };
// clang-format on

/// "N", "Up", "Space", ...; case-insensitive.
std::optional<Key> keyFromName(std::string_view name);
std::string_view keyName(Key key);

class Keyboard {
public:
    /// True in the one frame after the key went down.
    bool wasPressedThisFrame(Key k) const { return pressed_[idx(k)]; }
    /// Held on the keyboard, or through a game controller's button bound to it.
    bool isHeld(Key k) const { return held_[idx(k)] || padHeld_[idx(k)]; }

    /// Input side (window, runner, tests): a press counts in the next frame.
    void press(Key k) { pending_[idx(k)] = true; }
    void hold(Key k) {
        held_[idx(k)] = true;
        pending_[idx(k)] = true;
    }
    void release(Key k) { held_[idx(k)] = false; }
    /// A game controller's button bound to `k` went down or up (platform/gamepad.h):
    /// held apart from the keyboard, so that letting one go keeps the other.
    void setPadHeld(Key k, bool held) {
        if (held && !isHeld(k)) pending_[idx(k)] = true;
        padHeld_[idx(k)] = held;
    }

    /// The game controller went away: every key it held is let go.
    void releasePadKeys() {
        for (bool& held : padHeld_) held = false;
    }

    /// Called by the engine at the start of each frame.
    void beginFrame() {
        for (int i = 0; i < kCount; ++i) {
            pressed_[i] = pending_[i];
            pending_[i] = false;
        }
    }

private:
    static constexpr int kCount = static_cast<int>(Key::Count);
    static int idx(Key k) { return static_cast<int>(k); }
    bool pressed_[kCount]{};
    bool pending_[kCount]{};
    bool held_[kCount]{};
    bool padHeld_[kCount]{};
};

}  // namespace rd
