#include "engine/engine.h"
#include "scenes/scenes.h"

namespace rd {

void buildMenuScene(Engine& engine) { engine.createRoot("Showroom"); }

}  // namespace rd
