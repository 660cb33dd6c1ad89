#pragma once
// A car's body style: what its body is drawn as and how long it is. One table
// holds each style's name (as `print` shows it) and its length, for the drawing
// and for the physics that meets walls and other cars alike.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace rd {

enum class BodyStyle : std::uint8_t { Hatch, Saloon, Coupe, Estate, Roadster, Pickup, Van };

struct BodyStyleInfo {
    BodyStyle style;
    std::string_view name;
    float length;  ///< bumper to bumper, metres
};

inline constexpr std::array<BodyStyleInfo, 7> kBodyStyles{{
    {BodyStyle::Hatch, "hatch", 3.95f},
    {BodyStyle::Saloon, "saloon", 4.6f},
    {BodyStyle::Coupe, "coupe", 4.4f},
    {BodyStyle::Estate, "estate", 4.75f},
    {BodyStyle::Roadster, "roadster", 4.0f},
    {BodyStyle::Pickup, "pickup", 5.1f},
    {BodyStyle::Van, "van", 4.9f},
}};

constexpr const BodyStyleInfo& bodyStyleInfo(BodyStyle s) { return kBodyStyles[static_cast<std::size_t>(s)]; }
constexpr std::string_view bodyStyleName(BodyStyle s) { return bodyStyleInfo(s).name; }
constexpr float bodyLength(BodyStyle s) { return bodyStyleInfo(s).length; }

// The table is in the enum's order, so a style is its own index.
static_assert([] {
    for (std::size_t i = 0; i < kBodyStyles.size(); ++i)
        if (static_cast<std::size_t>(kBodyStyles[i].style) != i) return false;
    return true;
}());

}  // namespace rd
