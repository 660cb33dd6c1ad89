/*
 * Translates keys, pad axes and pad buttons to and from text names, and limits pad axis values to
 * their range. The name tables are indexed by enum value, so finding a name is a linear scan whose
 * index is cast back to the enum, and the reverse is a plain array read. Key names match in either
 * letter case, pad names only exactly.
 */
#include "platform/keyboard.h"

#include <array>
#include <cctype>

#include "platform/gamepad.h"

namespace rd {

namespace {
// Must stay in the order of Key. Too few names would still compile and leave the last keys with
// empty ones.
constexpr std::array<std::string_view, static_cast<int>(Key::Count)> kNames = {
    "A", "B", "C",  "D",    "E",    "F",     "G",     "H",     "I",      "J",     "K", "L",
    "M", "N", "O",  "P",    "Q",    "R",     "S",     "T",     "U",      "V",     "W", "X",
    "Y", "Z", "Up", "Down", "Left", "Right", "Space", "Shift", "Escape", "Return"};

bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}
}  // namespace

std::optional<Key> keyFromName(std::string_view name) {
    for (std::size_t i = 0; i < kNames.size(); ++i)
        if (sameName(kNames[i], name)) return static_cast<Key>(i);
    return std::nullopt;
}

// The index is unchecked: key must be below Key::Count.
std::string_view keyName(Key key) { return kNames[static_cast<std::size_t>(key)]; }

namespace {
constexpr std::array<std::string_view, static_cast<int>(PadAxis::Count)> kAxisNames = {"steer", "throttle",
                                                                                       "brake"};
constexpr std::array<std::string_view, static_cast<int>(PadButton::Count)> kButtonNames = {
    "south", "east", "west", "north", "back", "start", "up", "down", "left", "right"};

template <class E, std::size_t N>
std::optional<E> byName(const std::array<std::string_view, N>& names, std::string_view name) {
    for (std::size_t i = 0; i < N; ++i)
        if (names[i] == name) return static_cast<E>(i);
    return std::nullopt;
}
}  // namespace

std::optional<PadAxis> padAxisFromName(std::string_view name) { return byName<PadAxis>(kAxisNames, name); }
std::string_view padAxisName(PadAxis axis) { return kAxisNames[static_cast<std::size_t>(axis)]; }
std::optional<PadButton> padButtonFromName(std::string_view name) {
    return byName<PadButton>(kButtonNames, name);
}
std::string_view padButtonName(PadButton button) { return kButtonNames[static_cast<std::size_t>(button)]; }

void Gamepad::setAxis(PadAxis a, float value) {
    // Steering spans -1 to 1 and the other axes 0 to 1, so -3 becomes -1 for Steer and 0 for
    // Brake. NaN fails both comparisons with lo below and ends at the final 0.
    const float lo = a == PadAxis::Steer ? -1.0f : 0.0f;
    // NaN (a broken driver) reads as the axis at rest.
    axes_[static_cast<int>(a)] = value >= lo ? (value <= 1.0f ? value : 1.0f) : (value < lo ? lo : 0.0f);
}

}  // namespace rd
