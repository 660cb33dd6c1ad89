#pragma once
// The frame loop a front end drives. It measures the wall time between two of
// its frames and hands it here; the core never reads a clock itself.
//
// One frame's game time is capped: after a stall (a minimised window, a
// debugger, a slow disk) the game resumes where it was instead of integrating
// seconds of physics, routines and timers in one frame. The time lost to the
// cap is dropped, not caught up later. The headless runner does not use this:
// it steps a fixed frame time and integrates the whole of every frame.
#include "engine/engine.h"

namespace rd {

class FrameLoop {
public:
    /// The longest unscaled frame the game is given, seconds.
    static constexpr float kDefaultMaxFrame = 0.1f;

    explicit FrameLoop(Engine& engine, float maxFrame = kDefaultMaxFrame)
        : engine_(engine), maxFrame_(maxFrame) {}

    /// Runs one engine frame for `elapsedSeconds` of wall time (negative taken
    /// as 0), capped at the maximum frame. Returns the unscaled delta used.
    float frame(double elapsedSeconds) {
        const double capped =
            elapsedSeconds < 0 ? 0 : (elapsedSeconds > maxFrame_ ? maxFrame_ : elapsedSeconds);
        const float delta = static_cast<float>(capped);
        engine_.frame(delta);
        return delta;
    }
    float maxFrame() const { return maxFrame_; }

private:
    Engine& engine_;
    float maxFrame_;
};

}  // namespace rd
