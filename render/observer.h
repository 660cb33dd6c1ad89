#pragma once
// What the front end remembers about the run, noted once a frame from the
// engine's service step (so the window and a headless run with screenshots
// see the same): the recent history of engine speed and the heard engine
// sound's volume and pitch, for a scene that shows an engine trace
// (platform/drawing.h). It only reads.
#include <array>

#include "platform/handles.h"
#include "platform/objects.h"

namespace rd {
class Engine;
}

namespace rd::gfx {

struct TraceSample {
    float rpm = 0, maxRpm = 7000, volume = 0, pitch = 0;
};

class SceneObserver {
public:
    /// Hooks the observer into the engine's service step for the life of both.
    void attach(Engine& engine);

    static constexpr int kTraceLength = 360;  // six seconds at 60 frames a second
    /// Sample i of the trace, 0 the oldest; count() of them are filled.
    const TraceSample& sample(int i) const {
        return trace_[static_cast<std::size_t>((next_ + kTraceLength - count_ + i) % kTraceLength)];
    }
    int count() const { return count_; }

    void observe(Engine& engine);

private:
    ObjectRef sceneMarker_;
    std::array<TraceSample, kTraceLength> trace_{};
    int next_ = 0, count_ = 0;
};

}  // namespace rd::gfx
