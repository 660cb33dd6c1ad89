#include "engine/engine.h"
#include "scenes/scenes.h"

namespace rd {

void buildRaceScene(Engine& engine) {
    addRaceTrack(engine);
    auto canvas = engine.createRoot("Canvas");
    addRaceControls(engine, *canvas);
}

}  // namespace rd
