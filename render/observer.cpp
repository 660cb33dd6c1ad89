#include "render/observer.h"

#include <algorithm>

#include "ads/service.h"
#include "carsound/DemoController.h"
#include "engine/engine.h"
#include "platform/audio.h"
#include "platform/engineaudio.h"

namespace rd::gfx {

void SceneObserver::attach(Engine& engine) {
    engine.addServiceTick([this, &engine] { observe(engine); });
}

namespace {

/// The sound lab's heard component: the panel's current index into its list.
const EngineSound* heardComponent(Engine& engine) {
    const ObjectRef panel = engine.find("Panel");
    if (!panel) return nullptr;
    const Ref<DemoController> dc = panel->getComponent<DemoController>();
    if (!dc) return nullptr;
    const int i = dc->currentSoundpakcIDandCam;
    if (i < 0 || i >= static_cast<int>(dc->allChildren.size())) return nullptr;
    const Ref<EngineSound>& sound = dc->allChildren[i];
    return sound ? sound.get() : nullptr;
}

}  // namespace

void SceneObserver::observe(Engine& engine) {
    // A scene load replaces every root object: the marker going unset is a new scene.
    const SceneObject& root = engine.sceneRoot();
    if (!sceneMarker_ && root.childCount() > 0) {
        sceneMarker_ = root.child(0);
        sceneStart_ = engine.time().unscaledTime();
        count_ = 0;
        if (engine.activeSceneName() == "race") ++raceCount_;
    }

    // Read through the engine's service, not AdService::of, which would hook it into the frame.
    const bool advert = !engine.service<AdService>().onScreen().empty();
    if (advert && advertSince_ < 0) advertSince_ = engine.time().unscaledTime();
    if (!advert) advertSince_ = -1;

    if (engine.activeSceneName() != "soundlab") return;
    const EngineSound* heard = heardComponent(engine);
    if (!heard) return;
    TraceSample s;
    s.rpm = heard->engineRPM;
    s.maxRpm = std::max(heard->maxRPM, 1.0f);
    // The voice's sources live on its "EngineVoice" child while it sounds: the
    // loudest one stands for what is heard.
    const ObjectRef voice = heard->object().find("EngineVoice");
    if (voice)
        for (const Ref<AudioSource>& src : voice->getComponentsInChildren<AudioSource>())
            if (src->isPlaying() && src->volume > s.volume) {
                s.volume = src->volume;
                s.pitch = src->pitch;
            }
    trace_[static_cast<std::size_t>(next_)] = s;
    next_ = (next_ + 1) % kTraceLength;
    count_ = std::min(count_ + 1, kTraceLength);
}

}  // namespace rd::gfx
