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

    /// The game clock's pause. From the next frame on, while paused, game time
    /// stands still (deltaTime 0), behaviours get no per-frame or after-frame
    /// calls (but for types that run while paused), timed routines wait, and so
    /// physics does not step; frames, unscaled time, events, services and sound
    /// go on. The time scale is untouched. A scene load ends a pause.
    bool paused() const { return paused_; }
    void setPaused(bool paused) { paused_ = paused; }
    /// Whether the application is in the background (a minimised window, a
    /// phone app sent away), as the front end says. Each time it goes there
    /// `backgroundEntries` counts one, so a scene that pauses for it sees the
    /// trip even when no frame ran meanwhile.
    bool inBackground() const { return inBackground_; }
    long backgroundEntries() const { return backgroundEntries_; }
    void setInBackground(bool background) {
        if (background && !inBackground_) ++backgroundEntries_;
        inBackground_ = background;
    }

private:
    friend class Engine;
    float scale_ = 1.0f;
    float delta_ = 0;
    float unscaledDelta_ = 0;
    double time_ = 0;
    double unscaledTime_ = 0;
    long frame_ = 0;
    bool paused_ = false;
    bool inBackground_ = false;
    long backgroundEntries_ = 0;
};

}  // namespace rd
