#pragma once
// A picture in memory: 8-bit RGBA rows, top row first.
#include <cstdint>
#include <vector>

namespace rd::gfx {

struct Pixels {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;  // width * height * 4, top row first
    const std::uint8_t* at(int x, int y) const {
        return &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
    }
};

}  // namespace rd::gfx
