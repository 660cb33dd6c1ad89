#pragma once
// Where the picture's flat parts are drawn.
namespace rd {
class Engine;
}

namespace rd::gfx {

struct PixelRect {
    float x = 0, y = 0, w = 0, h = 0;
    bool contains(float px, float py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};

/// Where the ad layer's skip button is on a picture `height` pixels high
/// (ads/layer.h); empty when the scene has none.
PixelRect advertSkipButton(Engine& engine, int height);

}  // namespace rd::gfx
