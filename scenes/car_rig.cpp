#include "engine/engine.h"
#include "scenes/scenes.h"

namespace rd {

void addRaceTrack(Engine& engine) { engine.createRoot("Track"); }
void addCarRig(Engine&, SceneObject&, int, bool) {}

}  // namespace rd
