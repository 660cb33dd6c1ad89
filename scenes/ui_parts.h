#pragma once
// Small pieces that several of the game's scenes are built from.
#include <string>

#include "platform/objects.h"
#include "platform/ui.h"

namespace rd {

class Engine;
class SoundtrackManager;

/// A child "CarNN" (two digits) of `parent` carrying the CarModel of index k.
ObjectRef addCarObject(SceneObject& parent, int k);
/// A child named `name` with a Button.
Ref<Button> addButton(SceneObject& parent, std::string name);
/// A button whose click loads `scene` through a LevelManager.
ObjectRef addLevelButton(SceneObject& parent, std::string name, std::string scene);
/// "MuteButton": a button with the Image that shows the mute state.
Ref<Button> addMuteButton(SceneObject& parent);
/// A SoundtrackManager on `holder` with the game's playlist, playing through an
/// audio source of the music group.
Ref<SoundtrackManager> addSoundtrack(Engine& engine, SceneObject& holder);

}  // namespace rd
