#include "scenes/scenes.h"

#include <utility>

#include "engine/engine.h"
#include "platform/engineaudio.h"
#include "scenes/ui_parts.h"
#include "sounddesign/library.h"

namespace rd {

void useGameSounds(Engine& engine) {
    // The pack that the race's switcher and the sound lab's panel both start on
    // (exterior index 12) is made while the rest of the library is.
    prepareEnginePack(kEnginePackNames[6]);
    addGameClips(engine.assets());
    // The library's tables hold six wind, six reverse-gear and four beep variants a view.
    auto& tables = engine.service<EngineSoundClipTables>();
    tables.wind = {"wind", 6};
    tables.reverseGear = {"reverse", 6};
    tables.reverseBeep = {"beep", 4};
}

void registerGameScenes(Engine& engine) {
    useGameSounds(engine);
    // Every scene ends with its ad layer and then the turn-your-phone notice,
    // so that each is above what comes before it in hierarchy order as well as
    // by sort order: an advert over the scene, the notice over everything.
    const std::pair<const char*, void (*)(Engine&)> scenes[] = {{"boot", buildBootScene},
                                                                {"m", buildMenuScene},
                                                                {"race", buildRaceScene},
                                                                {"soundlab", buildSoundLabScene}};
    for (const auto& [name, build] : scenes)
        engine.addScene(name, [build = build](Engine& e) {  // clang 14 captures no structured binding
            build(e);
            addAdLayer(e);
            addTurnNotice(e);
        });
}

MixerGroup& musicGroup(Engine& engine) { return engine.assets().mixerGroup("Music"); }
MixerGroup& engineSoundGroup(Engine& engine) { return engine.assets().mixerGroup("Engines"); }
MixerGroup& effectsGroup(Engine& engine) { return engine.assets().mixerGroup("Effects"); }

}  // namespace rd
