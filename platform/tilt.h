#pragma once
// The device's tilt as a steering input: a phone held like a wheel. The front
// end turns what its orientation sensor reports into a steering value (-1 full
// left .. +1 full right) and says whether it has such a sensor at all; the
// game steers by it only where the player switched tilt steering on.
//
// Set at once, like a held key or a pad's axis, so a recording's `tilt` line
// replays it exactly.
#include <algorithm>
#include <cmath>

#include "platform/maths.h"

namespace rd {

class Tilt {
public:
    /// The platform reports its orientation (or will, once the player allows it).
    bool available() const { return available_; }
    /// -1..1; 0 without a sensor.
    float steer() const { return available_ ? steer_ : 0.0f; }

    /// A sensor found or lost; lost, the steering it gave is let go.
    void setAvailable(bool available) {
        available_ = available;
        if (!available) steer_ = 0;
    }
    /// Clamped to -1..1 (anything not a number is 0); reporting a value means
    /// there is a sensor.
    void setSteer(float steer) {
        available_ = true;
        steer_ = std::isfinite(steer) ? std::clamp(steer, -1.0f, 1.0f) : 0.0f;
    }

    /// Where on the screen (engine units) a tap would switch tilt steering on,
    /// empty when none would: a browser asks the player's permission for the
    /// sensor only inside a tap's own handler, before the game has seen the tap.
    Rect askArea() const { return askArea_; }
    void setAskArea(Rect area) { askArea_ = area; }

private:
    bool available_ = false;
    float steer_ = 0;
    Rect askArea_;
};

}  // namespace rd
