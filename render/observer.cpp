#include "render/observer.h"

#include <algorithm>

#include "engine/engine.h"
#include "platform/audio.h"
#include "platform/drawing.h"
#include "platform/engineaudio.h"

namespace rd::gfx {

void SceneObserver::attach(Engine& engine) {
    engine.addServiceTick([this, &engine] { observe(engine); });
}

namespace {

/// The trace's heard sound: the first of its sounds enabled on an active object.
const EngineSound* heardSound(const EngineTrace& trace) {
    for (const Ref<EngineSound>& sound : trace.sounds)
        if (sound && sound->isActiveAndEnabled()) return sound.get();
    return nullptr;
}

bool within(const SceneObject& o, const SceneObject& ancestor) {
    for (const SceneObject* at = &o; at; at = at->parent().get())
        if (at == &ancestor) return true;
    return false;
}

}  // namespace

void SceneObserver::observe(Engine& engine) {
    // A scene load replaces every root object: the marker going unset is a new scene.
    const SceneObject& root = engine.sceneRoot();
    if (!sceneMarker_ && root.childCount() > 0) {
        sceneMarker_ = root.child(0);
        count_ = 0;
    }

    const EngineTrace* trace = engine.drawables().traces.first();
    const EngineSound* heard = trace ? heardSound(*trace) : nullptr;
    if (!heard) return;
    TraceSample s;
    s.rpm = heard->engineRPM;
    s.maxRpm = std::max(heard->maxRPM, 1.0f);
    // The sound's voice plays through sources below its object: the loudest
    // one stands for what is heard.
    for (const AudioSource* src : engine.liveSources())
        if (src->isPlaying() && src->volume > s.volume && within(src->object(), heard->object())) {
            s.volume = src->volume;
            s.pitch = src->pitch;
        }
    trace_[static_cast<std::size_t>(next_)] = s;
    next_ = (next_ + 1) % kTraceLength;
    count_ = std::min(count_ + 1, kTraceLength);
}

}  // namespace rd::gfx
