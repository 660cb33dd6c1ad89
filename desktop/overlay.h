#pragma once
// Parts of the picture that are not widgets of the scene but that the front end
// draws and hit-tests the same way: the advert's skip button.
namespace rd::desk {

struct PixelRect {
    float x = 0, y = 0, w = 0, h = 0;
    bool contains(float px, float py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};

/// Where the advert's skip button is on a window of `width` x `height` pixels.
PixelRect advertSkipButton(int width, int height);

}  // namespace rd::desk
