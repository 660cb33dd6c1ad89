#include "engine/engine.h"
#include "scenes/scenes.h"

namespace rd {

void addRaceControls(Engine&, SceneObject&) {}

}  // namespace rd
