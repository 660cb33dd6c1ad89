#pragma once
// Where the picture's flat parts are drawn.
namespace rd {
class Engine;
class WidgetRect;
}  // namespace rd

namespace rd::gfx {

struct PixelRect {
    float x = 0, y = 0, w = 0, h = 0;
    bool contains(float px, float py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};

/// Where a widget's rectangle lies on a picture `height` pixels high.
PixelRect onScreen(const WidgetRect& r, const Engine& engine, int height);

}  // namespace rd::gfx
