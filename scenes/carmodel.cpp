/*
 * Derives a car's body style and paint from its index alone, so the same number gives the same
 * look each time. setIndex fills the three fields, describe reports them, and bodyLength looks up
 * a style's length by name.
 */
#include "scenes/carmodel.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <string>

namespace rd {

namespace {

constexpr std::array<std::string_view, 7> kBodyStyles = {"hatch",    "saloon", "coupe", "estate",
                                                         "roadster", "pickup", "van"};

// Hue, saturation and value in 0..1 to an opaque colour.
Color fromHsv(float h, float s, float v) {
    // The sector i of six and the position f within it pick the channels: hue 23/61 gives i = 2, f
    // = 0.26, so green leads.
    const float i = std::floor(h * 6.0f);
    const float f = h * 6.0f - i;
    const float p = v * (1 - s), q = v * (1 - f * s), t = v * (1 - (1 - f) * s);
    switch (static_cast<int>(i) % 6) {
        case 0:
            return {v, t, p, 1};
        case 1:
            return {q, v, p, 1};
        case 2:
            return {p, v, t, 1};
        case 3:
            return {p, q, v, 1};
        case 4:
            return {t, p, v, 1};
        default:
            return {v, p, q, 1};
    }
}

}  // namespace

float bodyLength(std::string_view style) {
    // In the order of kBodyStyles; a style added there without a length here would get 0.
    constexpr std::array<float, kBodyStyles.size()> lengths = {3.95f, 4.6f, 4.4f, 4.75f, 4.0f, 5.1f, 4.9f};
    for (std::size_t i = 0; i < kBodyStyles.size(); ++i)
        if (kBodyStyles[i] == style) return lengths[i];
    return 4.2f;
}

void CarModel::setIndex(int k) {
    index = k;
    // k counts from 1: 1 and 8 both give hatch; 0 would index outside the table.
    bodyStyle = kBodyStyles[static_cast<std::size_t>((k - 1) % static_cast<int>(kBodyStyles.size()))];
    // A step of 23/61 round the colour wheel: neighbours differ strongly and no
    // two of the 61 hues coincide (23 and 61 share no factor).
    const float hue = static_cast<float>(((k - 1) * 23) % 61) / 61.0f;
    const float value = (k % 2 == 0) ? 0.75f : 0.95f;
    color = fromHsv(hue, 0.8f, value);
}

void CarModel::describe(Fields& f) const {
    f.add("index", index);
    f.add("body", bodyStyle);
    // Seven characters and the terminating null.
    char hex[8];
    auto byte = [](float c) { return static_cast<int>(std::lround(c * 255.0f)); };
    std::snprintf(hex, sizeof hex, "#%02X%02X%02X", byte(color.r), byte(color.g), byte(color.b));
    f.add("color", std::string(hex));
}

}  // namespace rd
