#include "scenes/scenes.h"

#include "engine/engine.h"
#include "sounddesign/library.h"

namespace rd {

void registerGameScenes(Engine& engine) {
    addGameClips(engine.assets());
    engine.addScene("boot", buildBootScene);
    engine.addScene("m", buildMenuScene);
    engine.addScene("race", buildRaceScene);
    engine.addScene("soundlab", buildSoundLabScene);
}

MixerGroup& musicGroup(Engine& engine) { return engine.assets().mixerGroup("Music"); }
MixerGroup& engineSoundGroup(Engine& engine) { return engine.assets().mixerGroup("Engines"); }
MixerGroup& effectsGroup(Engine& engine) { return engine.assets().mixerGroup("Effects"); }

}  // namespace rd
