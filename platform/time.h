#pragma once
// Game time. The time scale is process-wide: it survives every scene load and is
// the one value that slows game time, physics and timed waits alike.
namespace rd {

class Time {
public:
    float timeScale() const { return scale_; }
    void setTimeScale(float scale) { scale_ = scale < 0 ? 0 : scale; }
    /// Duration of the last frame in game time (unscaled delta x time scale).
    float deltaTime() const { return delta_; }
    float unscaledDeltaTime() const { return unscaledDelta_; }
    /// Game seconds since the engine started.
    double time() const { return time_; }
    double unscaledTime() const { return unscaledTime_; }
    /// Frames run so far; the first frame is 1.
    long frameCount() const { return frame_; }

private:
    friend class Engine;
    float scale_ = 1.0f;
    float delta_ = 0;
    float unscaledDelta_ = 0;
    double time_ = 0;
    double unscaledTime_ = 0;
    long frame_ = 0;
};

}  // namespace rd
