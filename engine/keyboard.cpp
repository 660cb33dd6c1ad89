/*
 * Converts between keys and their names through one table indexed by the enumerator's value, so
 * both directions agree only while the table keeps the order of Key.
 */
#include "platform/keyboard.h"

#include <array>
#include <cctype>

namespace rd {

namespace {
// A surplus name fails to compile, but a missing one silently leaves an empty entry at the end.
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

// The index is not checked, so key must be below Key::Count.
std::string_view keyName(Key key) { return kNames[static_cast<std::size_t>(key)]; }

}  // namespace rd
