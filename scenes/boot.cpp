#include "engine/engine.h"
#include "scenes/scenes.h"

namespace rd {

void buildBootScene(Engine& engine) { engine.createRoot("Title"); }

}  // namespace rd
