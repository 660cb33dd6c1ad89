#pragma once
// The one fixture every scene test builds on: an engine, stepped the way the
// headless loop steps it, and objects found by path.
#include <cmath>
#include <string>

#include "engine/engine.h"

namespace rdtest {

struct SceneFixture {
    rd::Engine engine;
    /// Unscaled seconds a frame lasts.
    float frameTime = 1.0f / 60;

    void frames(int n) { frames(n, frameTime); }
    void frames(int n, float dt) {
        for (int i = 0; i < n; ++i) engine.frame(dt);
    }
    /// The frames of `s` unscaled seconds, rounded to whole frames (the runner's `seconds`).
    void seconds(double s) { frames(static_cast<int>(std::lround(s / frameTime))); }
    /// Frames until at least `s` more seconds of game time have passed: longer in slow motion.
    void gameSeconds(double s, float dt) {
        const double end = engine.time().time() + s - 1e-6;
        while (engine.time().time() < end) engine.frame(dt);
    }
    void gameSeconds(double s) { gameSeconds(s, frameTime); }
    /// Asks for a scene and runs the frame that builds it.
    void load(const std::string& scene) {
        engine.loadScene(scene);
        frames(1);
    }
    /// The component T of the object at `path`; unset when either is missing.
    template <class T>
    rd::Ref<T> at(const std::string& path) {
        const rd::ObjectRef o = engine.find(path);
        return o ? o->template getComponent<T>() : rd::Ref<T>();
    }
};

}  // namespace rdtest
