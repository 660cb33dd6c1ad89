#include "engine/engine.h"
#include "scenes/scenes.h"

namespace rd {

void buildSoundLabScene(Engine& engine) { engine.createRoot("Panel"); }

}  // namespace rd
